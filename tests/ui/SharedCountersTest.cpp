// Two copies of the program, each with its own data folder, set to one shared store: what one
// counter registers, recharges and sells, the other sees at once.

#include "Counter.h"
#include "TempStore.h"
#include "TestPrompter.h"

#include "core/Clock.h"
#include "core/members/MemberSearch.h"
#include "core/members/Registration.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/StoreLocation.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/Recharge.h"
#include "devices/printer/PrinterList.h"
#include "ui/AppContext.h"
#include "ui/catalogue/CardSettingsDialog.h"
#include "ui/catalogue/ShopSettingsWindow.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

namespace {

// One copy of the program on its own data folder, whose store.conf names the shared store.
struct SharedCounter : test::Counter {
    explicit SharedCounter(const QString& url) : Counter(OnSharedStore{url}) {}
    double balance(const QString& card) {
        return ctx.store().scalar("SELECT ye FROM mber WHERE id = ?", {card}).toDouble();
    }
};

} // namespace

class SharedCountersTest : public QObject {
    Q_OBJECT

private slots:
    // Each counter opened on a shared store shows visible notes, on both settings screens, saying
    // which settings belong to this counter alone.
    void settingsScreensSayWhichSettingsAreThisCountersOwn() {
        // Skips unless a shared store server is configured, so runs without one still pass.
        if (!test::sharedStoreTests()) {
            QSKIP("needs a shared store server (NORVEX_TEST_STORE_URL)");
        }
        SharedCounter a(test::freshSharedStoreUrl());
        FixedPrinterList printers{{"PDF"}};
        QWidget console;
        // As in the other settings tests, showBusy comes before each window is built; the shop
        // settings test shows that loading the screen clears the notice again.
        a.ctx.showBusy();
        ShopSettingsWindow shop(a.ctx, &console, &printers);
        const auto* basic = shop.findChild<QLabel*>("lblMachineBasic");
        const auto* receipt = shop.findChild<QLabel*>("lblMachineReceipt");
        QVERIFY(basic && receipt);
        QVERIFY(!basic->isHidden() && !receipt->isHidden());
        // The basic page's note must say that the cash drawer port belongs only to this counter.
        QVERIFY(basic->text().contains(QStringLiteral("钱箱端口只属于这台收银台")));
        QVERIFY(receipt->text().contains(QStringLiteral("打印机")));
        // The receipt page's note must mention the printer and say that receipt titles and footers
        // are shared by all counters.
        QVERIFY(receipt->text().contains(QStringLiteral("票据标题和脚注所有收银台共用")));

        a.ctx.showBusy();
        CardSettingsDialog card(a.ctx);
        const auto* reader = card.findChild<QLabel*>("lblMachineCard");
        QVERIFY(reader && !reader->isHidden());
        QCOMPARE(reader->text(), QStringLiteral("共享存储：读卡设置只属于这台收银台。"));
    }

    // Two counters on one freshly made shared store each see the other's registration, recharge
    // and sale with no refresh step between them.
    void eachCounterSeesTheOthersWork() {
        if (!test::sharedStoreTests()) {
            QSKIP("needs a shared store server (NORVEX_TEST_STORE_URL)");
        }
        // Both counters take the same URL, so they share one store while keeping separate data
        // folders.
        const QString url = test::freshSharedStoreUrl();
        SharedCounter a(url);
        SharedCounter b(url);
        QVERIFY(a.ctx.store().isShared());
        QVERIFY(b.ctx.store().isShared());
        // Neither made a store file of its own.
        QVERIFY(!QFile::exists(a.ctx.storePath()));
        QVERIFY(!QFile::exists(b.ctx.storePath()));
        // Before registration, B finds no match, so B's later hit can only come from A's write.
        QCOMPARE(b.ctx.memberSearch().search(QStringLiteral("共享")).size(), std::size_t(0));

        Member m;
        m.id = QStringLiteral("700000000001");
        m.name = QStringLiteral("共享会员");
        m.level = QString::fromUtf8(kDefaultLevelName);
        // The two empty strings are passed as the optional arguments, and the time comes from A's
        // clock.
        QVERIFY(registerMember(a.ctx.store(), a.ctx.session().actor(), m, QString(), QString(),
                               a.clock.now()));
        const auto found = b.ctx.memberSearch().search(QStringLiteral("共享"));
        QCOMPARE(found.size(), std::size_t(1));

        Recharge r;
        r.cardNumber = m.id;
        r.paid = Money::yuan(50);
        r.credit = Money::yuan(50);
        r.now = a.clock.now();
        // A posts a 50 yuan credit; B reads the balance straight from the shared store and must
        // see exactly 50.
        QVERIFY(postRecharge(a.ctx.store(), a.ctx.session().actor(), r));
        QCOMPARE(b.balance(m.id), 50.0);

        DirectSale sale;
        sale.cardNumber = m.id;
        sale.amount = Money::yuan(20);
        sale.now = b.clock.now();
        // B sells 20 against the card, and A must then read 50 - 20 = 30.
        QVERIFY(postDirectSale(b.ctx.store(), b.ctx.session().actor(), sale));
        QCOMPARE(a.balance(m.id), 30.0);
        // The sale must leave exactly one row in con for this member, and A, not B, reads it.
        QCOMPARE(
            a.ctx.store().scalar("SELECT count(*) FROM con WHERE MberID = ?", {m.id}).toLongLong(),
            1LL);
    }
};

QTEST_MAIN(SharedCountersTest)
#include "SharedCountersTest.moc"
