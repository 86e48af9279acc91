#pragma once
// Reading what lintrove-crawl wrote: files, --events lines and the summary that ends a crawl.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One object per line; a line that is not JSON gives an empty object.
inline QList<QJsonObject> parseEvents(const QByteArray& out)
{
    QList<QJsonObject> events;
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        events.append(error.error == QJsonParseError::NoError ? doc.object() : QJsonObject());
    }
    return events;
}

// Where the summary that ends a crawl starts in err (its line that counts the pages fetched, in
// either language, up to the end, every line the program's own); -1 when err does not end with one.
inline qsizetype SummaryStart(const QString& err)
{
    static const QRegularExpression first(QStringLiteral("(?:^|\n)(lintrove-crawl: \\d+ (?:pages fetched in |ページを取得しました))"));
    qsizetype start = -1;
    for (auto m = first.globalMatch(err); m.hasNext();)
        start = m.next().capturedStart(1);
    if (start < 0 || !err.endsWith(u'\n'))
        return -1;
    for (const QString& line : err.mid(start).chopped(1).split(u'\n'))
        if (!line.startsWith(QStringLiteral("lintrove-crawl: ")) || line.contains(u'\r') || line.contains(u'\x1b'))
            return -1;
    return start;
}

// The summary's lines without the program's name; empty when err does not end with one.
inline QStringList SummaryLines(const QString& err)
{
    const qsizetype start = SummaryStart(err);
    if (start < 0)
        return {};
    QStringList lines = err.mid(start).chopped(1).split(u'\n');
    for (QString& line : lines)
        line.remove(0, int(qstrlen("lintrove-crawl: ")));
    return lines;
}

// err without the summary at its end (all of it when there is none).
inline QString WithoutSummary(const QString& err)
{
    const qsizetype start = SummaryStart(err);
    return start < 0 ? err : err.left(start);
}
