/*
 * Builds the two-page shop settings dialog, fills it from the stored settings and saves it back.
 * The constructor creates both pages inside a stacked widget, with two tab buttons that switch
 * between them, and then calls load. load fills the port and printer lists, reads the settings
 * under runGuarded and copies them into the controls. confirm gathers every control into a
 * ShopSettings and saves it. It then shows the copies, yuan-per-point and birthday-day values the
 * save gave back, retitles the main window and hands the stored settings to confirmWith.
 */
#include "ShopSettingsWindow.h"

#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/SystemPrinterList.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace norvex {

namespace {

// Creates a check box on the given page and sets its object name.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// A field between the words before and after it, e.g. "会员每消费" [x] "元积一分".
QHBoxLayout* between(const QString& before, QWidget* field, const QString& after,
                     const QString& note = QString()) {
    // The labels are made without a parent; they join the page once the row's layout is installed
    // on it. The trailing stretch keeps the short field and its words together at the left instead
    // of spreading them across the row. The note label is added only when a note is given.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(before));
    row->addWidget(field);
    row->addWidget(new QLabel(after));
    if (!note.isEmpty()) {
        row->addWidget(new QLabel(note));
    }
    row->addStretch();
    return row;
}

} // namespace

ShopSettingsWindow::ShopSettingsWindow(AppContext& ctx, QWidget* parent,
                                       const PrinterList* printers)
    : EntryDialog(parent, "FrmOther", QStringLiteral("其它设置")), ctx_(ctx),
      printerList_(printers) {
    // Without a given list the dialog makes and owns a SystemPrinterList, so printerList_ is never
    // null once the constructor has run.
    if (!printerList_) {
        ownPrinters_ = std::make_unique<SystemPrinterList>();
        printerList_ = ownPrinters_.get();
    }

    dcButton2 = namedButton(this, "dcButton2", QStringLiteral("基本设置"));
    dcButton1 = namedButton(this, "dcButton1", QStringLiteral("小票设置"));

    // Basic page.
    Picture2 = new QWidget(this);
    Picture2->setObjectName("Picture2");
    txtShopName = entryBox(Picture2, "txtShopName");
    txtYuan = entryBox(Picture2, "txtYuan");
    // The yuan and day boxes hold short numbers, so their width is capped.
    txtYuan->setMaximumWidth(80);
    txtTian = entryBox(Picture2, "txtTian");
    txtTian->setMaximumWidth(80);
    comXiaoshu = new QComboBox(Picture2);
    comXiaoshu->setObjectName("comXiaoshu");
    // Only 0, 1 or 2 decimal places can be chosen; load maps any other stored value into this
    // range.
    comXiaoshu->addItems({"0", "1", "2"});
    // Editable so that a port of this computer ("/dev/ttyUSB0", "LPT1") can be typed in.
    comQx = new QComboBox(Picture2);
    comQx->setObjectName("comQx");
    comQx->setEditable(true);
    chkKc = checkBox(Picture2, "chkKc", QStringLiteral("商品库存不足仍允许销售(&A)"));
    chkXfSend = checkBox(Picture2, "chkXfSend", QStringLiteral("消费时发送短信"));
    chkCzSend = checkBox(Picture2, "chkCzSend", QStringLiteral("充值时发送短信"));
    // The store's shared state is read once and passed to the notes on both pages.
    const bool shared = ctx_.store().isShared();
    auto* basicForm = new QFormLayout;
    basicForm->addRow(machineSettingsNote(
        Picture2, "lblMachineBasic", shared,
        QStringLiteral("共享存储：钱箱端口只属于这台收银台，其余设置所有收银台共用。")));
    basicForm->addRow(QStringLiteral("本店名称："), txtShopName);
    basicForm->addRow(between(QStringLiteral("会员每消费"), txtYuan, QStringLiteral("元积一分"),
                              QStringLiteral("0表示不使用积分功能")));
    basicForm->addRow(between(QStringLiteral("会员生日前"), txtTian, QStringLiteral("天提醒"),
                              QStringLiteral("0表示不使用生日提醒功能")));
    basicForm->addRow(
        between(QStringLiteral("会员消费时保留"), comXiaoshu, QStringLiteral("位小数")));
    basicForm->addRow(QStringLiteral("钱箱端口："), comQx);
    basicForm->addRow(chkKc);
    basicForm->addRow(chkXfSend);
    basicForm->addRow(chkCzSend);
    Picture2->setLayout(basicForm);

    // Receipt page.
    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    chPrint = checkBox(Picture1, "chPrint", QStringLiteral("打印小票(&P)"));
    comPrinter = new QComboBox(Picture1);
    comPrinter->setObjectName("comPrinter");
    txtNum = entryBox(Picture1, "txtNum");
    txtNum->setMaximumWidth(60);
    txtBt1 = entryBox(Picture1, "txtBt1");
    txtBt2 = entryBox(Picture1, "txtBt2");
    txtJz1 = entryBox(Picture1, "txtJz1");
    txtJz2 = entryBox(Picture1, "txtJz2");
    auto* receiptForm = new QFormLayout;
    receiptForm->addRow(machineSettingsNote(
        Picture1, "lblMachineReceipt", shared,
        QStringLiteral("共享存储：是否打印小票、打印机和打印份数只属于这台收银台，"
                       "票据标题和脚注所有收银台共用。")));
    receiptForm->addRow(chPrint);
    receiptForm->addRow(QStringLiteral("选择打印机："), comPrinter);
    receiptForm->addRow(between(QStringLiteral("同时打印"), txtNum, QStringLiteral("份")));
    receiptForm->addRow(QStringLiteral("票据标题一："), txtBt1);
    receiptForm->addRow(QStringLiteral("票据标题二："), txtBt2);
    receiptForm->addRow(QStringLiteral("票据脚注一："), txtJz1);
    receiptForm->addRow(QStringLiteral("票据脚注二："), txtJz2);
    Picture1->setLayout(receiptForm);

    // The basic page is added first, so it is the initial page; the tab slots switch by widget,
    // not by index.
    pages = new QStackedWidget(this);
    pages->setObjectName("pages");
    pages->addWidget(Picture2);
    pages->addWidget(Picture1);

    auto* tabs = new QHBoxLayout;
    tabs->addWidget(dcButton2);
    tabs->addWidget(dcButton1);
    tabs->addStretch();
    auto* buttons = answerButtons(namedButton(this, "cmdSave", QStringLiteral("保存(&S)")),
                                  namedButton(this, "cmdClose", QStringLiteral("关闭(&C)")));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tabs);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    connect(dcButton2, &QPushButton::clicked, this, &ShopSettingsWindow::showBasicPage);
    connect(dcButton1, &QPushButton::clicked, this, &ShopSettingsWindow::showReceiptPage);

    // load runs last, once every control it fills exists.
    load();
}

