#pragma once
// Month abbreviations and their numbers, looked up by name ignoring letter case.
#include <QHash>
#include <QString>

class TMonthTable {
public:
    TMonthTable();
    // "MAY" and "may" give "5"; a name not in the table gives empty text.
    QString Value(const QString& name) const;

private:
    QHash<QString, QString> fLines; // upper-cased name -> number text
};
