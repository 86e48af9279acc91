#pragma once
// Reading what lintrove-crawl wrote: files and --events lines.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QString>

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
