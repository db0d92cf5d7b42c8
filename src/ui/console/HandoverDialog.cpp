/*
 * Builds the shift handover dialog: a time window that defaults to the span from login until the
 * dialog opens, three tab panels (summary labels, consumptions, recharges) and the confirm
 * controls. search() fills the labels and both lists through tally_, and its first run during
 * construction supplies the figures that the handover record later carries. confirm() writes the
 * record and the backup when a store is open, drops the card-reader link and marks the session as
 * exit-confirmed. done() gives back the card target however the dialog closes, and printout()
 * renders the current labels and lists as HTML for printHtml.
 */
#include "HandoverDialog.h"

#include "core/maintenance/Backup.h"
#include "core/store/Amount.h"
#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace norvex {

namespace {

const char* const kBackupPrompt = "请选择备份数据存放的文件夹：";

QString figureText(const char* caption, double yuan) {
    // Joins the caption, the amount as generalFormat renders it and the currency suffix into one
    // summary line.
    return QString::fromUtf8(caption) + generalFormat(yuan) + QStringLiteral("元");
}

// Emits one header row from table.headers, then one row per entry of table.rows. Every cell is
// HTML-escaped, so text such as "<" prints literally, and a row with fewer cells than headers
// simply ends early.
QString tableHtml(const ReportTable& table) {
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
    for (const QString& h : table.headers) {
        html += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr>");
    for (const QStringList& row : table.rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row) {
            html += QStringLiteral("<td>") + cell.toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

HandoverDialog::HandoverDialog(AppContext& ctx, Mode mode, QWidget* parent)
    : QDialog(parent), ctx_(ctx), mode_(mode) {
    setObjectName("FrmChangeOp");
    setWindowTitle(QStringLiteral("操作员交班"));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    dtStart = new QDateEdit(Frame1);
    dtStart->setObjectName("dtStart");
    TimeStart = new QTimeEdit(Frame1);
    TimeStart->setObjectName("TimeStart");
    dtEnd = new QDateEdit(Frame1);
    dtEnd->setObjectName("dtEnd");
    TimeEnd = new QTimeEdit(Frame1);
    TimeEnd->setObjectName("TimeEnd");
    for (QDateEdit* d : {dtStart, dtEnd}) {
        d->setDisplayFormat("yyyy-MM-dd");
        withCalendar(d);
    }
    for (QTimeEdit* t : {TimeStart, TimeEnd}) {
        t->setDisplayFormat("HH:mm:ss");
    }
    cmdSearch = namedButton(Frame1, "cmdSearch", QStringLiteral("查询(&S)"));
    cmdPrint = namedButton(Frame1, "cmdPrint", QStringLiteral("打印"));
    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(new QLabel(QStringLiteral("起始时间："), Frame1), 0, 0);
    frame->addWidget(dtStart, 0, 1);
    frame->addWidget(TimeStart, 0, 2);
    frame->addWidget(cmdSearch, 0, 3);
    frame->addWidget(new QLabel(QStringLiteral("截止时间："), Frame1), 1, 0);
    frame->addWidget(dtEnd, 1, 1);
    frame->addWidget(TimeEnd, 1, 2);
    frame->addWidget(cmdPrint, 1, 3);

    const char* const tabs[] = {"综合信息", "消费信息", "会员充值记录"};
    auto* tabRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        // Created with an empty name and renamed cmdOp0 to cmdOp2 right after, so each tab
        // button's object name follows its index.
        cmdOp[i] = namedButton(this, "", QString::fromUtf8(tabs[i]));
        cmdOp[i]->setObjectName(QStringLiteral("cmdOp%1").arg(i));
        tabRow->addWidget(cmdOp[i]);
        // i is captured by value, so each button shows its own panel.
        connect(cmdOp[i], &QPushButton::clicked, this, [this, i] { showTab(i); });
        picOp[i] = new QWidget(this);
        picOp[i]->setObjectName(QStringLiteral("picOp%1").arg(i));
    }
    tabRow->addStretch();

    auto* summary = new QVBoxLayout(picOp[0]);
    for (int i = 0; i < int(Label2.size()); ++i) {
        Label2[i] = new QLabel(picOp[0]);
        Label2[i]->setObjectName(QStringLiteral("Label2%1").arg(i));
        summary->addWidget(Label2[i]);
    }
    summary->addStretch();
    // Label2[1] is the heading: showExitCaptions retitles it in exit mode, and printout uses it as
    // the printout's title.
    Label2[1]->setText(QStringLiteral("交班统计"));
    QFont title = Label2[1]->font();
    title.setBold(true);
    Label2[1]->setFont(title);

    lvXf = new ReportList(picOp[1]);
    lvXf->setObjectName("lvXf");
    (new QVBoxLayout(picOp[1]))->addWidget(lvXf);
    lvCz = new ReportList(picOp[2]);
    lvCz->setObjectName("lvCz");
    (new QVBoxLayout(picOp[2]))->addWidget(lvCz);

    chkJilu = new QCheckBox(QStringLiteral("记录本次交班信息(&I)"), this);
    chkJilu->setObjectName("chkJilu");
    chkJilu->setChecked(true);
    chkBk = new QCheckBox(QStringLiteral("备份数据(&B)"), this);
    chkBk->setObjectName("chkBk");
    cmdSelBkPath = namedButton(this, "cmdSelBkPath", QStringLiteral("选择备份路径..."));
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确认交班(&E)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkJilu);
    bottom->addWidget(chkBk);
    bottom->addWidget(cmdSelBkPath);
    bottom->addStretch();
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCC);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(tabRow);
    for (QWidget* panel : picOp) {
        layout->addWidget(panel, 1);
    }
    layout->addLayout(bottom);
    resize(640, 480);

    connect(cmdSearch, &QPushButton::clicked, this, &HandoverDialog::search);
    connect(cmdPrint, &QPushButton::clicked, this, &HandoverDialog::print);
    connect(cmdSelBkPath, &QPushButton::clicked, this, &HandoverDialog::selectBackupFolder);
    connect(cmdOK, &QPushButton::clicked, this, &HandoverDialog::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);

    // The document stays on the stack until exec returns, so it outlives every paintRequested that
    // the modal preview emits.
    printHtml = [this](const QString& html) {
        QPrinter printer(QPrinter::HighResolution);
        QTextDocument document;
        document.setHtml(html);
        QPrintPreviewDialog preview(&printer, this);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                [&document](QPrinter* target) { document.print(target); });
        preview.exec();
    };

