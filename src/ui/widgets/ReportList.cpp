/*
 * Shows a ReportTable in a read-only tree view with single-row selection. ReportModel serves the
 * table's rows plus a bold totals row after them when the table has totals, and right-aligns the
 * columns it judges to hold figures, decided once per setTable. ReportList adds row signals and
 * selection helpers that skip the totals row, and on each new table either refits the columns or
 * only widens them.
 */
#include "ReportList.h"

#include "ui/widgets/Controls.h"

#include <QFont>
#include <QHeaderView>
#include <QRegularExpression>

#include <algorithm>

namespace norvex {

int ReportModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // The totals row, if any, comes just after the data rows: 5 data rows with totals give 6.
    return table_.rowCount() + (table_.totals.isEmpty() ? 0 : 1);
}

bool ReportModel::isTotalsRow(int row) const {
    return !table_.totals.isEmpty() && row == table_.rowCount();
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : int(table_.headers.size());
}

namespace {

// Header words of columns that hold figures, read right-aligned like a till roll.
const QRegularExpression& figureHeader() {
    // Built once; a header matches when it contains any one of these words.
    static const QRegularExpression words(
        QStringLiteral("金额|余额|积分|数量|单价|价格|折扣|次数|合计|现金|储值|付款|赠送|笔数|库存|"
                       "进价|售价|人数"));
    return words;
}

bool looksLikeFigure(const QString& text) {
    // A number, with the unit a screen writes after it ("2.50元", "95%", "3次").
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?(元|%|次|条)?$"));
    return number.match(text).hasMatch();
}

} // namespace

bool ReportModel::isFigureColumn(int column) const {
    // Any column the table marks as a kind other than text counts as a figure column outright.
    if (table_.kind(column) != ColumnKind::Text) {
        return true;
    }
    if (!figureHeader().match(table_.headers.value(column)).hasMatch()) {
        return false;
    }
    // A figure column by its header, unless what it holds is not numbers.
    const int sample = std::min(table_.rowCount(), 200);
    for (int row = 0; row < sample; ++row) {
        const QString cell = table_.cell(row, column);
        if (!cell.isEmpty() && !looksLikeFigure(cell)) {
            return false;
        }
    }
    return true;
}

void ReportModel::setTable(ReportTable table) {
    beginResetModel();
    table_ = std::move(table);
    // The flags are rebuilt for every column inside the reset, so a view never reads flags of the
    // previous table.
    figures_.clear();
    for (int column = 0; column < table_.headers.size(); ++column) {
        figures_ << isFigureColumn(column);
    }
    endResetModel();
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        // Alignment is answered for every row, the totals row included.
        return figures_.value(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const bool totals = isTotalsRow(index.row());
    if (role == Qt::FontRole && totals) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    // A totals list shorter than the headers yields empty cells for the missing columns.
    return totals ? table_.totals.value(index.column()) : table_.cell(index.row(), index.column());
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
    // The totals row is read, never picked.
    if (index.isValid() && isTotalsRow(index.row())) {
        // Leaving out ItemIsSelectable keeps the totals row from becoming the selection.
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }
    return QAbstractTableModel::flags(index);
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
    // Clicks on the totals row emit nothing; both signals carry data-row numbers only.
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (i.row() < model_->table().rowCount()) {
            emit rowClicked(i.row());
        }
    });
    connect(this, &QTreeView::activated, this, [this](const QModelIndex& i) {
        if (i.row() < model_->table().rowCount()) {
            emit rowActivated(i.row());
        }
    });
}

void ReportList::setTable(ReportTable table) {
    // Compared before the model takes the new table, since afterwards the old headers are gone.
    const bool newHeaders = table.headers != model_->table().headers;
    model_->setTable(std::move(table));
    // Columns take the width of their headers at once and of what they hold when the list
    // first fills; after that the operator's own widths stay while the list is searched again,
    // only widened where larger figures would be cut (a first search may have found only zeros).
    if (newHeaders || (!filledOnce_ && !model_->table().isEmpty())) {
        fitColumns();
        // Stays false while the table is empty, so the first non-empty fill under the same headers
        // still gets a full fit.
        filledOnce_ = !model_->table().isEmpty();
    } else if (!model_->table().isEmpty()) {
        // The stretching last column is skipped; the others only grow, e.g. a 60 px column whose
        // contents need 90 px becomes 90 + 12 = 102 px, capped at 360.
        for (int column = 0; column + 1 < header()->count(); ++column) {
            const int needed = std::min(sizeHintForColumn(column) + 12, 360);
            if (columnWidth(column) < needed) {
                setColumnWidth(column, needed);
            }
        }
    }
    if (!model_->table().isEmpty()) {
        // Each non-empty table moves the current index to its first row.
        selectRow(0);
    }
}

void ReportList::fitColumns() {
    norvex::fitColumns(this);
}

void ReportList::clear() {
    // Keeps the headers, so the columns and their widths remain; with no totals there is no totals
    // row either.
    ReportTable empty;
    empty.headers = model_->table().headers;
    model_->setTable(std::move(empty));
}

int ReportList::selectedRow() const {
    const QModelIndex current = currentIndex();
    // Gives -1 when nothing is current or when the current row is the totals row.
    return current.isValid() && current.row() < model_->table().rowCount() ? current.row() : -1;
}

void ReportList::selectRow(int row) {
    setCurrentIndex(model_->index(row, 0));
}

QString ReportList::selectedCell(int column) const {
    return model_->table().cell(selectedRow(), column);
}

} // namespace norvex
