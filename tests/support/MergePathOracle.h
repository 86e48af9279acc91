#pragma once
// Path merging written step by step with lists, exactly as the rules read: the oracle that the
// single-buffer MergePath is checked against on arbitrary input (tests and the fuzz target).
#include <QString>
#include <QStringList>

namespace MergePathOracle {

inline bool Blank(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

inline QString ListMergePath(QString base, const QString& rel)
{
    if (rel.startsWith(u'/'))
        return rel;
    if (Blank(base))
        base = QStringLiteral("/");
    QStringList b = base.split(u'/');
    QStringList r = rel.isEmpty() ? QStringList() : rel.split(u'/');
    if (b.size() > 1 && b.last().isEmpty())
        b.removeLast();
    if (r.size() > 1 && r.last().isEmpty())
        r.removeLast();
    for (const QString& item : r) {
        if (item == u"." || Blank(item))
            continue;
        if (item == u"..") {
            if (b.size() > 1)
                b.removeLast();
            continue;
        }
        b.append(item);
    }
    QString out;
    for (const QString& item : b)
        out += item + u'/';
    return out;
}

} // namespace MergePathOracle
