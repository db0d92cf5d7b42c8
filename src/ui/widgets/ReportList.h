#pragma once

#include "core/reports/ReportTable.h"

#include <QAbstractTableModel>
#include <QTreeView>

namespace norvex {

class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(ReportTable table);
    const ReportTable& table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isFigureColumn(int column) const;
    bool isTotalsRow(int row) const;

    ReportTable table_;
    QList<bool> figures_; // right-aligned columns
};

// The on-screen report list: rows of already formatted texts under ordered headers, and the
// table's "合计" row, if any, in bold below them.
class ReportList : public QTreeView {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    void setTable(ReportTable table);
    void clear();
    const ReportTable& table() const { return model_->table(); }
    bool isEmpty() const { return model_->table().isEmpty(); }
    // The selected row, or -1.
    int selectedRow() const;
    void selectRow(int row);
    QString selectedCell(int column) const;

signals:
    void rowClicked(int row);
    void rowActivated(int row);

private:
    void fitColumns();

    ReportModel* model_;
    bool filledOnce_ = false; // columns were fitted to rows, not only to headers
};

} // namespace norvex