// Defined here, where PrinterList is a complete type, because std::unique_ptr needs the full type
// to delete ownPrinters_.
ShopSettingsWindow::~ShopSettingsWindow() = default;

void ShopSettingsWindow::load() {
    // Ports COM1 to COM7 are offered; because the box is editable, any other port name can still
    // be typed.
    for (int port = 1; port <= 7; ++port) {
        comQx->addItem(QStringLiteral("COM%1").arg(port));
    }
    comPrinter->addItems(printerList_->printers());

    ShopSettings v;
    // The controls are set only when reading succeeds. A failed read leaves them at their
    // defaults, but the basic page is still shown and the busy state still ends.
    if (runGuarded(ctx_, this, [&] { v = readShopSettings(ctx_.settings()); })) {
        chPrint->setChecked(v.printReceipt);
        // A printer that is no longer installed leaves no selection.
        comPrinter->setCurrentIndex(
            comPrinter->findText(v.printer, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        txtNum->setText(v.copies);
        txtBt1->setText(v.title1);
        txtBt2->setText(v.title2);
        txtJz1->setText(v.footer1);
        txtJz2->setText(v.footer2);
        txtShopName->setText(v.shopName);
        txtYuan->setText(v.yuanPerPoint);
        txtTian->setText(v.birthdayDays);
        // A stored value outside the list shows as its whole number within 0 to 2, as start-up
        // reads it, so saving never writes an empty number of decimals.
        int decimals = comXiaoshu->findText(v.decimals.trimmed());
        // Example: a stored "5" matches no item, reads as 5 and is clamped to 2, selecting "2"; a
        // text that yields no number falls back to 0.
        if (decimals < 0) {
            decimals = std::clamp(settingInteger(v.decimals).value_or(0), 0, 2);
        }
        comXiaoshu->setCurrentIndex(decimals);
        // setEditText keeps the stored port even when it is not one of the listed COM ports.
        comQx->setEditText(v.drawerPort);
        chkKc->setChecked(v.sellBeyondStock);
        chkXfSend->setChecked(v.smsOnConsumption);
        chkCzSend->setChecked(v.smsOnRecharge);
        // The session's drawer port follows the box; ConsoleWindow::openDrawer passes it to the
        // drawer.
        ctx_.session().drawerPort = comQx->currentText();
    }
    showBasicPage();
    // Ends the busy state that ConsoleWindow::launchSetting started before it constructed this
    // dialog.
    ctx_.closeBusy();
}

void ShopSettingsWindow::markTab(QPushButton* active, QPushButton* other) {
    // The active tab is marked with blue text, and the other tab's style is cleared.
    active->setStyleSheet(QStringLiteral("color: blue;"));
    other->setStyleSheet(QString());
}

void ShopSettingsWindow::showBasicPage() {
    pages->setCurrentWidget(Picture2);
    markTab(dcButton2, dcButton1);
}

void ShopSettingsWindow::showReceiptPage() {
    pages->setCurrentWidget(Picture1);
    markTab(dcButton1, dcButton2);
}

void ShopSettingsWindow::confirm() {
    // The texts go to the save exactly as typed; the save decides their stored form, which is why
    // three fields are refilled from its result below.
    ShopSettings v;
    v.printReceipt = chPrint->isChecked();
    // When no printer is selected the printer is stored as an empty name, not as whatever text the
    // box shows.
    v.printer = comPrinter->currentIndex() < 0 ? QString() : comPrinter->currentText();
    v.copies = txtNum->text();
    v.title1 = txtBt1->text();
    v.title2 = txtBt2->text();
    v.footer1 = txtJz1->text();
    v.footer2 = txtJz2->text();
    v.shopName = txtShopName->text();
    v.sellBeyondStock = chkKc->isChecked();
    v.drawerPort = comQx->currentText();
    v.birthdayDays = txtTian->text();
    v.decimals = comXiaoshu->currentText();
    v.yuanPerPoint = txtYuan->text();
    v.smsOnRecharge = chkCzSend->isChecked();
    v.smsOnConsumption = chkXfSend->isChecked();

    ShopSettings stored;
    if (!runGuarded(ctx_, this, [&] {
            stored = saveShopSettings(ctx_.store(), ctx_.session().actor(), v, ctx_.session());
        })) {
        // When the save fails the dialog stays open with the typed values, and nothing is handed
        // back.
        return;
    }
    txtNum->setText(stored.copies);
    txtYuan->setText(stored.yuanPerPoint);
    txtTian->setText(stored.birthdayDays);
    // Only a dialog with a parent retitles that parent's top-level window. The title uses the
    // typed shop name in the same pattern the console's constructor uses.
    if (QWidget* owner = parentWidget()) {
        owner->window()->setWindowTitle(
            QStringLiteral("Norvex会员管理系统 - [%1]").arg(v.shopName));
    }
    confirmWith(stored);
}

} // namespace norvex
