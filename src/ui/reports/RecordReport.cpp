/*
 * Provides the shared dialog for record query screens. The constructor lays out an empty filter
 * grid, a hidden loading label, the ReportList and the optional bottom buttons. Subclasses then
 * add filter rows and search buttons, and each new row lands at the grid's current row count.
 * runSearch clears the list and locks the search buttons, runs the query through runGuarded, adds
 * totals and the period, then unlocks. cardTarget_ owns the reader target and is released in done,
 * before the dialog finishes closing.
 */
#include "ui/reports/RecordReport.h"

#include "core/members/Registration.h"
#include "core/reports/ReportTotals.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/Guard.h"
#include "ui/reports/ExportList.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvex {

namespace {

const QString kAny = QStringLiteral("不限");

} // namespace

RecordReport::RecordReport(AppContext& ctx, QWidget* parent, Frame frame)
    : QDialog(parent), ctx_(ctx), exportTitle_(frame.exportTitle), totalled_(frame.totalled) {
    setObjectName(QString::fromLatin1(frame.objectName));
    setWindowTitle(frame.title);

    filters = new QGridLayout;
    lvTb = new ReportList(this);
    lvTb->setObjectName("lvTb");
    picShow = new QLabel(QStringLiteral("数据载入中..."), this);
    picShow->setObjectName("picShow");
    picShow->setAlignment(Qt::AlignCenter);
    // The label stays hidden until runSearch shows it while a query runs.
    picShow->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    // Export and print both go through exportList with the same export title and differ only in
    // printMode.
    if (!exportTitle_.isEmpty()) {
        auto* cmdExcel = namedButton(this, "cmdExcel", QStringLiteral("导出&Excel"));
        auto* cmdPrint = namedButton(this, "cmdPrint", QStringLiteral("打印(&P)"));
        connect(cmdExcel, &QPushButton::clicked, this, [this] { exportList(false); });
        connect(cmdPrint, &QPushButton::clicked, this, [this] { exportList(true); });
        bottom->addWidget(cmdExcel);
        bottom->addWidget(cmdPrint);
    }
    if (frame.closeButton) {
        auto* cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));
        connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
        bottom->addWidget(cmdClose);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(picShow);
    layout->addWidget(lvTb, 1);
    layout->addLayout(bottom);
    resize(900, 560);
}

RecordReport::~RecordReport() = default;

void RecordReport::waitForCards(int code, QLineEdit* field, std::function<void()> action) {
    cardTarget_ = std::make_unique<CardTargetScope>(ctx_, code, field, std::move(action));
}

void RecordReport::done(int result) {
    // The reader goes back to the screen that had it as soon as this one closes.
    cardTarget_.reset();
    QDialog::done(result);
}

void RecordReport::addDateRange(const QString& caption, QDateEdit*& start, QDateEdit*& end,
                                const char* startName, const char* endName) {
    const QDate today = ctx_.clock().today();
    start = datePicker(this, startName, today);
    end = datePicker(this, endName, today);
    // Only the last date range added is kept; runSearch turns it into the period text.
    rangeStart_ = start;
    rangeEnd_ = end;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("从"), this));
    row->addWidget(start);
    row->addWidget(new QLabel(QStringLiteral("到"), this));
    row->addWidget(end);
    row->addStretch();
    // New rows go at the grid's current row count, so filters appear in the order the helpers are
    // called.
    const int r = filters->rowCount();
    filters->addWidget(new QLabel(caption, this), r, 0);
    filters->addLayout(row, r, 1);
}

QComboBox* RecordReport::addChoice(const QString& caption, const char* name,
                                   const QStringList& names) {
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // "不限" sits at index 0, and choice maps it back to an empty filter.
    box->addItem(kAny);
    box->addItems(names);
    box->setCurrentIndex(0);
    const int r = filters->rowCount();
    filters->addWidget(new QLabel(caption, this), r, 0);
    filters->addWidget(box, r, 1);
    return box;
}

QLineEdit* RecordReport::addField(const QString& caption, const char* name) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    const int r = filters->rowCount();
    filters->addWidget(new QLabel(caption, this), r, 0);
    filters->addWidget(field, r, 1);
    return field;
}

void RecordReport::addSearchButtons(QList<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons) {
        row->addWidget(b);
    }
    row->addStretch();
    // The buttons sit in column 1 of their own new row, under the filter fields.
    filters->addLayout(row, filters->rowCount(), 1);
    // These buttons are remembered so runSearch can disable them while a query runs.
    searchButtons_.append(buttons);
}

bool RecordReport::runSearch(const std::function<ReportTable()>& query, const QString& period) {
    ReportTable empty;
    // The headers are kept so the cleared list still shows its columns during the query and after
    // a failure.
    empty.headers = lvTb->table().headers;
    lvTb->setTable(empty);
    for (QPushButton* b : searchButtons_) {
        b->setEnabled(false);
    }
    picShow->show();
    restartReader(ctx_);

    // An explicit period wins. Otherwise the date pickers supply it, and with neither the period
    // is empty.
    const QString searched = !period.isEmpty() || !rangeStart_
                                 ? period
                                 : periodText(rangeStart_->date(), rangeEnd_->date());
    const bool done = runGuarded(ctx_, this, [&] {
        ReportTable table = query();
        // Totals are rounded to the session's decimals and cover only the columns the frame named.
        addTotals(table, totalled_, ctx_.session().decimals);
        table.period = searched;
        lvTb->setTable(std::move(table));
    });

    // The label hides and the buttons come back whether or not the query succeeded.
    picShow->hide();
    for (QPushButton* b : searchButtons_) {
        b->setEnabled(true);
    }
    return done;
}

QString RecordReport::choice(const QComboBox* box) {
    const QString text = box->currentText();
    // Any other text passes through unchanged as the filter value.
    return text == kAny ? QString() : text;
}

QStringList RecordReport::operatorNames() {
    QStringList names;
    // If loading the names fails, the drop-down offers only "不限".
    runGuarded(ctx_, this, [&] { names = ctx_.operators().names(); });
    return names;
}

QStringList RecordReport::levels() {
    QStringList names;
    runGuarded(ctx_, this, [&] { names = levelNames(ctx_.store()); });
    return names;
}

void RecordReport::exportList(bool printMode) {
    exportReport(ctx_, this, lvTb, exportTitle_, printMode);
}

} // namespace norvex
