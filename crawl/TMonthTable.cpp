/*
 * Builds a map from month abbreviations to their number text, looked up ignoring letter case.
 */
#include "crawl/TMonthTable.h"

#include <QStringList>

TMonthTable::TMonthTable()
{
    static const char* const lines[] = {"JAN=1", "FEB=2", "MAR=3", "APR=4", "MAY=5", "JUN=6",
                                        "JUL=7", "AUG=8", "SEP=9", "OCT=10", "NOV=11", "DEC=12"};
    for (const char* line : lines) {
        const QString text = QString::fromLatin1(line);
        const qsizetype eq = text.indexOf(u'=');
        // Keys are upper-cased here and in Value; "OCT=10" maps "OCT" to "10".
        fLines.insert(text.left(eq).toUpper(), text.mid(eq + 1));
    }
}

QString TMonthTable::Value(const QString& name) const
{
    return fLines.value(name.toUpper());
}
