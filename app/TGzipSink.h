#pragma once
// One file of the sitemap being written, through gzip when asked, counting its uncompressed
// bytes (the size limits of a sitemap count those).
#include "app/TOutputFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct z_stream_s;

class TGzipSink {
public:
    TGzipSink(const QString& path, bool gzip);
    ~TGzipSink();
    TGzipSink(const TGzipSink&) = delete;
    TGzipSink& operator=(const TGzipSink&) = delete;

    // Throws EFileError (Create), std::bad_alloc when zlib cannot start.
    void Open();
    // Throws EFileError (Write).
    void Write(QByteArrayView bytes);
    // Everything written and closed; the target not touched yet.
    void Finish();

    TOutputFile& File() { return fFile; }
    qint64 Bytes() const { return fBytes; }

private:
    struct TDeflateEnd {
        void operator()(z_stream_s* stream) const;
    };
    void Deflate(QByteArrayView bytes, int flush);

    TOutputFile fFile;
    bool fGzip;
    std::unique_ptr<z_stream_s, TDeflateEnd> fStream;
    QByteArray fOut;
    qint64 fBytes = 0;
};
