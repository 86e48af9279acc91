#include "app/TGzipSink.h"

#include <algorithm>
#include <new>

#include <zlib.h>

void TGzipSink::TDeflateEnd::operator()(z_stream_s* stream) const
{
    deflateEnd(stream);
    delete stream;
}

TGzipSink::TGzipSink(const QString& path, bool gzip) : fFile(path), fGzip(gzip) {}

TGzipSink::~TGzipSink() = default;

void TGzipSink::Open()
{
    if (fGzip) {
        auto stream = std::make_unique<z_stream>();
        // windowBits 15 + 16: a gzip wrapper instead of zlib's own.
        if (deflateInit2(stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        fStream.reset(stream.release());
        fOut.resize(64 * 1024);
    }
    fFile.Open();
}

void TGzipSink::Write(QByteArrayView bytes)
{
    fBytes += bytes.size();
    if (fGzip)
        Deflate(bytes, Z_NO_FLUSH);
    else
        fFile.Write(bytes);
}

void TGzipSink::Finish()
{
    if (fGzip) {
        Deflate({}, Z_FINISH);
        fStream.reset();
        fOut = QByteArray();
    }
    fFile.Finish();
}

void TGzipSink::Deflate(QByteArrayView bytes, int flush)
{
    z_stream& z = *fStream;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    do {
        const auto chunk = uInt(std::min<qsizetype>(left, 1 << 30));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = chunk;
        data += chunk;
        left -= chunk;
        const int chunkFlush = left > 0 ? Z_NO_FLUSH : flush;
        int result;
        do {
            z.next_out = reinterpret_cast<Bytef*>(fOut.data());
            z.avail_out = uInt(fOut.size());
            result = deflate(&z, chunkFlush);
            const qsizetype produced = fOut.size() - qsizetype(z.avail_out);
            if (produced > 0)
                fFile.Write(QByteArrayView(fOut.constData(), produced));
        } while (z.avail_out == 0 || (chunkFlush == Z_FINISH && result != Z_STREAM_END));
    } while (left > 0);
}
