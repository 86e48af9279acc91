#include "app/TEventJson.h"

#include "app/TCrawlStart.h"
#include "app/TResultRow.h"

void AppendJsonString(QByteArray& out, const QString& text)
{
    static const char kHex[] = "0123456789abcdef";
    auto escapeUnit = [&](char16_t u) {
        out += "\\u";
        out += kHex[(u >> 12) & 0xF];
        out += kHex[(u >> 8) & 0xF];
        out += kHex[(u >> 4) & 0xF];
        out += kHex[u & 0xF];
    };
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        switch (u) {
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        if (u < 0x20) {
            escapeUnit(u);
        } else if (u < 0x80) {
            out += char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += QStringView(text).sliced(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(u)) {
            escapeUnit(u); // a lone half has no UTF-8 form; the escape keeps it
        } else {
            out += QStringView(text).sliced(i, 1).toUtf8();
        }
    }
    out += '"';
}

QByteArray EventJsonLine(const TReadEvent& event, bool details)
{
    QByteArray line;
    line.reserve(160 + 3 * (event.url.size() + event.title.size()));
    line += "{\"c\":";
    line += QByteArray::number(event.c);
    line += ",\"m\":";
    line += QByteArray::number(event.m);
    line += ",\"connectErr\":";
    line += event.ConnectErr ? "true" : "false";
    line += ",\"url\":";
    AppendJsonString(line, TCrawlStart::MaskPassword(event.url));
    line += ",\"pri\":";
    AppendJsonString(line, FilePriority(event.pri));
    line += ",\"gmt\":";
    AppendJsonString(line, event.ConnectErr ? QString() : event.gmt);
    line += ",\"title\":";
    AppendJsonString(line, event.ConnectErr ? QString() : event.title);
    if (details) {
        line += ",\"status\":";
        line += event.Status > 0 ? QByteArray::number(event.Status) : QByteArray("null");
        line += ",\"finalUrl\":";
        AppendJsonString(line, TCrawlStart::MaskPassword(event.FinalURL));
        line += ",\"referrer\":";
        AppendJsonString(line, TCrawlStart::MaskPassword(event.Referrer));
        line += ",\"depth\":";
        line += QByteArray::number(event.Depth);
        line += ",\"listed\":";
        line += event.Listed ? "true" : "false";
        line += ",\"reason\":";
        AppendJsonString(line, RowReasonText(event.Reason));
    }
    line += "}\n";
    return line;
}

QByteArray SkippedJsonLine(const TSkippedLink& link)
{
    QByteArray line = "{\"skipped\":\"url-too-long\",\"url\":";
    AppendJsonString(line, TCrawlStart::MaskPassword(link.URL));
    line += ",\"length\":";
    line += QByteArray::number(link.Length);
    line += ",\"referrer\":";
    AppendJsonString(line, TCrawlStart::MaskPassword(link.Referrer));
    line += ",\"depth\":";
    line += QByteArray::number(link.Depth);
    line += "}\n";
    return line;
}
