/*
 * Checks the member recharge flow. loadRechargeTerms and rechargeOffer propose a bonus from the
 * bands or from the member's level ratio. postRecharge refuses bad requests or writes the balance,
 * total and record. checkRecharge and writeRecharge are also run apart, to show that the write
 * checks the current row again. The fixture seeds a level with ratio 5 and one member with a
 * balance of 100. Snapshot captures everything a recharge may change, so each test can prove what
 * moved and what stayed put.
 */
#include "Rows.h"
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/catalogue/RechargeRules.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/transactions/Recharge.h"

#include <gtest/gtest.h>

using namespace norvex;
using norvex::test::yuan;

namespace {

const QString kCard = "100000000001";

// Everything a recharge may change.
struct Snapshot {
    qint64 records = 0;
    double balance = 0;
    double totalRecharged = 0;

    bool operator==(const Snapshot&) const = default;
};

// Lets gtest print a mismatched Snapshot with its column names.
std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "czjl " << s.records << " ye " << s.balance << " ljczje " << s.totalRecharged;
}

class RechargeTest : public ::testing::Test {
protected:
    test::TempStore store;
    Database& db = store.db();

    // The level goes straight into lv with a ratio of 5, and the member kCard starts at 100 with
    // nothing recharged.
    void SetUp() override {
        db.execute("INSERT INTO lv(name, czbl) VALUES ('金卡', 5)");
        addMember(kCard, "张三", "金卡", 100);
    }

    // lv is a QVariant so a member can be stored with a null level.
    void addMember(const QString& id, const QString& name, const QVariant& lv, double ye) {
        test::addMember(db, id, {{"name", name}, {"lv", lv}, {"ye", ye}, {"ljczje", 0}});
    }

    // Sets the mode to ByAmount and adds bands 100 to 199 with a bonus of 10 and 200 to 499 with a
    // bonus of 30, leaving amounts below 100 and above 499 outside every band.
    void useBands() {
        Settings(db).writeSetting("czyhfs", "0");
        db.execute("INSERT INTO czgz(shangxian, xiaxian, je) VALUES (100, 199, 10)");
        db.execute("INSERT INTO czgz(shangxian, xiaxian, je) VALUES (200, 499, 30)");
    }

    // For a card with no member row, balance and total stay 0, so a deleted member snapshots as
    // zeros.
    Snapshot snapshot(const QString& card = kCard) {
        Snapshot s;
        s.records = db.scalar("SELECT count(*) FROM czjl").toLongLong();
        Statement m = db.query("SELECT ye, ljczje FROM mber WHERE id = ?", {card});
        if (m.next()) {
            s.balance = m.real("ye");
            s.totalRecharged = m.real("ljczje");
        }
        return s;
    }

    // Builds a request with a fixed offer text, a remark containing a quote and a fixed time, so
    // the stored record can be compared as text.
    Recharge recharge(double paid, double credit, const QString& card = kCard) {
        Recharge r;
        r.cardNumber = card;
        r.paid = yuan(paid);
        r.credit = yuan(credit);
        r.offerText = "充值金额在200元和499元之间，赠送30元。";
        r.remark = "备'注";
        r.now = QDateTime(QDate(2026, 3, 14), QTime(10, 30, 5));
        return r;
    }
};

// 200 falls in the second band, giving bonus 30 and credit 230. 199 is the top of the first band,
// giving 209. 99 is below every band, so the credit equals the cash and the text says it is out of
// range.
TEST_F(RechargeTest, BandModeProposesTheBonusOfTheEnclosingBand) {
    useBands();
    const RechargeTerms terms = loadRechargeTerms(db, kCard);
    EXPECT_EQ(terms.mode, RechargeOfferMode::ByAmount);

    const RechargeOffer at200 = rechargeOffer(db, terms, yuan(200), 2);
    EXPECT_EQ(at200.bonus, yuan(30));
    EXPECT_EQ(at200.credit, yuan(230));
    EXPECT_EQ(at200.text, QStringLiteral("充值金额在200元和499元之间，赠送30元。"));

    const RechargeOffer at199 =
        rechargeOffer(db, terms, yuan(199), 2); // both ends belong to a band
    EXPECT_EQ(at199.credit, yuan(209));
    EXPECT_EQ(at199.text, QStringLiteral("充值金额在100元和199元之间，赠送10元。"));

    const RechargeOffer at99 = rechargeOffer(db, terms, yuan(99), 2);
    EXPECT_EQ(at99.bonus, yuan(0));
    EXPECT_EQ(at99.credit, yuan(99));
    EXPECT_EQ(at99.text, QStringLiteral("不在充值规则范围内。"));
}

