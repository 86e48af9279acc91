#pragma once
// The line under the save options (Panel5, below the check boxes, where no original control is)
// that says what the last save wrote and where: the files, the URLs they hold, and, when the
// crawl was stopped before its end, that the sitemap holds only a part of the site. A text longer
// than the line is shortened in the middle; the whole text is its tooltip.
#include "app/TSitemapWriter.h"

#include <QLabel>

class TSavedLine : public QLabel {
    Q_OBJECT

public:
    explicit TSavedLine(QWidget* panel);

    // What the line says after a save to these files.
    static QString Describe(const TSitemapWriteResult& result, bool partial);
    void Show(const TSitemapWriteResult& result, bool partial);
    void Clear();
    // The whole text, also when the line shows it shortened.
    QString FullText() const { return fFullText; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Arrange();

    QString fFullText;
};
