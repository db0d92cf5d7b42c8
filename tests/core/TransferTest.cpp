/*
 * These tests cover moving money between two member cards. postTransfer takes a Transfer request,
 * lowers the payer's ye, raises the receiver's and writes one zzjl record, or refuses with a
 * TransferRefusal and a message. The fixture adds a payer and a receiver before each test, and
 * snapshot captures the zzjl count and both balances, so a refusal or a failure can be shown to
 * change none of them. checkTransfer and writeTransfer are also called separately, to show that
 * the write re-checks what changed after the check. findTransferReceiver resolves the typed
 * receiver by card or by exact name.
 */
#include "Rows.h"
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/transactions/Transfer.h"

#include <gtest/gtest.h>

using namespace norvex;
using norvex::test::yuan;

namespace {

const QString kPayer = "100000000001";
const QString kReceiver = "200000000002";
// Every request carries kNow as its time, so the record's createtime and the expiry cases can be
// predicted.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 30, 0));

// Everything a transfer may change.
struct Snapshot {
    qint64 records = 0;
    double payer = 0;
    double receiver = 0;

    // The defaulted == compares all three fields, and operator<< lets gtest print both snapshots
    // when they differ.
    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "zzjl " << s.records << " payer " << s.payer << " receiver " << s.receiver;
}

class TransferTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();

    // Payer 50, receiver 10, on different levels, so the record's level columns can be told apart.
    void SetUp() override {
        addMember(kPayer, "张三", "金卡", 50);
        addMember(kReceiver, "李四", "银卡", 10);
    }

    void addMember(const QString& id, const QString& name, const QString& lv, double ye,
                   int st = 0) {
        test::addMember(db, id, {{"name", name}, {"lv", lv}, {"ye", ye}, {"st", st}});
    }

    double balance(const QString& id) {
        return db.scalar("SELECT ye FROM mber WHERE id = ?", {id}).toDouble();
    }

    Snapshot snapshot() {
        return {db.scalar("SELECT count(*) FROM zzjl").toLongLong(), balance(kPayer),
                balance(kReceiver)};
    }

    // The remark holds a quote, so the record must store it as given; the amount goes through yuan
    // like the outcome's balances.
    Transfer transfer(double amount, const QString& receiver = kReceiver,
                      const QString& payer = kPayer) {
        Transfer t;
        t.payerCard = payer;
        t.receiverCard = receiver;
        t.amount = yuan(amount);
        t.remark = "还'款";
        t.now = kNow;
        return t;
    }
};

TEST_F(TransferTest, TheWholeBalanceMovesAndIsRecorded) {
    const TransferOutcome o = postTransfer(db, test::actor(), transfer(50));
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_EQ(o->payerBalance, yuan(0));
    EXPECT_EQ(o->receiverBalance, yuan(60));
    EXPECT_EQ(snapshot(), (Snapshot{1, 0, 60}));

    Statement row = db.query("SELECT * FROM zzjl");
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text("zcid"), kPayer);
    EXPECT_EQ(row.text("zcname"), QStringLiteral("张三"));
    EXPECT_EQ(row.text("zclv"), QStringLiteral("金卡"));
    EXPECT_EQ(row.text("zrid"), kReceiver);
    EXPECT_EQ(row.text("zrname"), QStringLiteral("李四"));
    EXPECT_EQ(row.text("zrlv"), QStringLiteral("银卡"));
    EXPECT_DOUBLE_EQ(row.real("je"), 50);
    EXPECT_EQ(row.text("czy"), QStringLiteral("admin"));
    // The recorded time is kNow written to the second.
    EXPECT_EQ(row.text("createtime"), QStringLiteral("2026-03-14 10:30:00"));
    EXPECT_EQ(row.text("ps"), QStringLiteral("还'款"));
}

TEST_F(TransferTest, SumsWithoutNoisePayAnEqualBalance) {
    db.execute("UPDATE mber SET ye = 0.3 WHERE id = ?", {kPayer});
    // In double, 0.1 + 0.2 is not exactly 0.3. After yuan it must still pay off a balance of 0.3
    // exactly, leaving 0 and 10.3.
    const TransferOutcome o = postTransfer(db, test::actor(), transfer(0.1 + 0.2));
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_EQ(balance(kPayer), 0);
    EXPECT_EQ(balance(kReceiver), 10.3);
}