    // No card read is wanted while the shift is being closed.
    cardTarget_.emplace(ctx_, kCardNowhere);
    // Reset here so that a cancelled dialog leaves it false; only confirm() sets it true.
    ctx_.session().exitConfirmed = false;

    // The default window runs from the login to the moment the dialog opens.
    const QDateTime login = ctx_.session().loginTime;
    const QDateTime now = ctx_.clock().now();
    dtStart->setDate(login.date());
    TimeStart->setTime(login.time());
    dtEnd->setDate(now.date());
    TimeEnd->setTime(now.time());
    showTab(0);
    search(); // this first run fixes the figures the handover record carries
    // Without a store the setting cannot be read, so the backup box stays unchecked.
    if (ctx_.hasStore()) {
        runGuarded(ctx_, this, [&] { chkBk->setChecked(ctx_.settings().isYes("exitbk")); });
    }
    if (mode_ == Mode::Exit) {
        showExitCaptions();
    }
}

HandoverDialog::~HandoverDialog() = default;

bool HandoverDialog::run(AppContext& ctx, QWidget* parent, bool exitMode) {
    // Exit mode changes only the captions; confirming takes the same steps in both modes.
    HandoverDialog dialog(ctx, exitMode ? Mode::Exit : Mode::Handover, parent);
    dialog.exec();
    return dialog.confirmed();
}

void HandoverDialog::showExitCaptions() {
    setWindowTitle(QStringLiteral("退出系统"));
    Label2[1]->setText(QStringLiteral("退出统计"));
    cmdOK->setText(QStringLiteral("确认退出(&X)"));
}

// Joins the date and time editors; after either is changed, pressing 查询 searches the new window.
QDateTime HandoverDialog::windowStart() const {
    return QDateTime(dtStart->date(), TimeStart->time());
}

QDateTime HandoverDialog::windowEnd() const {
    return QDateTime(dtEnd->date(), TimeEnd->time());
}

// Exactly one panel is visible and its button is drawn blue; an index outside 0..2 hides all three
// panels.
void HandoverDialog::showTab(int index) {
    for (int i = 0; i < 3; ++i) {
        picOp[i]->setVisible(i == index);
        cmdOp[i]->setStyleSheet(i == index ? QStringLiteral("color: blue;") : QString());
    }
}

