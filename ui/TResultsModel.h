#pragma once
// The rows of the results grid: four text columns under one header row. Rows live in one vector,
// so appending at the end costs the same at row 100,000 as at row 10, each as one packed block of
// its texts (PackedText: mostly Latin-1, the date in 7 bytes) rather than three QStrings; the
// view asks only for the cells it shows.
//
// Rows can arrive thousands of times a second. New rows are kept without telling the view, and
// Flush() announces all of them at once, so the view does its bookkeeping once per repaint rather
// than once per row; Count() and Row() always see every row.
//
// Each row also knows why it is in or out of the sitemap: failed rows and rows not listed (an
// indexable crawl's noindex, robots.txt, canonical, redirect and not-HTML pages) are drawn apart,
// their tooltip says why, and the view can show only one kind (a filter). The rows of each kind
// are kept as a sorted list of row numbers that grows as rows arrive, so counting and filtering
// cost nothing per row. The crawl's report lines are kept beside the rows (TReportStore).
#include "app/TReportStore.h"
#include "app/TResultRow.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPalette>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class TResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 4;

    // Which rows the view shows.
    enum class TFilter { All, Failed, Unlisted };

    explicit TResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QString& Header(int column) const { return fHeader.at(size_t(column)); }
    void SetHeader(int column, const QString& text);

    // Data rows (the header is not one of them), announced or not. Growing appends empty rows;
    // shrinking drops the rows at the end (and is announced at once).
    int Count() const { return int(fRows.size()); }
    void SetCount(int count);
    TResultRow Row(int row) const;
    void SetRow(int row, const TResultRow& cells);
    // The text of a cell: "err" in columns 1 to 3 of a failed row, the priority in the locale's
    // form. The display role shows it on one line, its bidirectional controls as escapes.
    QString Cell(int row, int column) const;

    // Announces the rows added since the last call, and then emits CountsChanged() when a count
    // (rows, failed, unlisted) changed.
    void Flush();

    // The worker's row event.c (set with SetRow first): its report line, and whether it is listed.
    void SetOutcome(const TReadEvent& event);
    // A row that did not fail and is still left out of the sitemap.
    bool Unlisted(int row) const { return fRows.at(size_t(row)).Unlisted; }
    int FailedCount() const { return int(fFailed.size()); }
    int UnlistedCount() const { return int(fUnlisted.size()); }
    // The crawl's report: the rows' lines, links too long to follow, rows left unfetched.
    const TReportStore& Report() const { return fReport; }
    TReportStore& Report() { return fReport; }

    TFilter Filter() const { return fFilter; }
    void SetFilter(TFilter filter);
    // The data row a view row shows, and the view row that shows a data row (-1: none).
    int DataRow(int viewRow) const;
    int ViewRow(int dataRow) const;

    // What a failed or unlisted row's tooltip adds below the cell's text: the status or the
    // failure, why the row is not listed, and the page that linked to it.
    static QString Details(const TReportLine& line, const TFailure& failure);
    // The colours of a failed row (text, background) and the text colour of an unlisted one in
    // a view painted with palette.
    static QColor FailedText();
    static QColor FailedBackground();
    static QColor UnlistedText(const QPalette& palette);

signals:
    void CountsChanged();

private:
    // A row's texts packed: [URL][date][title], each a varint head (length << 2 | kind) and its
    // bytes, the date as 7 bytes when it packs; no block when all three are empty.
    struct TPacked {
        std::unique_ptr<char[]> Texts;
        qint32 Priority = 0;
        bool Failed = false;
        bool PackedDate = false;
        bool Unlisted = false;
    };
    static TPacked Pack(const TResultRow& row);
    // The row's texts: those before column `upTo` are skipped, that one is decoded.
    static QString Text(const TPacked& row, int upTo);

    std::vector<int>* KindRows(const TPacked& row);
    // The filtered rows the view shows; null when it shows all.
    const std::vector<int>* Shown() const;
    // Row `row` changed from the kind of `before` to its kind now: the lists follow.
    void KindChanged(int row, std::vector<int>* before);
    // Tells the view all its rows anew (a filter chosen, an earlier row's kind changed).
    void ShowAnew();

    std::vector<TPacked> fRows;
    int fShown = 0; // view rows the view knows of
    std::array<QString, kColumns> fHeader;
    std::vector<int> fFailed;   // data rows that failed, in order
    std::vector<int> fUnlisted; // data rows not listed, in order
    TFilter fFilter = TFilter::All;
    std::array<int, 3> fCountsTold{0, 0, 0};
    TReportStore fReport;
};