TEST_F(TransferTest, RefusalsWriteNothing) {
    // The delivered walk-in member, given money that must stay where it is.
    db.execute("UPDATE mber SET ye = 100 WHERE id = ?", {kWalkInCardNumber});
    addMember("300000000003", "停用", "", 0, 1);
    addMember("400000000004", "过期", "", 0);
    // Turning the expiry on with booljzrq = 1 and setting jzrq to the day before kNow makes this
    // receiver expired.
    db.execute("UPDATE mber SET booljzrq = 1, jzrq = ? WHERE id = '400000000004'",
               {QDateTime(QDate(2026, 3, 13), QTime(0, 0))});
    struct Case {
        const char* name;
        Transfer t;
        TransferRefusal refusal;
        const char* message;
    };
    // A payer that does not exist is refused as BalanceShort, the same as a payer with too little
    // money.
    const Case cases[] = {
        {"zero", transfer(0), TransferRefusal::AmountNotPositive, "转账金额必须大于0元！"},
        {"negative", transfer(-5), TransferRefusal::AmountNotPositive, "转账金额必须大于0元！"},
        {"no receiver", transfer(5, ""), TransferRefusal::NoReceiver, "没有指定转入账号！"},
        {"same card", transfer(5, kPayer), TransferRefusal::SameCard,
         "转入账号和转出账号不能相同！"},
        {"walk-in receiver", transfer(5, kWalkInCardNumber), TransferRefusal::WalkIn,
         "转出卡号和转入卡号均不能为无卡用户！"},
        {"walk-in payer", transfer(5, kReceiver, kWalkInCardNumber), TransferRefusal::WalkIn,
         "转出卡号和转入卡号均不能为无卡用户！"},
        {"disabled receiver", transfer(5, "300000000003"), TransferRefusal::ReceiverUnusable,
         "转入会员账号处于不可用状态，不能进行转账！"},
        {"expired yesterday", transfer(5, "400000000004"), TransferRefusal::ReceiverUnusable,
         "转入会员账号处于不可用状态，不能进行转账！"},
        {"receiver gone", transfer(5, "999"), TransferRefusal::ReceiverNotFound,
         "没有找到指定会员！"},
        {"balance short", transfer(50.01), TransferRefusal::BalanceShort, "转出会员余额不足！"},
        {"payer gone", transfer(5, kReceiver, "888"), TransferRefusal::BalanceShort,
         "转出会员余额不足！"},
    };
    // Each case takes its own before-state, so a write made by one case fails that case and not a
    // later one. The walk-in balance of 100 must stay as it is in every case.
    for (const Case& c : cases) {
        const Snapshot before = snapshot();
        const double walkIn = balance(kWalkInCardNumber);
        const TransferOutcome o = postTransfer(db, test::actor(), c.t);
        EXPECT_FALSE(o) << c.name;
        EXPECT_EQ(o.refusal(), c.refusal) << c.name;
        EXPECT_EQ(o.message(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_EQ(balance(kWalkInCardNumber), walkIn) << c.name;
    }
}

// With booljzrq 0, a jzrq in the past is ignored; with it set, a jzrq after kNow still allows the
// transfer. Two transfers of 5 take the balances from 50 and 10 to 40 and 20, with two records.
TEST_F(TransferTest, ExpiryCountsOnlyWhenTheCardHasOne) {
    db.execute("UPDATE mber SET booljzrq = 0, jzrq = ? WHERE id = ?",
               {QDateTime(QDate(2026, 3, 13), QTime(0, 0)), kReceiver});
    ASSERT_TRUE(postTransfer(db, test::actor(), transfer(5)));
    db.execute("UPDATE mber SET booljzrq = 1, jzrq = ? WHERE id = ?",
               {QDateTime(QDate(2026, 3, 15), QTime(0, 0)), kReceiver});
    ASSERT_TRUE(postTransfer(db, test::actor(), transfer(5))); // expires tomorrow: still usable
    EXPECT_EQ(snapshot(), (Snapshot{2, 40, 20}));
}

// The check passes, then the payer's balance drops to 30 before the write, so the write must
// refuse 40 on its own reading. Later the receiver is deleted between check and write; the write
// refuses it as not found, the payer keeps 30 and no record exists.
TEST_F(TransferTest, TheWriteRefusesWhatChangedSinceTheCheck) {
    const Transfer t = transfer(40);
    ASSERT_EQ(checkTransfer(db, test::actor(), t).refusal(), TransferRefusal::None);
    db.execute("UPDATE mber SET ye = 30 WHERE id = ?", {kPayer}); // spent at another counter
    EXPECT_EQ(writeTransfer(db, test::actor(), t).refusal(), TransferRefusal::BalanceShort);
    EXPECT_EQ(snapshot(), (Snapshot{0, 30, 10}));

    const Transfer small = transfer(20);
    ASSERT_EQ(checkTransfer(db, test::actor(), small).refusal(), TransferRefusal::None);
    db.execute("DELETE FROM mber WHERE id = ?", {kReceiver});
    EXPECT_EQ(writeTransfer(db, test::actor(), small).refusal(), TransferRefusal::ReceiverNotFound);
    EXPECT_EQ(balance(kPayer), 30); // the money did not vanish
    EXPECT_EQ(db.scalar("SELECT count(*) FROM zzjl").toLongLong(), 0);
}

TEST_F(TransferTest, AFailureInTheMiddleLeavesNothing) {
    // The record fails after both balances have changed.
    test::failWrites(db, "fail_record", "BEFORE INSERT ON zzjl");
    // The trigger clause given to failWrites makes inserts into zzjl fail. The throw must roll
    // back both balance updates and leave no transaction open.
    const Snapshot before = snapshot();
    EXPECT_THROW(postTransfer(db, test::actor(), transfer(20)), StoreError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db.inTransaction());

    // Once stopFailing removes it, the same transfer goes through, so the failed attempt left
    // nothing behind that blocks a later posting.
    test::stopFailing(db, "fail_record");
    EXPECT_TRUE(postTransfer(db, test::actor(), transfer(20)));
}

// Lookup by exact card number or exact name. Of two members with the same name, the one added
// first is found. A partial name, empty text and a quoted OR clause find nobody, yet a member
// whose name is empty is still found by card number.
TEST_F(TransferTest, TheReceiverIsFoundByCardOrExactNameFirstInStoreOrder) {
    addMember("500000000005", "同名", "", 0);
    addMember("600000000006", "同名", "", 0);
    addMember("700000000007", "", "", 0);
    struct Case {
        QString typed;
        QString found; // empty: nobody
    };
    const Case cases[] = {
        {kReceiver, kReceiver},
        {"李四", kReceiver},
        {"同名", "500000000005"},
        {"同", ""},
        {"", ""},
        {"' OR 1=1 --", ""},
        {"700000000007", "700000000007"},
    };
    for (const Case& c : cases) {
        const std::optional<Member> m = findTransferReceiver(db, c.typed);
        EXPECT_EQ(m ? m->id : QString(), c.found) << c.typed.toStdString();
    }
}

} // namespace
