#include "app/TCrawlReport.h"

#include "app/TOutputFile.h"

namespace {

// A spreadsheet reads a cell that starts with one of these as a formula (or, for tab and CR, may
// drop them and then read one): such a cell gets a leading apostrophe, which makes it text.
bool StartsLikeFormula(const QString& field)
{
    if (field.isEmpty())
        return false;
    const char16_t c = field.at(0).unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// A text from a site as CSV: a lone surrogate, which UTF-8 cannot carry, and C0 controls other
// than tab, CR and LF become U+FFFD; a leading apostrophe when it would start like a formula;
// quoted, its quotes doubled, when it holds a comma, a quote, CR or LF.
void AppendText(QString& line, const QString& field)
{
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n');
    if (quote)
        line += u'"';
    if (StartsLikeFormula(field))
        line += u'\'';
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar ch = field.at(i);
        const char16_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < field.size() && field.at(i + 1).isLowSurrogate()) {
            line += ch;
            line += field.at(++i);
        } else if (ch.isSurrogate() || (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n')) {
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

QByteArray TCrawlReport::HeaderBytes(TReportColumns columns)
{
    QByteArray header = QByteArrayLiteral("url,status,error,final_url,referrer,depth,listed,reason,title");
    if (columns.Source)
        header += ",source";
    if (columns.Change)
        header += ",change";
    return header + "\r\n";
}

QString TCrawlReport::ChangeText(TRowChange change)
{
    switch (change) {
    case TRowChange::None: return QString();
    case TRowChange::New: return QStringLiteral("new");
    case TRowChange::Changed: return QStringLiteral("changed");
    case TRowChange::Unchanged: return QStringLiteral("unchanged");
    }
    return QString();
}

QByteArray TCrawlReport::LineBytes(const TReportLine& line, TReportColumns columns)
{
    // The numbers are the tool's own and go as they are; every other cell is a text from a site.
    const QString status = line.Status == 0 ? QString() : QString::number(line.Status);
    const QString depth = QString::number(line.Depth);
    const QString listed = line.Listed ? QStringLiteral("1") : QStringLiteral("0");
    QString text;
    AppendText(text, line.Url);
    text += u',';
    text += status;
    text += u',';
    AppendText(text, line.Error);
    text += u',';
    AppendText(text, line.FinalUrl);
    text += u',';
    AppendText(text, line.Referrer);
    text += u',';
    text += depth;
    text += u',';
    text += listed;
    text += u',';
    AppendText(text, RowReasonText(line.Reason));
    text += u',';
    AppendText(text, line.Title);
    if (columns.Source) {
        text += u',';
        text += RowSourceText(line.Source);
    }
    if (columns.Change) {
        text += u',';
        AppendText(text, line.Change);
    }
    text += u"\r\n";
    return text.toUtf8();
}

void TCrawlReport::Open(const QString& path, TReportColumns columns)
{
    auto file = std::make_unique<TOutputFile>(path);
    file->Open();
    file->Write(HeaderBytes(columns));
    fFile = std::move(file);
    fColumns = columns;
}

void TCrawlReport::Append(const TReportLine& line)
{
    fFile->Write(LineBytes(line, fColumns));
}

void TCrawlReport::Commit()
{
    fFile->Commit();
    fFile.reset();
}
