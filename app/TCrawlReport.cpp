#include "app/TCrawlReport.h"

#include "app/TOutputFile.h"

#include <initializer_list>

namespace {

// The field as CSV: quoted, its quotes doubled, when it holds a comma, a quote, CR or LF; a lone
// surrogate becomes U+FFFD.
void AppendField(QString& line, const QString& field)
{
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n');
    if (quote)
        line += u'"';
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar ch = field.at(i);
        if (ch.isHighSurrogate() && i + 1 < field.size() && field.at(i + 1).isLowSurrogate()) {
            line += ch;
            line += field.at(++i);
        } else if (ch.isSurrogate()) {
            line += QChar(QChar::ReplacementCharacter);
        } else {
            if (ch == u'"')
                line += u'"';
            line += ch;
        }
    }
    if (quote)
        line += u'"';
}

} // namespace

TCrawlReport::TCrawlReport() = default;
TCrawlReport::~TCrawlReport() = default;

QByteArray TCrawlReport::HeaderBytes()
{
    return QByteArrayLiteral("url,status,error,final_url,referrer,depth,listed,reason,title\r\n");
}

QByteArray TCrawlReport::LineBytes(const TReportLine& line)
{
    const QString status = line.Status == 0 ? QString() : QString::number(line.Status);
    const QString depth = QString::number(line.Depth);
    const QString listed = line.Listed ? QStringLiteral("1") : QStringLiteral("0");
    QString text;
    bool first = true;
    for (const QString* field : {&line.Url, &status, &line.Error, &line.FinalUrl, &line.Referrer, &depth,
                                 &listed, &line.Reason, &line.Title}) {
        if (!first)
            text += u',';
        first = false;
        AppendField(text, *field);
    }
    text += u"\r\n";
    return text.toUtf8();
}

void TCrawlReport::Open(const QString& path)
{
    auto file = std::make_unique<TOutputFile>(path);
    file->Open();
    file->Write(HeaderBytes());
    fFile = std::move(file);
}

void TCrawlReport::Append(const TReportLine& line)
{
    fFile->Write(LineBytes(line));
}

void TCrawlReport::Commit()
{
    fFile->Commit();
    fFile.reset();
}
