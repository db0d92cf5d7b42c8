/*
 * Tests the member list and the member actions beside it against a temporary store. Covered here
 * are paging, literal matching of typed text, the exact level filter, the texts of each list line,
 * deletion, disabling and re-enabling, refusal of money actions, and agreement between the indexed
 * search and the plain scan. Each test seeds its own TempStore through test::addMember and builds
 * a MemberQuery with simpleMemberSearch or disabledMembers. It then reads the query back page by
 * page with memberListPages and memberListPage. The helpers below reduce pages to their first
 * column, so most checks compare card numbers in list order.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/members/MemberList.h"
#include "core/members/MemberSearch.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Seeds a member with only name, st and lv set. st defaults to 0, the value reenableMember
// restores. The tests show that members at st 1 or 2 are left out of a plain search.
void addMember(Database& db, const QString& id, const QString& name, int st = 0,
               const QString& lv = QStringLiteral("普通会员")) {
    test::addMember(db, id, {{"name", name}, {"st", st}, {"lv", lv}});
}

// Takes cell 0 of each row, the card number, in row order. QStringList::value gives an empty
// string for a row with no cells instead of failing.
QStringList idsOf(const ReportTable& t) {
    QStringList ids;
    for (const QStringList& row : t.rows) {
        ids << row.value(0);
    }
    return ids;
}

// Every line of every page of the query.
QStringList allIds(Database& db, const MemberQuery& q) {
    QStringList ids;
    // Pages are numbered from 1. The page count is asked again on each pass, so it is read fresh
    // rather than fixed before the first page.
    for (int page = 1; page <= memberListPages(db, q); ++page) {
        ids << idsOf(memberListPage(db, q, page));
    }
    return ids;
}

// Binds id as the only parameter, so the SQL must hold exactly one placeholder. The count comes
// back as a number.
qint64 count(Database& db, const char* sql, const QString& id) {
    return db.scalar(sql, {id}).toLongLong();
}

} // namespace

// Forty of the 41 members contain VIP. At 32 lines a page that gives 2 pages, 32 lines then 8.
// Page 0 and page 3 fall outside 1..2 and come back empty.
TEST(MemberListTest, PagesThirtyTwoLinesOfAtMostTenPages) {
    test::TempStore store;
    Database& db = store.db();
    // Padding to three digits gives VIP001 to VIP040, so insertion order and text order agree and
    // the first and last cells can be named.
    for (int i = 1; i <= 40; ++i) {
        addMember(db, QStringLiteral("VIP%1").arg(i, 3, 10, QLatin1Char('0')),
                  QStringLiteral("会员%1").arg(i));
    }
    // X001 does not contain VIP, so it proves the list is filtered rather than showing the whole
    // store.
    addMember(db, "X001", QStringLiteral("别人"));
    const MemberQuery q = simpleMemberSearch("VIP", QString());
    EXPECT_EQ(memberListPages(db, q), 2);
    const ReportTable first = memberListPage(db, q, 1);
    EXPECT_EQ(first.headers, memberListHeaders());
    ASSERT_EQ(first.rowCount(), 32);
    EXPECT_EQ(first.cell(0, 0), "VIP001");
    EXPECT_EQ(first.cell(31, 0), "VIP032");
    const ReportTable second = memberListPage(db, q, 2);
    ASSERT_EQ(second.rowCount(), 8);
    EXPECT_EQ(second.cell(7, 0), "VIP040");
    EXPECT_TRUE(memberListPage(db, q, 3).isEmpty());
    EXPECT_TRUE(memberListPage(db, q, 0).isEmpty());

    const MemberQuery none = simpleMemberSearch(QStringLiteral("没有这个人"), QString());
    EXPECT_EQ(memberListPages(db, none), 0);
    EXPECT_TRUE(memberListPage(db, none, 1).isEmpty());

    // 400 matches: the list stops at 320 rows, ten full pages.
    Transaction tx(db);
    for (int i = 41; i <= 400; ++i) {
        addMember(db, QStringLiteral("VIP%1").arg(i, 3, 10, QLatin1Char('0')), QString());
    }
    tx.commit();
    // 400 matches would need 13 pages at 32 a page (12.5 rounded up). The list stops at 320 rows,
    // so the count is 10, page 10 ends at VIP320, and page 11 is empty.
    EXPECT_EQ(memberListPages(db, q), 10);
    EXPECT_EQ(memberListPage(db, q, 10).rowCount(), 32);
    EXPECT_EQ(memberListPage(db, q, 10).cell(31, 0), "VIP320");
    EXPECT_TRUE(memberListPage(db, q, 11).isEmpty());
}

// Wildcard characters, the backslash and the quote must all match only themselves, and ASCII
// letters match without regard to case. Three members share the name in the 丙 case, but only A_2
// is listed, because LOST1 (st 1) and OFF1 (st 2) are kept out of every plain search. The empty
// text lists every usable member, starting with the walk-in card.
TEST(MemberListTest, SimpleSearchTakesTheTypedTextLiterally) {
    test::TempStore store;
    Database& db = store.db();
    const QString walkIn = QString::fromLatin1(kWalkInCardNumber);
    addMember(db, "A%1", QStringLiteral("甲"));
    addMember(db, "AB1", QStringLiteral("乙"));
    addMember(db, "A_2", QStringLiteral("丙"));
    // The percent sign sits in the name here, so the % case finds AX2 through its name and A%1
    // through its card number.
    addMember(db, "AX2", QStringLiteral("五折%"));
    addMember(db, "A\\B", "O'Neil");
    addMember(db, "LOST1", QStringLiteral("丙"), 1);
    addMember(db, "OFF1", QStringLiteral("丙"), 2);
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {"%", {"A%1", "AX2"}},
        {"_", {"A_2"}},
        {"A_", {"A_2"}},
        {"\\", {"A\\B"}},
        {"'", {"A\\B"}},
        {"a%", {"A%1"}}, // letters without regard to case, as typed card numbers vary
        {QStringLiteral("丙"), {"A_2"}},
        {"", {walkIn, "A%1", "AB1", "A_2", "AX2", "A\\B"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(allIds(db, simpleMemberSearch(c.text, QString())), c.expected)
            << c.text.toStdString();
    }
    // disabledMembers lists st 2 only, so LOST1 at st 1 is absent.
    EXPECT_EQ(allIds(db, disabledMembers()), QStringList{"OFF1"});
}

// The level is compared as a whole text, quote included. 金'卡 does not take in 金'卡会员, and the
// prefix 金 matches nothing. G3 has G1's level but is left out by its st of 2.
TEST(MemberListTest, LevelFilterIsExact) {
    test::TempStore store;
    Database& db = store.db();
    addMember(db, "G1", QStringLiteral("甲"), 0, QStringLiteral("金'卡"));
    addMember(db, "G2", QStringLiteral("乙"), 0, QStringLiteral("金'卡会员"));
    addMember(db, "G3", QStringLiteral("丙"), 2, QStringLiteral("金'卡"));
    EXPECT_EQ(allIds(db, simpleMemberSearch("G", QStringLiteral("金'卡"))), QStringList{"G1"});
    EXPECT_EQ(allIds(db, simpleMemberSearch("G", QStringLiteral("金'卡会员"))), QStringList{"G2"});
    EXPECT_TRUE(allIds(db, simpleMemberSearch("G", QStringLiteral("金"))).isEmpty());
}

// A line holds card number, name, sex text, level, then the values of ljxfje, ljxfcs, ye, jf,
// ljczje, tel and ps, in that order, as the expected row for M1 shows.
TEST(MemberListTest, LineTextsOfAMember) {
    test::TempStore store;
    Database& db = store.db();
    test::addMember(db, QStringLiteral("M1"),
                    {{"name", QStringLiteral("张三")},
                     {"sex", 1},
                     {"lv", QStringLiteral("金卡")},
                     {"ye", 0.1 + 0.2},
                     {"jf", 12},
                     {"ljxfje", 3.5},
                     {"ljxfcs", 2},
                     {"ljczje", 100},
                     {"tel", QStringLiteral("138")},
                     {"ps", QStringLiteral("VIP")},
                     {"st", 0}});
    // M2 and M3 are inserted by hand to leave columns unset. In M2's expected row, the NULL jf
    // shows empty, and the unset ljxfje, ljxfcs, ye and ljczje show 0. The unset name, level, tel
    // and ps show empty.
    db.execute("INSERT INTO mber(id, sex, jf, st) VALUES ('M2', 2, NULL, 0)");
    db.execute("INSERT INTO mber(id, sex, st) VALUES ('M3', 7, 0)");
    const ReportTable t = memberListPage(db, simpleMemberSearch("M", QString()), 1);
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.rows[0],
              (QStringList{"M1", QStringLiteral("张三"), QStringLiteral("男"),
                           QStringLiteral("金卡"), "3.5", "2", "0.3", "12", "100", "138", "VIP"}));
    EXPECT_EQ(t.rows[1],
              (QStringList{"M2", "", QStringLiteral("女"), "", "0", "0", "0", "", "0", "", ""}));
    // Sex 1 and 2 give their own texts. Any other value, here 7, gives this third text.
    EXPECT_EQ(t.cell(2, 2), QStringLiteral("未知"));
}

// Both members get the same records, so each check can prove D'1 lost its rows while KEEP kept its
// own. The quote in D'1 makes every statement of the deletion carry the id as a bound value.
TEST(MemberListTest, DeletionRemovesTheMembersRecordsAndKeepsEventsAndTransfers) {
    test::TempStore store;
    Database& db = store.db();
    for (const QString id : {"D'1", "KEEP"}) {
        addMember(db, id, QStringLiteral("某人"));
        // Two con rows, each with two xiangxi lines, so one member owns 4 of the 8 xiangxi lines
        // counted below.
        for (int i = 0; i < 2; ++i) {
            db.execute("INSERT INTO con(MberID, czkfk) VALUES (?, 5)", {id});
            const qint64 con = db.lastInsertId();
            db.execute("INSERT INTO xiangxi(conid, spid, je) VALUES (?, 'S1', 5)", {con});
            db.execute("INSERT INTO xiangxi(conid, spid, je) VALUES (?, 'S2', 1)", {con});
            db.execute("INSERT INTO thjl(conid, MberID, je) VALUES (?, ?, 1)", {con, id});
        }
        db.execute("INSERT INTO dhjl(MberID, jf) VALUES (?, 10)", {id});
        db.execute("INSERT INTO czjl(MberID, czje) VALUES (?, 50)", {id});
        db.execute("INSERT INTO sjtx(MberID, lx) VALUES (?, '生日')", {id});
        db.execute("INSERT INTO zzjl(zcid, zrid, je) VALUES (?, 'OTHER', 3)", {id});
    }
    const char* const perMember[] = {
        "SELECT count(*) FROM mber WHERE id = ?",
        "SELECT count(*) FROM con WHERE MberID = ?",
        "SELECT count(*) FROM xiangxi WHERE conid IN (SELECT id FROM con WHERE MberID = ?)",
        "SELECT count(*) FROM dhjl WHERE MberID = ?",
        "SELECT count(*) FROM thjl WHERE MberID = ?",
        "SELECT count(*) FROM czjl WHERE MberID = ?",
    };
    // Taken before the deletion: 8 here, so 4 are expected to remain.
    const qint64 detailLines = db.scalar("SELECT count(*) FROM xiangxi").toLongLong();

    const MemberDeletion done =
        deleteMember(db, test::actor(), "D'1", QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    EXPECT_TRUE(done.deleted);
    for (const char* sql : perMember) {
        EXPECT_EQ(count(db, sql, "D'1"), 0) << sql;
        EXPECT_GT(count(db, sql, "KEEP"), 0) << sql;
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM xiangxi").toLongLong(), detailLines - 4);
    // sjtx and zzjl rows of the deleted member are expected to stay; zzjl is matched through zcid,
    // not MberID.
    EXPECT_EQ(count(db, "SELECT count(*) FROM sjtx WHERE MberID = ?", "D'1"), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM zzjl WHERE zcid = ?", "D'1"), 1);

    const QString walkIn = QString::fromLatin1(kWalkInCardNumber);
    // A czjl row is added first, so the refusal is shown to come before any row is removed: both
    // the member and this row are still there afterwards.
    db.execute("INSERT INTO czjl(MberID, czje) VALUES (?, 1)", {walkIn});
    const MemberDeletion refused =
        deleteMember(db, test::actor(), walkIn, QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    EXPECT_FALSE(refused.deleted);
    EXPECT_EQ(refused.refusal, QStringLiteral("无卡用户不允许被删除！"));
    EXPECT_EQ(count(db, "SELECT count(*) FROM mber WHERE id = ?", walkIn), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM czjl WHERE MberID = ?", walkIn), 1);
}

// disableMember moves only an st 0 member to 2. One already at 1 or 2 gets AlreadyUnusable with
// its st untouched, and an unknown id gets NotFound. reenableMember sets both back to 0, after
// which a plain search lists them in store order.
TEST(MemberListTest, DisableOnlyUsableMembersAndReenableAny) {
    test::TempStore store;
    Database& db = store.db();
    addMember(db, "U1", QStringLiteral("甲"));
    addMember(db, "L1", QStringLiteral("乙"), 1);
    const auto state = [&db](const QString& id) {
        return db.scalar("SELECT st FROM mber WHERE id = ?", {id}).toInt();
    };
    EXPECT_EQ(disableMember(db, test::actor(), "U1"), DisableOutcome::Disabled);
    EXPECT_EQ(state("U1"), 2);
    EXPECT_EQ(disableMember(db, test::actor(), "U1"), DisableOutcome::AlreadyUnusable);
    EXPECT_EQ(disableMember(db, test::actor(), "L1"), DisableOutcome::AlreadyUnusable);
    EXPECT_EQ(state("L1"), 1); // a lost card stays lost
    EXPECT_EQ(disableMember(db, test::actor(), "NOBODY"), DisableOutcome::NotFound);

    reenableMember(db, "U1");
    reenableMember(db, "L1");
    EXPECT_EQ(state("U1"), 0);
    EXPECT_EQ(state("L1"), 0);
    EXPECT_EQ(allIds(db, simpleMemberSearch("1", QString())), (QStringList{"U1", "L1"}));
}

// A member is refused with the action's own text when its st is not 0, or when booljzrq is 1 and
// jzrq is a day before now. A jzrq a day after now passes. An id with no member gets an empty
// refusal.
TEST(MemberListTest, RechargeAndTransferRefuseUnusableOrExpiredMembers) {
    test::TempStore store;
    Database& db = store.db();
    const QDateTime now(QDate(2026, 5, 20), QTime(9, 0));
    addMember(db, "OK", QStringLiteral("甲"));
    addMember(db, "OFF", QStringLiteral("乙"), 2);
    test::addMember(db, QStringLiteral("OLD"),
                    {{"st", 0}, {"booljzrq", 1}, {"jzrq", now.addDays(-1)}});
    test::addMember(db, QStringLiteral("LATER"),
                    {{"st", 0}, {"booljzrq", 1}, {"jzrq", now.addDays(1)}});
    const QString recharge = QStringLiteral("当前会员的状态处于不可用状态，不能进行充值！");
    const QString transfer = QStringLiteral("当前会员的状态处于不可用状态，不能进行转账！");
    const struct {
        QString id;
        QString rechargeRefusal;
        QString transferRefusal;
    } cases[] = {
        {"OK", "", ""},
        {"LATER", "", ""},
        {"OFF", recharge, transfer},
        {"OLD", recharge, transfer},
        {"GONE", "", ""}, // deleted meanwhile: the screen opened next says so
    };
    for (const auto& c : cases) {
        EXPECT_EQ(moneyActionRefusal(db, c.id, MemberMoneyAction::Recharge, now), c.rechargeRefusal)
            << c.id.toStdString();
        EXPECT_EQ(moneyActionRefusal(db, c.id, MemberMoneyAction::Transfer, now), c.transferRefusal)
            << c.id.toStdString();
    }
}

// For every text and level pair, the query built on the index must list the same ids in the same
// order as the plain scan. The pairs cover case, _ and % as characters, a phone holding another
// card number, the level filter and the empty text.
TEST(MemberListTest, TheIndexedSearchListsWhatTheScanLists) {
    test::TempStore store;
    Database& db = store.db();
    {
        Transaction tx(db);
        // 1,000 members, every third disabled, every fifth of another level, a few phones.
        for (int i = 1; i <= 1000; ++i) {
            addMember(db, QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')),
                      i % 7 == 0 ? QStringLiteral("王%1_x").arg(i) : QStringLiteral("Li%1").arg(i),
                      i % 3 == 0 ? 2 : 0, i % 5 == 0 ? QStringLiteral("金卡") : "普通会员");
        }
        db.execute("UPDATE mber SET tel = 'C00002' WHERE id = 'C00999'");
        tx.commit();
    }
    MemberSearchIndex index(db);
    struct Case {
        const char* text;
        const char* level;
    } cases[] = {
        {"C0", ""}, {"c0", ""},      {"C00002", ""},  {"王", ""}, {"王", "金卡"}, {"_x", ""},
        {"%", ""},  {"li9", "金卡"}, {"nothing", ""}, {"", ""},   {"", "金卡"},   {"00", "金卡"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" / ") + c.level);
        const MemberQuery scanned = simpleMemberSearch(c.text, c.level);
        // This overload takes the database and the index and returns a MemberQuery listed by the
        // same paging calls as the scan.
        const MemberQuery indexed = simpleMemberSearch(db, index, c.text, c.level);
        EXPECT_EQ(allIds(db, indexed), allIds(db, scanned));
    }

    // Run again later, the named members that stopped matching drop out.
    const MemberQuery q = simpleMemberSearch(db, index, "C0000", QString());
    const QStringList before = allIds(db, q);
    ASSERT_FALSE(before.isEmpty());
    // Disabling the first hit after q was built must drop exactly that member and keep the rest in
    // order, so listing re-reads the store rather than replaying the ids found at build time.
    db.execute("UPDATE mber SET st = 2 WHERE id = ?", {before.first()});
    EXPECT_EQ(allIds(db, q), before.mid(1));
}
