#include "crawl/TUrlTable.h"

#include <QLocale>

qsizetype TUrlTable::Append(const QString& url, const QString& priority)
{
    const qsizetype row = fURLList.size();
    fURLList.append(url);
    fPriorityList.append(priority);
    fGMTList.append(QString());
    fTitleList.append(QString());
    fIndex.insert(url.toUpper(), row); // harvesting appends only after IndexOf gave -1
    return row;
}

qsizetype TUrlTable::IndexOf(const QString& url) const
{
    return fIndex.value(url.toUpper(), -1);
}

QString TUrlTable::DisplayPriority(const QString& priority)
{
    bool ok = false;
    double value = priority.trimmed().toDouble(&ok);
    if (!ok)
        value = 10;
    // "%3.1f": one decimal, at least three characters, the locale's decimal separator.
    return QLocale().toString(value / 10.0, 'f', 1).rightJustified(3, u' ');
}
