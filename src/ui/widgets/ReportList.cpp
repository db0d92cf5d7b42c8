#include "ReportList.h"

#include <QHeaderView>

namespace norvex {

void ReportModel::setTable(ReportTable table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount();
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(table_.headers.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    return table_.cell(index.row(), index.column());
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return table_.headers.value(section);
    }
    return {};
}

ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(new ReportModel(this)) {
    setModel(model_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setStretchLastSection(true);
    connect(this, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { emit rowClicked(i.row()); });
    connect(this, &QTreeView::activated, this,
            [this](const QModelIndex& i) { emit rowActivated(i.row()); });
}

void ReportList::setTable(ReportTable table) {
    model_->setTable(std::move(table));
    if (!model_->table().isEmpty()) {
        selectRow(0);
    }
}

void ReportList::clear() {
    ReportTable empty;
    empty.headers = model_->table().headers;
    model_->setTable(std::move(empty));
}

int ReportList::selectedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ReportList::selectRow(int row) {
    setCurrentIndex(model_->index(row, 0));
}

QString ReportList::selectedCell(int column) const {
    return model_->table().cell(selectedRow(), column);
}

} // namespace norvex
