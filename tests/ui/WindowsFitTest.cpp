/*
 * Opens every window of the program on an offscreen 1024x768 screen, first with no skin and then
 * with each skin, and checks that its frame fits that screen and that no visible label, button or
 * tool bar shows its text cut. One Shop, a generated store a year deep, feeds every window. The
 * windows() table maps a picture name to a factory that builds and fills the window; an entry with
 * openModal opens a modal window from it instead, caught through test::whenModal. examine shows a
 * window as the program would and hands it to a check, and cutTexts measures, per kind of control,
 * the room its text needs against the room it has. A last test grabs every window into a PNG file,
 * and main writes the screen description and picks the offscreen platform before the application
 * exists.
 */
#include "Counter.h"
#include "Modal.h"
#include "StoreGenerator.h"

#include "core/catalogue/Levels.h"
#include "core/catalogue/RechargeRules.h"
#include "core/transactions/Cart.h"
#include "devices/camera/FakeCamera.h"
#include "ui/Skins.h"
#include "ui/catalogue/AddRechargeRuleDialog.h"
#include "ui/catalogue/CardSettingsDialog.h"
#include "ui/catalogue/DiscountDialog.h"
#include "ui/catalogue/DiscountsWindow.h"
#include "ui/catalogue/EditRechargeRuleDialog.h"
#include "ui/catalogue/GoodsItemDialog.h"
#include "ui/catalogue/GoodsWindow.h"
#include "ui/catalogue/LevelDialog.h"
#include "ui/catalogue/LevelsWindow.h"
#include "ui/catalogue/OperatorDialog.h"
#include "ui/catalogue/OperatorsWindow.h"
#include "ui/catalogue/RechargeRulesWindow.h"
#include "ui/catalogue/ShopSettingsWindow.h"
#include "ui/console/BusyNotice.h"
#include "ui/console/ChangePasswordDialog.h"
#include "ui/console/ConnectionSettingsDialog.h"
#include "ui/console/ConsoleWindow.h"
#include "ui/console/HandoverDialog.h"
#include "ui/console/HelpWindow.h"
#include "ui/console/LoginWindow.h"
#include "ui/import/ImportWindow.h"
#include "ui/maintenance/BackupDialog.h"
#include "ui/members/AdvancedSearchDialog.h"
#include "ui/members/LossReportDialog.h"
#include "ui/members/MemberDialog.h"
#include "ui/members/PhotoCaptureDialog.h"
#include "ui/members/PhotoViewer.h"
#include "ui/members/ReferrerPicker.h"
#include "ui/members/ReminderDialog.h"
#include "ui/members/RemindersWindow.h"
#include "ui/reports/BalanceReport.h"
#include "ui/reports/GoodsStatisticsReport.h"
#include "ui/reports/HandoverRecordsReport.h"
#include "ui/reports/LedgerReport.h"
#include "ui/reports/MemberConsumptionReport.h"
#include "ui/reports/OperationLogReport.h"
#include "ui/reports/QtReportPrinter.h"
#include "ui/reports/RechargeRecordsReport.h"
#include "ui/reports/RedemptionRecordsReport.h"
#include "ui/reports/ReturnRecordsReport.h"
#include "ui/reports/TransferRecordsReport.h"
#include "ui/reports/TurnoverReport.h"
#include "ui/transactions/CardPasswordDialog.h"
#include "ui/transactions/CardPaymentDialog.h"
#include "ui/transactions/CashPaymentDialog.h"
#include "ui/transactions/DirectSaleDialog.h"
#include "ui/transactions/GoodsSaleDialog.h"
#include "ui/transactions/LevelUpgradeDialog.h"
#include "ui/transactions/MixedPaymentDialog.h"
#include "ui/transactions/RechargeDialog.h"
#include "ui/transactions/RedemptionDialog.h"
#include "ui/transactions/ReturnDialog.h"
#include "ui/transactions/SmsAccountDialog.h"
#include "ui/transactions/SmsTemplatesDialog.h"
#include "ui/transactions/TransferDialog.h"
#include "ui/transactions/UpgradePointsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace norvex;