// The bonus is cash times ratio percent, rounded to the decimals: 333 x 5% = 16.65, so the credit
// is 349.65; at 0 decimals the credit is 350. A member with no level gets ratio 0 and no bonus.
TEST_F(RechargeTest, RatioModeRoundsTheBonusAndNamesTheLevel) {
    Settings(db).writeSetting("czyhfs", "1");
    const RechargeTerms terms = loadRechargeTerms(db, kCard);
    EXPECT_EQ(terms.mode, RechargeOfferMode::ByRatio);
    EXPECT_EQ(terms.levelName, QStringLiteral("金卡"));
    EXPECT_EQ(terms.ratio, 5);

    const RechargeOffer offer = rechargeOffer(db, terms, yuan(333), 2);
    EXPECT_EQ(offer.bonus, yuan(16.65));
    EXPECT_EQ(offer.credit, yuan(349.65));
    EXPECT_EQ(offer.text, QStringLiteral("会员类型为[金卡]，充值赠送金额比例为5%。"));
    EXPECT_EQ(rechargeOffer(db, terms, yuan(333), 0).credit, yuan(350)); // 16.65 kept to 0 decimals

    // Without a level there is no bonus, and the text says so with an empty name.
    addMember("200000000002", "李四", QVariant(), 0);
    const RechargeTerms none = loadRechargeTerms(db, "200000000002");
    const RechargeOffer plain = rechargeOffer(db, none, yuan(333), 2);
    EXPECT_EQ(plain.credit, yuan(333));
    EXPECT_EQ(plain.text, QStringLiteral("会员类型为[]，充值赠送金额比例为0%。"));
}

// Cash of zero or less yields zero credit and an empty text, even where bands exist.
TEST_F(RechargeTest, CashNotAboveZeroProposesNothing) {
    useBands();
    const RechargeTerms terms = loadRechargeTerms(db, kCard);
    for (double paid : {0.0, -50.0}) {
        const RechargeOffer offer = rechargeOffer(db, terms, yuan(paid), 2);
        EXPECT_EQ(offer.credit, yuan(0)) << paid;
        EXPECT_TRUE(offer.text.isEmpty()) << paid;
    }
}

// The credit of 230 is added to the balance of 100, giving 330. The record keeps the cash and
// credit, the member's name and level at posting time, the actor as operator, the time as text,
// and the offer text and remark unchanged.
TEST_F(RechargeTest, PostingCreditsBalanceAndTotalAndKeepsTheRecord) {
    const RechargeOutcome o = postRecharge(db, test::actor(), recharge(200, 230));
    ASSERT_TRUE(o) << o.message().toStdString();
    EXPECT_EQ(o->balance, yuan(330));
    EXPECT_EQ(snapshot(), (Snapshot{1, 330, 230})); // the total grows by the credit, not the cash

    Statement row = db.query("SELECT * FROM czjl WHERE id = ?", {o->recordId});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.text("MberID"), kCard);
    EXPECT_DOUBLE_EQ(row.real("ssje"), 200);
    EXPECT_DOUBLE_EQ(row.real("czje"), 230);
    EXPECT_EQ(row.text("mbername"), QStringLiteral("张三"));
    EXPECT_EQ(row.text("mberlb"), QStringLiteral("金卡"));
    EXPECT_EQ(row.text("czy"), QStringLiteral("admin"));
    EXPECT_EQ(row.text("createtime"), QStringLiteral("2026-03-14 10:30:05"));
    EXPECT_EQ(row.text("yhsm"), QStringLiteral("充值金额在200元和499元之间，赠送30元。"));
    EXPECT_EQ(row.text("ps"), QStringLiteral("备'注"));
}

// A balance of 0.1 plus 0.2 must be stored as exactly 0.3. A credit of -0.3 then takes it to
// exactly zero, which is allowed because the balance does not go below zero.
TEST_F(RechargeTest, SumsWithoutNoiseAndCorrectionsDownToExactlyZero) {
    db.execute("UPDATE mber SET ye = 0.1 WHERE id = ?", {kCard});
    ASSERT_TRUE(postRecharge(db, test::actor(), recharge(0.2, 0.2)));
    EXPECT_EQ(db.scalar("SELECT ye FROM mber WHERE id = ?", {kCard}).toDouble(), 0.3);
    // A correction may take the whole balance, to the cent.
    const RechargeOutcome back = postRecharge(db, test::actor(), recharge(0, -0.3));
    ASSERT_TRUE(back) << back.message().toStdString();
    EXPECT_EQ(back->balance, Money());
    EXPECT_EQ(db.scalar("SELECT ye FROM mber WHERE id = ?", {kCard}).toDouble(), 0);
}

