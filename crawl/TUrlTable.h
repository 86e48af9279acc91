#pragma once
// The crawl's record of discovered URLs: four parallel text columns, one row per URL in discovery
// order. Rows are only appended. The URL column has a lookup that ignores letter case over the
// whole of Unicode (both sides upper-cased), backed by a hash index so it stays O(1) per link.
#include <QHash>
#include <QString>
#include <QStringList>

class TUrlTable {
public:
    qsizetype Count() const { return fURLList.size(); }

    const QString& URL(qsizetype row) const { return fURLList.at(row); }
    const QString& Priority(qsizetype row) const { return fPriorityList.at(row); }
    const QString& GMT(qsizetype row) const { return fGMTList.at(row); }
    const QString& Title(qsizetype row) const { return fTitleList.at(row); }

    void SetGMT(qsizetype row, const QString& gmt) { fGMTList[row] = gmt; }
    void SetTitle(qsizetype row, const QString& title) { fTitleList[row] = title; }

    // Appends URL, priority, an empty date and an empty title; returns the new row's index.
    qsizetype Append(const QString& url, const QString& priority);
    // Index of the row whose URL equals url when letter case is ignored, or -1.
    qsizetype IndexOf(const QString& url) const;
    // Whether the lookup takes two URLs for the same: both upper-cased are equal.
    static bool SameURL(const QString& a, const QString& b);

    // The display form of a priority cell: value / 10 as "%3.1f" with the locale's decimal
    // separator; a text that is no number counts as 10.
    static QString DisplayPriority(const QString& priority);

private:
    QStringList fURLList;
    QStringList fPriorityList;
    QStringList fGMTList;
    QStringList fTitleList;
    // The lookup keeps no copy of the URLs: a hash of the upper-cased URL leads to its row, and
    // the rare URL whose hash another key already holds goes by its upper-cased text instead.
    QHash<size_t, qsizetype> fIndex;
    QHash<QString, qsizetype> fCollisions;
};