void HandoverDialog::search() {
    const QDateTime from = windowStart();
    const QDateTime to = windowEnd();
    // The window and operator labels are set before the store check, so they show even when no
    // store is open.
    Label2[0]->setText(QStringLiteral("统计时间：") + toStoreText(from) + QStringLiteral(" 至 ") +
                       toStoreText(to));
    Label2[2]->setText(QStringLiteral("操作员：") + ctx_.session().currentOperator);
    // The lists are cleared before the store check, so stale rows never remain after a skipped or
    // failed run.
    lvXf->clear();
    lvCz->clear();
    if (!ctx_.hasStore()) {
        return; // e.g. after a failed restore: the operator can still leave
    }
    HandoverStatistics stats;
    // On a failed run the guard reports the error and the figure labels keep their previous text.
    if (!runGuarded(ctx_, this, [&] {
            stats = tally_.run(ctx_.store(), ctx_.session().currentOperator, from, to);
        })) {
        return;
    }
    const HandoverFigures& f = stats.figures;
    Label2[3]->setText(figureText("现金消费：", f.cash));
    Label2[4]->setText(figureText("储值卡消费：", f.storedValue));
    Label2[5]->setText(figureText("退货金额：", f.returns));
    Label2[6]->setText(figureText("营业金额：", f.turnover()));
    Label2[7]->setText(figureText("充值实收现金：", f.rechargeReceived));
    lvXf->setTable(std::move(stats.consumptions));
    lvCz->setTable(std::move(stats.recharges));
}

void HandoverDialog::selectBackupFolder() {
    const QString folder = ctx_.prompter().browseFolder(this, QString::fromUtf8(kBackupPrompt));
    // An empty result means the browse was cancelled, and the stored path is kept.
    if (folder.isEmpty()) {
        return;
    }
    runGuarded(ctx_, this,
               [&] { ctx_.settings().writeSetting("bkpath", folderWithSeparator(folder)); });
}

void HandoverDialog::backUp() {
    try {
        const QString folder = ctx_.settings().readSetting("bkpath");
        // When no backup folder is set, nothing is backed up and no message is shown.
        if (!folder.isEmpty()) {
            const MaintenanceOutcome result = backupStore(ctx_.store(), ctx_.storeKey(), folder);
            // A failed outcome and a thrown StoreError both end in the same warning; neither one
            // stops confirm().
            if (!result.done()) {
                ctx_.prompter().message(this, PromptIcon::Warning, QStringLiteral("错误"),
                                        QStringLiteral("数据备份失败：") + result.message());
            }
        }
    } catch (const StoreError& e) {
        ctx_.prompter().message(this, PromptIcon::Warning, QStringLiteral("错误"),
                                QStringLiteral("数据备份失败：") + e.message());
    }
}

// Every step runs even when an earlier one failed: the operator must always be able to leave.
void HandoverDialog::confirm() {
    // Without a store nothing is recorded or backed up, and the operator can still leave.
    if (ctx_.hasStore()) {
        writeToStore();
    }
    if (CardReader* reader = ctx_.devices().reader.get()) {
        reader->disconnectLink();
    }
    // Set even when writing failed, so the caller ends the turn or the program regardless.
    confirmed_ = true;
    ctx_.session().exitConfirmed = true;
    accept();
}

void HandoverDialog::writeToStore() {
    if (chkJilu->isChecked()) {
        runGuarded(ctx_, this, [&] {
            // The record starts at the login time, not at dtStart, and ends at windowEnd as the
            // editors show it on confirming. Its figures are the fixed ones from the opening run,
            // not those of any later search.
            recordHandover(ctx_.store(), ctx_.session().currentOperator, ctx_.session().loginTime,
                           windowEnd(), tally_.fixedFigures());
        });
    }
    // Unlike the handover record, backUp reports its own failures instead of going through the
    // guard.
    if (chkBk->isChecked()) {
        backUp();
    }
    try {
        // Remembers the box's state, which the constructor reads back as the default for the next
        // dialog.
        ctx_.settings().writeYes("exitbk", chkBk->isChecked());
    } catch (const StoreError&) {
        // Only the box's default for next time is lost.
    }
}

QString HandoverDialog::printout() const {
    QString html =
        QStringLiteral("<h3>") + Label2[1]->text().toHtmlEscaped() + QStringLiteral("</h3><p>");
    // Label2[1] is already the heading, so the summary lines are the other seven labels, in order.
    for (int i : {0, 2, 3, 4, 5, 6, 7}) {
        html += Label2[i]->text().toHtmlEscaped() + QStringLiteral("<br>");
    }
    html += QStringLiteral("</p><h4>") + cmdOp[1]->text().toHtmlEscaped() +
            QStringLiteral("</h4>") + tableHtml(lvXf->table());
    html += QStringLiteral("<h4>") + cmdOp[2]->text().toHtmlEscaped() + QStringLiteral("</h4>") +
            tableHtml(lvCz->table());
    return html;
}

void HandoverDialog::print() {
    // When printHtml is cleared, 打印 does nothing.
    if (printHtml) {
        printHtml(printout());
    }
}

void HandoverDialog::done(int result) {
    cardTarget_.reset(); // the previous card target is back however the dialog closes
    QDialog::done(result);
}

} // namespace norvex
