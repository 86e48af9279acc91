#pragma once
// The rows of the results grid: four text columns under one header row. Rows live in one vector,
// so appending at the end costs the same at row 100,000 as at row 10.
#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

class TResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 4;
    using TRow = std::array<QString, kColumns>;

    explicit TResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QString& Header(int column) const { return fHeader.at(column); }
    void SetHeader(int column, const QString& text);

    // Data rows (the header is not one of them). Growing appends empty rows; shrinking drops the
    // rows at the end.
    int Count() const { return int(fRows.size()); }
    void SetCount(int count);
    const TRow& Row(int row) const { return fRows.at(row); }
    void SetRow(int row, const TRow& cells);
    void SetCell(int row, int column, const QString& text);

private:
    std::vector<TRow> fRows;
    TRow fHeader;
};