TEST_F(RechargeTest, RefusalsWriteNothing) {
    // The delivered walk-in member.
    ASSERT_TRUE(findMember(db, kWalkInCardNumber));
    struct Case {
        const char* name;
        Recharge r;
        RechargeRefusal refusal;
        const char* message;
    };
    // Each refusal carries its own message. 0.1 + 0.2 - 0.3 is a tiny nonzero double but still
    // counts as zero credit, and -100.01 against a balance of 100 would go below zero. Both the
    // member and the walk-in row are checked for being left unchanged.
    const Case cases[] = {
        {"walk-in", recharge(100, 100, kWalkInCardNumber), RechargeRefusal::WalkIn,
         "无卡用户不允许充值！"},
        {"zero credit", recharge(100, 0), RechargeRefusal::ZeroCredit, "充值金额不能为0！"},
        {"noise zero", recharge(100, 0.1 + 0.2 - 0.3), RechargeRefusal::ZeroCredit,
         "充值金额不能为0！"},
        {"unknown card", recharge(100, 100, "999"), RechargeRefusal::MemberNotFound,
         "您查找的会员不存在！"},
        {"below zero", recharge(0, -100.01), RechargeRefusal::BalanceBelowZero,
         "充值后卡内余额不能小于0元！"},
    };
    for (const Case& c : cases) {
        const Snapshot before = snapshot();
        const Snapshot walkInBefore = snapshot(kWalkInCardNumber);
        const RechargeOutcome o = postRecharge(db, test::actor(), c.r);
        EXPECT_FALSE(o) << c.name;
        EXPECT_EQ(o.refusal(), c.refusal) << c.name;
        EXPECT_EQ(o.message(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
        EXPECT_EQ(snapshot(kWalkInCardNumber), walkInBefore) << c.name;
    }
}

// writeRecharge rechecks against the current row. The correction of -80 passed at a balance of
// 100, but at 40 it would leave -40, so it is refused and nothing is written. A member deleted
// after the check is refused as not found, with no record written.
TEST_F(RechargeTest, TheWriteRefusesWhatChangedSinceTheCheck) {
    // Checked against a balance of 100, then another counter spent 60 of it.
    const Recharge correction = recharge(0, -80);
    ASSERT_EQ(checkRecharge(db, test::actor(), correction).refusal(), RechargeRefusal::None);
    db.execute("UPDATE mber SET ye = 40 WHERE id = ?", {kCard});
    const RechargeOutcome below = writeRecharge(db, test::actor(), correction);
    EXPECT_EQ(below.refusal(), RechargeRefusal::BalanceBelowZero);
    EXPECT_EQ(snapshot(), (Snapshot{0, 40, 0}));

    // Checked, then the member was deleted: no record for a card that is not there.
    const Recharge credit = recharge(50, 50);
    ASSERT_EQ(checkRecharge(db, test::actor(), credit).refusal(), RechargeRefusal::None);
    db.execute("DELETE FROM mber WHERE id = ?", {kCard});
    const RechargeOutcome gone = writeRecharge(db, test::actor(), credit);
    EXPECT_EQ(gone.refusal(), RechargeRefusal::MemberNotFound);
    EXPECT_EQ(gone.message(), QStringLiteral("您查找的会员不存在！"));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM czjl").toLongLong(), 0);
}

// The trigger fails the record insert after the balance update, so postRecharge throws. The
// balance, the total and the record count must all roll back with no transaction left open. The
// same posting then succeeds once the trigger is gone.
TEST_F(RechargeTest, AFailureInTheMiddleLeavesNothing) {
    // The record fails after the balance has been raised.
    test::failWrites(db, "fail_record", "BEFORE INSERT ON czjl");
    const Snapshot before = snapshot();
    EXPECT_THROW(postRecharge(db, test::actor(), recharge(200, 230)), StoreError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(db.inTransaction());

    test::stopFailing(db, "fail_record");
    EXPECT_TRUE(postRecharge(db, test::actor(), recharge(200, 230)));
}

} // namespace