namespace {

// Written into the offscreen screen's description in main and compared with each window's frame.
const QSize kScreen(1024, 768);

// The handler installed before this test's own, restored in cleanupTestCase.
QtMessageHandler testLog = nullptr;

// The offscreen platform warns of every window feature it lacks; the rest goes to the test log.
void dropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Only messages that begin with this text are dropped; everything else reaches the previous
    // handler.
    if (!text.startsWith(QLatin1String("This plugin does not support"))) {
        testLog(type, context, text);
    }
}

// A shop a year into business whose last day is the counter's today, so every list has rows.
struct Shop {
    // Declared first: ctx and db are references taken from it while the members are initialised in
    // order.
    test::Counter counter;
    AppContext& ctx = counter.ctx;
    Database& db = ctx.store();
    QString member;       // a member with stored value and sales
    qint64 consumption{}; // one of that member's sales
    // Filled in the constructor with three goods, for the payment windows.
    Cart cart;

    Shop() {
        // A fake camera, so the photo capture window has a device to show.
        ctx.devices().camera = std::make_unique<FakeCamera>();
        GeneratorOptions options;
        // The fixed seed gives the same members and records on every run.
        options.seed = 5;
        options.members = 60;
        options.consumptionsPerMember = 30;
        options.rechargesPerMember = 2;
        options.returnsPerMember = 0.2;
        options.goods = 40;
        // The first day lies 364 days before the clock's today, so the 365 generated days end on
        // today.
        options.firstDay = counter.clock.now().date().addDays(-364);
        generateStore(db, options);
        // Among members with st 0 and ye above 100, the one with the most rows in con; a member
        // with 34 rows beats one with 31.
        member = db.scalar("SELECT MberID FROM con WHERE MberID IN "
                           "(SELECT id FROM mber WHERE st = 0 AND ye > 100) "
                           "GROUP BY MberID ORDER BY count(*) DESC LIMIT 1")
                     .toString();
        // That member's sale with the highest id, handed to the return window.
        consumption = db.scalar("SELECT max(id) FROM con WHERE MberID = ?", {member}).toLongLong();
        const QString name = db.scalar("SELECT name FROM mber WHERE id = ?", {member}).toString();
        const QString level = db.scalar("SELECT lv FROM mber WHERE id = ?", {member}).toString();
        cart = Cart(member, name, level);
        // Each code is checked with checkAdd before add; a failure reports its message and ends
        // the constructor early, leaving the cart short.
        for (const char* spid : {"SP00001", "SP00002", "SP00003"}) {
            const auto goods = cart.checkAdd(db, QString::fromLatin1(spid), Money::yuan(2));
            QVERIFY2(goods, qPrintable(goods.message()));
            cart.add(db, goods.value(), Money::yuan(2), 2);
        }
    }
};

using Factory = std::function<std::unique_ptr<QWidget>(Shop&)>;

// One row of the table: how to build a window, whether it opens maximised, and what opens a modal
// window from it.
struct Window {
    const char* file; // the picture's name, and the row's
    Factory make;
    bool maximised = false; // as the console opens; the others open at their own size
    // For a window only ever opened modally: what opens it from the window made.
    std::function<void(QWidget*)> openModal = {};
};

// Captures args by value, so every call builds a fresh W from the same copies.
template <class W, class... Args> Factory make(Args... args) {
    return [=](Shop&) { return std::make_unique<W>(args...); };
}

// For windows whose only argument is the context.
template <class W> Factory withContext() {
    return [](Shop& s) { return std::make_unique<W>(s.ctx); };
}

// A report on the last week's records: every start date a week back, every query run.
template <class W> Factory report() {
    return [](Shop& s) {
        auto w = std::make_unique<W>(s.ctx);
        // `template` is needed because w's type depends on W; each date edit named dtStart… is set
        // six days back, so the range spans seven days with today.
        for (QDateEdit* start : w->template findChildren<QDateEdit*>()) {
            if (start->objectName().startsWith(QLatin1String("dtStart"))) {
                start->setDate(s.counter.clock.now().date().addDays(-6));
            }
        }
        for (QPushButton* query : w->template findChildren<QPushButton*>()) {
            // Every button named cmdSearch… is clicked so the report holds rows when it is
            // measured.
            if (query->objectName().startsWith(QLatin1String("cmdSearch"))) {
                query->click();
            }
        }
        // Converted to the QWidget pointer every factory returns.
        return std::unique_ptr<QWidget>(std::move(w));
    };
}

