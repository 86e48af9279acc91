#pragma once
// The rows of the results grid: four text columns under one header row. Rows live in one vector,
// so appending at the end costs the same at row 100,000 as at row 10, each as one packed block of
// its texts (PackedText: mostly Latin-1, the date in 7 bytes) rather than three QStrings; the
// view asks only for the cells it shows.
//
// Rows can arrive thousands of times a second. New rows are kept without telling the view, and
// Flush() announces all of them at once, so the view does its bookkeeping once per repaint rather
// than once per row; Count() and Row() always see every row.
#include "app/TResultRow.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class TResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 4;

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

    // Announces the rows added since the last call.
    void Flush();

private:
    // A row's texts packed: [URL][date][title], each a varint head (length << 2 | kind) and its
    // bytes, the date as 7 bytes when it packs; no block when all three are empty.
    struct TPacked {
        std::unique_ptr<char[]> Texts;
        qint32 Priority = 0;
        bool Failed = false;
        bool PackedDate = false;
    };
    static TPacked Pack(const TResultRow& row);
    // The row's texts: those before column `upTo` are skipped, that one is decoded.
    static QString Text(const TPacked& row, int upTo);

    std::vector<TPacked> fRows;
    int fShown = 0; // rows the view knows of
    std::array<QString, kColumns> fHeader;
};
