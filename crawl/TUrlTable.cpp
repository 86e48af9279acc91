#include "crawl/TUrlTable.h"

#include <QLocale>

namespace {

// The lookup key: the URL upper-cased over the whole of Unicode. Nearly every URL is plain ASCII,
// whose only case mapping is a-z to A-Z, so that is done directly; toUpper() is slow per call and
// runs for every link of every page.
QString UpperKey(const QString& url)
{
    const qsizetype n = url.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(url.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            return url.toUpper();
    QString key(n, Qt::Uninitialized);
    char16_t* w = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < n; ++i)
        w[i] = (s[i] >= u'a' && s[i] <= u'z') ? char16_t(s[i] - (u'a' - u'A')) : s[i];
    return key;
}

} // namespace

qsizetype TUrlTable::Append(const QString& url, const QString& priority)
{
    const qsizetype row = fURLList.size();
    fURLList.append(url);
    fPriorityList.append(priority);
    fGMTList.append(QString());
    fTitleList.append(QString());
    fIndex.insert(UpperKey(url), row); // harvesting appends only after IndexOf gave -1
    return row;
}

qsizetype TUrlTable::IndexOf(const QString& url) const
{
    return fIndex.value(UpperKey(url), -1);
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