// The window on its other page, chosen with its button.
Factory onPage(Factory make, const char* pageButton) {
    // Builds the window with the given factory, then clicks the named button on it.
    return [make, pageButton](Shop& s) {
        std::unique_ptr<QWidget> w = make(s);
        w->findChild<QPushButton*>(QString::fromLatin1(pageButton))->click();
        return w;
    };
}

// The console on one of its four work areas, chosen with its button.
Factory console(const char* areaButton) {
    return [areaButton](Shop& s) {
        // The console first shows the shop's member, then the area button is clicked with the
        // mouse, as a user would.
        auto w = std::make_unique<ConsoleWindow>(s.ctx);
        w->showMber(s.member);
        QTest::mouseClick(w->findChild<QAbstractButton*>(areaButton), Qt::LeftButton);
        return std::unique_ptr<QWidget>(std::move(w));
    };
}

// A function-local static built on first call; it holds only factories, so no widget exists until
// a test calls one. The row order fixes the indices the data function passes on.
const std::vector<Window>& windows() {
    static const std::vector<Window> table = {
        {"login",
         [](Shop& s) {
             auto w = std::make_unique<LoginWindow>(s.ctx);
             // An operator name in the combo box, so the login window shows a filled list.
             w->comCzy->addItem(QStringLiteral("admin"));
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"connection", withContext<ConnectionSettingsDialog>()},
        {"start-splash", make<StartSplash>()},
        {"busy-notice", make<BusyNotice>()},
        {"console", console("cmdMemxf"), true},
        {"console-restored", console("cmdMemxf")},
        {"about", console("cmdMemxf"), true,
         [](QWidget* console) {
             // Clicking cmdAbout opens the modal window that is examined in place of the console.
             console->findChild<QPushButton*>(QStringLiteral("cmdAbout"))->click();
         }},
        {"console-members", console("cmdMemgl"), true},
        {"console-reports", console("cmdMemtj"), true},
        {"console-settings", console("cmdSysz"), true},
        {"change-password", withContext<ChangePasswordDialog>()},
        {"handover", withContext<HandoverDialog>()},
        {"exit",
         [](Shop& s) {
             // The handover dialog in its exit mode, checked as a window of its own.
             return std::make_unique<HandoverDialog>(s.ctx, HandoverDialog::Mode::Exit);
         }},
        {"help",
         [](Shop& s) { return std::make_unique<HelpWindow>(s.ctx.devices().opener.get()); }},
        {"goods-sale",
         [](Shop& s) {
             // The three goods are typed in by code and added with the add button, as at the
             // counter.
             auto w = std::make_unique<GoodsSaleDialog>(s.ctx);
             w->setId(s.member);
             for (const char* spid : {"SP00001", "SP00002", "SP00003"}) {
                 w->findChild<QLineEdit*>("txtIDName")->setText(QString::fromLatin1(spid));
                 QTest::mouseClick(w->findChild<QAbstractButton*>("cmdTianjia"), Qt::LeftButton);
             }
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"cash-payment",
         [](Shop& s) { return std::make_unique<CashPaymentDialog>(s.ctx, s.cart); }},
        {"card-payment",
         [](Shop& s) { return std::make_unique<CardPaymentDialog>(s.ctx, s.cart); }},
        {"mixed-payment",
         [](Shop& s) { return std::make_unique<MixedPaymentDialog>(s.ctx, s.cart); }},
        {"card-password", make<CardPasswordDialog>()},
        {"direct-sale",
         [](Shop& s) { return std::make_unique<DirectSaleDialog>(s.ctx, s.member); }},
        {"recharge", [](Shop& s) { return std::make_unique<RechargeDialog>(s.ctx, s.member); }},
        {"redemption", [](Shop& s) { return std::make_unique<RedemptionDialog>(s.ctx, s.member); }},
        {"return",
         [](Shop& s) { return std::make_unique<ReturnDialog>(s.ctx, s.member, s.consumption); }},
        {"transfer", [](Shop& s) { return std::make_unique<TransferDialog>(s.ctx, s.member); }},
        {"level-upgrade", withContext<LevelUpgradeDialog>()},
        {"upgrade-points",
         [](Shop& s) {
             return std::make_unique<UpgradePointsDialog>(s.ctx, QStringLiteral("金卡会员"),
                                                          QStringLiteral("5000"));
         }},
        {"sms-account",
         [](Shop& s) { return std::make_unique<SmsAccountDialog>(s.ctx, *s.ctx.devices().sms); }},
        {"sms-templates", withContext<SmsTemplatesDialog>()},
        {"member-new", withContext<MemberDialog>()},
        {"member-edit", [](Shop& s) { return std::make_unique<MemberDialog>(s.ctx, s.member); }},
        {"referrer", withContext<ReferrerPicker>()},
        {"photo-capture",
         [](Shop& s) { return std::make_unique<PhotoCaptureDialog>(s.ctx, s.member); }},
        {"photo-viewer",
         [](Shop& s) {
             // The fake camera's test pattern, saved into the counter's folder, gives the viewer a
             // real picture file.
             const QString path = s.counter.dir.filePath(QStringLiteral("face.bmp"));
             FakeCamera::testPattern().save(path);
             return std::make_unique<PhotoViewer>(s.ctx, path);
         }},
        {"import-members",
         [](Shop& s) { return std::make_unique<ImportWindow>(s.ctx, ImportKind::Members); }},
        {"advanced-search", withContext<AdvancedSearchDialog>()},
        {"loss-report",
         [](Shop& s) { return std::make_unique<LossReportDialog>(s.ctx, s.member); }},
        {"reminders", withContext<RemindersWindow>()},
        {"reminder",
         [](Shop& s) {
             return std::make_unique<ReminderDialog>(s.ctx, ReminderDialog::NewEvent{s.member});
         }},
        {"levels", withContext<LevelsWindow>()},
        {"level",
         [](Shop& s) {
             // findLevel's result is dereferenced, so the generated store must hold this level.
             return std::make_unique<LevelDialog>(
                 s.ctx, *findLevel(s.db, QStringLiteral("金卡会员")), LevelDialog::Purpose::Edit);
         }},
        {"goods", withContext<GoodsWindow>()},
        {"import-goods",
         [](Shop& s) { return std::make_unique<ImportWindow>(s.ctx, ImportKind::Goods); }},
        {"goods-item",
         [](Shop& s) { return std::make_unique<GoodsItemDialog>(s.ctx, QStringLiteral("饮料")); }},
        {"discounts",
         [](Shop& s) {
             return std::make_unique<DiscountsWindow>(s.ctx, QStringLiteral("SP00001"));
         }},
        {"discount",
         [](Shop& s) {
             // Every level name in the store, in listLevels order.
             QStringList levels;
             for (const Level& level : listLevels(s.db)) {
                 levels << level.name;
             }
             return std::make_unique<DiscountDialog>(s.ctx, levels);
         }},
        {"recharge-rules", withContext<RechargeRulesWindow>()},
        {"recharge-band",
         make<AddRechargeRuleDialog>(std::optional<RechargeBand>(RechargeBand{100, 500, 20}))},
        {"recharge-ratio",
         make<EditRechargeRuleDialog>(LevelRatio{QStringLiteral("金卡会员"), 10})},
        {"operators", withContext<OperatorsWindow>()},
        {"operator", withContext<OperatorDialog>()},
        {"shop-settings", withContext<ShopSettingsWindow>()},
        {"shop-settings-receipt", onPage(withContext<ShopSettingsWindow>(), "dcButton1")},
        {"card-settings", withContext<CardSettingsDialog>()},
        {"backup", withContext<BackupDialog>()},
        {"report-consumption", report<MemberConsumptionReport>()},
        {"report-consumption-lines", onPage(report<MemberConsumptionReport>(), "cmdTab1")},
        {"report-turnover", report<TurnoverReport>()},
        {"report-turnover-months", onPage(report<TurnoverReport>(), "dcButton2")},
        {"report-goods", report<GoodsStatisticsReport>()},
        {"report-balance", report<BalanceReport>()},
        {"report-ledger", report<LedgerReport>()},
        {"report-recharges", report<RechargeRecordsReport>()},
        {"report-redemptions", report<RedemptionRecordsReport>()},
        {"report-returns", report<ReturnRecordsReport>()},
        {"report-transfers", report<TransferRecordsReport>()},
        {"report-handovers", report<HandoverRecordsReport>()},
        {"report-operations", report<OperationLogReport>()},
        {"print-preview", make<QWidget>(), false,
         [](QWidget* parent) {
             ReportPage page{QStringLiteral("会员消费记录报表"),
                             {QStringLiteral("流水编号"), QStringLiteral("会员卡号"),
                              QStringLiteral("消费金额")},
                             {}};
             // Forty rows: the first reads 1800 with 20元, the last 1761 with 293元, since 20 + 39 ×
             // 7 = 293.
             for (int i = 0; i < 40; ++i) {
                 page.rows << QStringList{QString::number(1800 - i), QStringLiteral("452758893540"),
                                          QStringLiteral("%1元").arg(20 + i * 7)};
             }
             // The prompter lives only for this call, while the preview runs.
             test::TestPrompter prompter;
             QtReportPrinter(prompter).preview(parent, page);
         }},
    };
    return table;
}

// Reads as class name, object name, quoted text and size in pixels; cutTextsAreFound takes the
// second space-separated word as the object name.
QString describe(const QWidget* w, const QString& text) {
    return QStringLiteral("%1 %2 \"%3\" (%4x%5)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text)
        .arg(w->width())
        .arg(w->height());
}

// The room a label's text needs, as the label lays it out.
QSize labelTextSize(const QLabel* label) {
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        doc.setTextWidth(doc.idealWidth());
        return doc.size().toSize();
    }
    return label->fontMetrics().size(Qt::TextShowMnemonic | Qt::TextExpandTabs, text);
}

// Whether the label shows all of its text: it fits the label's contents less margin and indent,
// and was not shortened with an ellipsis to make it fit.
bool labelShowsAll(const QLabel* label) {
    // Any text with an ellipsis (U+2026) counts as cut, even when it fits.
    if (label->text().contains(QChar(0x2026))) {
        return false;
    }
    QRect room = label->contentsRect();
    // The margin comes off every side.
    room.adjust(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    // A negative indent on a framed label means half the width of 'x', as QLabel uses it; without
    // a frame it counts as none.
    if (indent < 0 && label->frameWidth() > 0) {
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    }
    const QSize need = labelTextSize(label);
    // The indent narrows only the width; the height is compared without it.
    return need.width() + qMax(indent, 0) <= room.width() && need.height() <= room.height();
}

// A push button's text (and icon) against the room its style leaves inside frame and padding.
bool pushButtonShowsAll(const QPushButton* button) {
    // The option is filled as the button would paint itself, since the default, flat and menu
    // features can change the contents rectangle a style returns.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (button->isDefault()) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    if (button->autoDefault()) {
        option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    if (button->isFlat()) {
        option.features |= QStyleOptionButton::Flat;
    }
    if (button->menu()) {
        option.features |= QStyleOptionButton::HasMenu;
    }
    const QRect room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    int width = text.width();
    if (!button->icon().isNull()) {
        // Room for the icon plus 4 pixels between icon and text.
        width += button->iconSize().width() + 4;
    }
    if (button->menu()) {
        // A menu button also needs room for its arrow.
        width += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    }
    // The margin the style keeps between text and frame (none where a skin's padding is it).
    width += button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    // Text 60 wide plus a margin of 6 needs 66, so a contents rectangle 64 wide counts as cut.
    return width <= room.width() && text.height() <= room.height();
}

// Every visible label and button under `window` whose text is cut, described.
QStringList cutTexts(const QWidget* window) {
    QStringList faults;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        // Word-wrapped labels are skipped, since they grow downwards instead of cutting; so are
        // empty ones. isVisibleTo is relative to the window, so controls on pages not shown are
        // left out.
        if (label->isVisibleTo(window) && !label->wordWrap() && !label->text().isEmpty() &&
            !labelShowsAll(label)) {
            faults << describe(label, label->text());
        }
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty()) {
            continue;
        }
        bool whole = true;
        // Buttons of any other kind count as whole.
        if (const auto* push = qobject_cast<const QPushButton*>(button)) {
            whole = pushButtonShowsAll(push);
        } else if (qobject_cast<const QToolButton*>(button) ||
                   qobject_cast<const QCheckBox*>(button) ||
                   qobject_cast<const QRadioButton*>(button)) {
            // Their size hints are exactly text, icon or indicator, and the style's margins.
            const QSize need = button->sizeHint();
            whole = need.width() <= button->width() && need.height() <= button->height();
        }
        if (!whole) {
            faults << describe(button, button->text());
        }
    }
    // A tool bar too narrow for its buttons hides the last ones behind its extension arrow.
    for (const QToolBar* bar : window->findChildren<QToolBar*>()) {
        // The object name Qt gives a tool bar's extension button.
        const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        if (bar->isVisibleTo(window) && more && more->isVisibleTo(window)) {
            faults << describe(bar, QStringLiteral("buttons hidden behind the extension arrow"));
        }
    }
    return faults;
}

// Shows the window as the program would on a 1024x768 screen: the console maximised.
void present(QWidget* w, bool maximised) {
    if (maximised) {
        w->showMaximized();
    } else {
        w->show();
    }
    // Waits until the window is exposed, then delivers posted events so layouts and resizes have
    // settled before anything is measured.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Opens the window (or the modal one it leads to) as the program would and hands it to `look`
// while it is up.
void examine(const Window& window, Shop& shop, const std::function<void(QWidget*)>& look) {
    std::unique_ptr<QWidget> w = window.make(shop);
    present(w.get(), window.maximised);
    // A window opened directly is looked at while shown and destroyed when examine returns.
    if (!window.openModal) {
        look(w.get());
        return;
    }
    bool opened = false;
    // Registered before the modal window opens, since opening it blocks; the callback runs inside
    // the modal loop, settles events, looks and closes the window so openModal can return.
    test::whenModal([&](QWidget* modal) {
        opened = true;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        look(modal);
        modal->close();
    });
    window.openModal(w.get());
    // Fails, naming the row, when no modal window appeared.
    QVERIFY2(opened, window.file);
}

// More than a handful of colours: a picture of a window, not an empty frame.
bool looksDrawn(const QImage& image) {
    QSet<QRgb> colours;
    // Every third pixel in each direction; nine distinct colours are enough.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 8) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

class WindowsFitTest : public QObject {
    Q_OBJECT

    // One shop for every window: opening them writes nothing, and making the year takes a while.
    std::unique_ptr<Shop> shop_;

private slots:
    void initTestCase() {
        // Installed before the Shop is built, so platform notes from that work are dropped too.
        testLog = qInstallMessageHandler(dropPlatformNotes);
        // Built once: its store is shared by every row of every test.
        shop_ = std::make_unique<Shop>();
    }

    void cleanupTestCase() { qInstallMessageHandler(testLog); }

    void screenIsTheSmallestTheShopUses() {
        // Confirms the screen description written in main took effect.
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
    }

    // The check itself: texts squeezed out of their controls are found, whole ones are not.
    void cutTextsAreFound_data() {
        QTest::addColumn<int>("skin");
        // -1 is the bare style with no skin; 0 is the first skin.
        QTest::newRow("no-skin") << -1;
        QTest::newRow("def.qss") << 0;
    }

    void cutTextsAreFound() {
        QFETCH(int, skin);
        // Cleared first so the sheet of an earlier row cannot stay on.
        qApp->setStyleSheet(QString());
        QVERIFY(applySkin(skin));
        const QString text = QStringLiteral("删除选中项(&D)");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // A width of 0 leaves the control its natural size.
        auto add = [&](QWidget* control, const char* name, int width) {
            control->setObjectName(name);
            if (width > 0) {
                control->setFixedWidth(width);
            }
            layout->addWidget(control);
        };
        add(new QLabel(text), "wholeLabel", 0);
        add(new QPushButton(text), "wholeButton", 0);
        add(new QCheckBox(text), "wholeCheck", 0);
        auto* wrapped = new QLabel(text + text + text);
        wrapped->setWordWrap(true);
        // Three copies at 60 pixels would be cut, but the label wraps, so it must not be listed.
        add(wrapped, "wrappedLabel", 60);
        add(new QLabel(text), "narrowLabel", 60);
        add(new QLabel(QStringLiteral("<b>%1</b>").arg(text)), "narrowRichLabel", 60);
        // Short enough to fit but ending in an ellipsis, so it counts as cut.
        add(new QLabel(QStringLiteral("删除选中…")), "elidedLabel", 0);
        add(new QPushButton(text), "narrowButton", 70);
        add(new QRadioButton(text), "narrowRadio", 50);
        // 400x400 gives the whole controls room to spare.
        window.resize(400, 400); // room to spare for the whole ones
        present(&window, false);

        QStringList cut;
        for (const QString& fault : cutTexts(&window)) {
            // The second word of each description is the object name.
            cut << fault.section(' ', 1, 1);
        }
        cut.sort();
        // Exactly the five squeezed controls; the whole ones and the wrapped label are absent.
        QCOMPARE(cut, QStringList({"elidedLabel", "narrowButton", "narrowLabel", "narrowRadio",
                                   "narrowRichLabel"}));
    }

    void everyWindowFitsAndShowsItsWholeTexts_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("skin");
        // The bare style, then every skin: they share the font size but not paddings and borders.
        for (int skin = -1; skin < kSkinCount; ++skin) {
            // One row per skin and window, named window/skin, such as "console/no-skin"; the
            // indices go to the test.
            for (int i = 0; i < int(windows().size()); ++i) {
                QTest::addRow("%s/%s", windows()[i].file,
                              skin < 0 ? "no-skin" : skinTable()[skin].file)
                    << i << skin;
            }
        }
    }

    void everyWindowFitsAndShowsItsWholeTexts() {
        QFETCH(int, window);
        QFETCH(int, skin);
        // Cleared before each row's skin is applied.
        qApp->setStyleSheet(QString());
        QVERIFY(applySkin(skin));
        QSize frame;
        QStringList cut;
        examine(windows()[window], *shop_, [&](QWidget* w) {
            frame = w->frameGeometry().size();
            cut = cutTexts(w);
        });
        // A valid size shows that look ran at all.
        QVERIFY(frame.isValid());
        // The frame, title bar and borders included, must fit inside 1024x768.
        QVERIFY2(frame.width() <= kScreen.width() && frame.height() <= kScreen.height(),
                 qPrintable(QStringLiteral("frame %1x%2").arg(frame.width()).arg(frame.height())));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    }

    // Pictures of every window under the default skin, into NORVEX_SCREENSHOT_DIR when it is
    // set (scripts/screenshots), else into a folder of the test's own.
    void everyWindowRendersToAPicture() {
        QTemporaryDir own;
        const QString folder = qEnvironmentVariableIsEmpty("NORVEX_SCREENSHOT_DIR")
                                   ? own.path()
                                   : qEnvironmentVariable("NORVEX_SCREENSHOT_DIR");
        QVERIFY(QDir().mkpath(folder));
        qApp->setStyleSheet(QString());
        QVERIFY(applySkin(0));
        // All pictures are written first, then all are read back.
        for (const Window& window : windows()) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(window.file) + ".png");
            bool saved = false;
            // Grabbed while the window is shown; save reports whether the file was written.
            examine(window, *shop_, [&](QWidget* w) { saved = w->grab().save(path); });
            QVERIFY2(saved, qPrintable(path));
        }
        for (const Window& window : windows()) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(window.file) + ".png");
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            // A picture with nine colours or more counts as drawn.
            QVERIFY2(looksDrawn(image), qPrintable(path));
        }
    }
};

// Its own main, not QTEST_MAIN, because the platform must be chosen before the QApplication is
// built.
int main(int argc, char* argv[]) {
    // The offscreen screen is set to the smallest one the shop uses.
    QTemporaryDir config;
    const QString configFile = config.filePath(QStringLiteral("screen.json"));
    {
        QFile file(configFile);
        // Without the screen description there is no 1024x768 screen, so the run stops with 1.
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        // One screen at the origin with 96 dpi and a device pixel ratio of 1, so a pixel in the
        // checks is a pixel on the screen.
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"shop\", \"x\": 0, \"y\": 0, "
                                  "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(kScreen.width())
                       .arg(kScreen.height())
                       .toUtf8());
    }
    // The offscreen platform reads its screens from that file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configFile));
    QApplication app(argc, argv);
    // Qt's own buttons speak Chinese, as in the program.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTranslator;
    // When no Chinese qtbase translation is found, the run goes on with Qt's untranslated texts.
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }
    WindowsFitTest test;
    // qExec gets the command line, so single rows can still be chosen by name.
    return QTest::qExec(&test, argc, argv);
}

#include "WindowsFitTest.moc"
