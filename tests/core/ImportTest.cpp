/*
 * Checks member and goods imports end to end. A table, read from a fixture or built in place, is
 * checked against the store. The result is a list of accepted rows with their parsed values and
 * refused rows with a reason, each keyed by its one-based row number in the file.
 * checkMemberImport and checkGoodsImport only look, so the store counts must not change.
 * importMembers and importGoods check again and need a right of the acting operator. They then
 * store the accepted rows, with opening ledger rows, new categories and a syslog entry.
 * storeCounts is the before-and-after measure for everything an import may write.
 */
#include "ImportFixtures.h"
#include "Rows.h"
#include "TempStore.h"

#include "core/catalogue/Goods.h"
#include "core/import/GoodsImport.h"
#include "core/import/MemberImport.h"
#include "core/maintenance/StoreCheck.h"
#include "core/members/Ledger.h"
#include "core/members/Member.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>

using namespace norvex;
using norvex::test::yuan;

namespace {

QString fixture(const char* name) {
    return test::importFixture(name);
}

// The table name is pasted into the SQL text, so only the fixed names below are passed.
qint64 count(Database& db, const char* table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}

// What the import may change: a check that writes nothing leaves all of it as it was.
std::vector<qint64> storeCounts(Database& db) {
    // Covers member, ledger, log, goods and category rows. Equal vectors before and after show
    // that nothing was added to any of them.
    return {count(db, "mber"), count(db, "ledger"), count(db, "syslog"), count(db, "sp"),
            count(db, "splb")};
}

// The store the member fixtures are imported into: a level "金卡" and a member "900".
void prepareMemberStore(Database& db) {
    // The level's 50 and 5 let a later test show that imported members keep the file's figures
    // instead.
    test::insertRow(db, "lv", {{"name", QStringLiteral("金卡")}, {"csje", 50}, {"csjf", 5}});
    test::addMember(db, "900", {{"name", QStringLiteral("老顾客")}});
}

// The indexes follow the column order of the member fixtures, for tests that set the columns
// rather than guessing them from the header.
MemberColumns fixtureColumns() {
    MemberColumns c;
    c.cardNumber = 0;
    c.name = 1;
    c.sex = 2;
    c.phone = 3;
    c.level = 4;
    c.balance = 5;
    c.points = 6;
    c.expiry = 7;
    c.remark = 8;
    return c;
}

ImportTable readFixture(const char* name) {
    ImportTableRead read = readImportFile(fixture(name));
    // EXPECT rather than ASSERT: a failed read is reported, but the table is still returned and
    // the test goes on to fail on its own checks.
    EXPECT_TRUE(read.ok()) << name << ": " << read.error.toStdString();
    return read.table;
}

// Keyed by row number, so if a row were listed twice only its last reason would remain.
std::map<int, QString> refusals(const std::vector<RefusedRow>& refused) {
    std::map<int, QString> byRow;
    for (const RefusedRow& r : refused) {
        byRow[r.row] = r.reason;
    }
    return byRow;
}

template <typename Row> std::vector<int> rowNumbers(const std::vector<Row>& rows) {
    std::vector<int> numbers;
    for (const Row& r : rows) {
        numbers.push_back(r.row);
    }
    return numbers;
}

// Every table built here carries the name 表.csv, which shows up in the goods import's log entry
// below.
ImportTable tableOf(std::initializer_list<std::initializer_list<const char*>> rows) {
    ImportTable table;
    table.fileName = QStringLiteral("表.csv");
    for (const auto& row : rows) {
        QStringList cells;
        for (const char* cell : row) {
            cells << QString::fromUtf8(cell);
        }
        table.rows << cells;
    }
    return table;
}

const Operator kNoRights{QStringLiteral("小王"), QStringLiteral("000000000000")};

} // namespace

class MemberImportFormats : public testing::TestWithParam<const char*> {};

TEST_P(MemberImportFormats, RefusesTheBadRowsByTheirRowNumbersAndWritesNothingUnconfirmed) {
    test::TempStore store;
    Database& db = store.db();
    prepareMemberStore(db);
    const ImportTable table = readFixture(GetParam());
    const std::vector<qint64> before = storeCounts(db);

    // Row numbers count the header as row 1, so the first member is row 2.
    const MemberImportCheck check = checkMemberImport(db, table, guessMemberColumns(table.rows[0]));

    // Rows 2, 3 and 9 pass. Among the refusals, row 4 names a level the store lacks, row 5 repeats
    // row 2's card, row 6 holds the 12abc balance, row 7 the impossible date, and row 10 the
    // billion balance.
    EXPECT_EQ(rowNumbers(check.accepted), std::vector<int>({2, 3, 9}));
    const std::map<int, QString> expected = {
        {4, QStringLiteral("会员类型[银卡]不存在！")},
        {5, QStringLiteral("卡号与第2行重复！")},
        {6, QStringLiteral("余额不是有效的金额！")},
        {7, QStringLiteral("截止日期不是有效的日期！")},
        {8, QStringLiteral("此卡号已存在！")},
        {10, QStringLiteral("金额超出允许范围！")},
    };
    EXPECT_EQ(refusals(check.refused), expected);
    // The check alone writes nothing.
    EXPECT_EQ(storeCounts(db), before);

    // The rows as they would be stored.
    ASSERT_EQ(check.accepted.size(), 3u);
    const Member& first = check.accepted[0].member;
    EXPECT_EQ(first.id, "1001");
    EXPECT_EQ(first.name, QStringLiteral("张三"));
    // 男 in the file becomes 1; a blank sex becomes 0 further down.
    EXPECT_EQ(first.sex, 1);
    EXPECT_EQ(first.phone, "13800000001");
    EXPECT_EQ(first.level, QStringLiteral("普通会员"));
    EXPECT_EQ(first.balance, yuan(100.5));
    EXPECT_EQ(first.points, 20);
    EXPECT_TRUE(first.hasExpiry);
    // A date-only cell becomes midnight of that day.
    EXPECT_EQ(first.expiry, QDateTime(QDate(2027, 12, 31), QTime(0, 0)));
    EXPECT_EQ(first.remark, QStringLiteral("老会员"));
    const Member& last = check.accepted[2].member;
    EXPECT_EQ(last.id, "A-1006");
    EXPECT_EQ(last.name, QStringLiteral("孙八, \"小八\""));
    EXPECT_EQ(last.sex, 0);
    EXPECT_EQ(last.level, QStringLiteral("普通会员")); // no level given: the first level
    EXPECT_EQ(last.balance, yuan(0.3));
    EXPECT_FALSE(last.hasExpiry);
    EXPECT_EQ(last.remark, QStringLiteral("第一行\n第二行"));
}

INSTANTIATE_TEST_SUITE_P(Formats, MemberImportFormats, test::kMemberFixtureFiles,
                         test::fixtureTestName);

TEST(MemberImport, ConfirmedImportStoresTheGoodRowsWithOpeningLedgerRowsAndALogEntry) {
    test::TempStore store;
    Database& db = store.db();
    prepareMemberStore(db);
    // The ledger of the member already there, so the whole store can be checked afterwards.
    recordLedger(db, {"900", LedgerKind::Opening, 0, "admin", store.clock().now(), {}, 0, {}},
                 true);
    const ImportTable table = readFixture("members.xlsx");
    const qint64 membersBefore = count(db, "mber");
    const QDateTime now = store.clock().now();

    const MemberImportCheck done =
        importMembers(db, test::actor("小李"), table, fixtureColumns(), now);

    ASSERT_EQ(done.accepted.size(), 3u);
    // 3 accepted plus 6 refused is the nine data rows, as in the check above.
    EXPECT_EQ(done.refused.size(), 6u);
    EXPECT_EQ(count(db, "mber"), membersBefore + 3);

    const std::optional<Member> m = findMember(db, "1001");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, QStringLiteral("张三"));
    EXPECT_EQ(m->sex, 1);
    EXPECT_EQ(m->phone, "13800000001");
    EXPECT_EQ(m->level, QStringLiteral("普通会员"));
    EXPECT_EQ(m->balance, yuan(100.5));
    // The opening amount and opening points equal what the file gave.
    EXPECT_EQ(m->openingAmount, yuan(100.5));
    EXPECT_EQ(m->points, 20);
    EXPECT_EQ(m->openingPoints, 20);
    EXPECT_TRUE(m->hasExpiry);
    EXPECT_EQ(m->expiry.date(), QDate(2027, 12, 31));
    EXPECT_EQ(m->remark, QStringLiteral("老会员"));
    EXPECT_EQ(m->state, 0);
    EXPECT_EQ(m->totalRecharged, Money());
    EXPECT_EQ(m->createdAt, now);
    EXPECT_TRUE(m->password.isEmpty());
    const std::optional<Member> gold = findMember(db, "1002");
    ASSERT_TRUE(gold);
    // The file's figures count, not the level's opening amounts.
    EXPECT_EQ(gold->level, QStringLiteral("金卡"));
    EXPECT_EQ(gold->balance, Money());
    EXPECT_EQ(gold->points, 0);
    EXPECT_FALSE(gold->hasExpiry);
    EXPECT_FALSE(findMember(db, "1004"));
    // The existing member 900 keeps its own name.
    EXPECT_EQ(findMember(db, "900")->name, QStringLiteral("老顾客"));

    // One opening ledger row per imported member, equal to its balance and points.
    Statement ledger = db.query("SELECT MberID, kind, balance_change, points_change, "
                                "balance_after, points_after, czy, createtime FROM ledger "
                                "WHERE MberID <> '900' ORDER BY id");
    std::vector<std::tuple<QString, Money, qint64>> rows;
    while (ledger.next()) {
        EXPECT_EQ(ledger.text("kind"), LedgerKind::Opening);
        // An opening row starts from nothing, so balance and points after it equal its change.
        EXPECT_EQ(ledger.real("balance_after"), ledger.real("balance_change"));
        EXPECT_EQ(ledger.integer("points_after"), ledger.integer("points_change"));
        EXPECT_EQ(ledger.text("czy"), QStringLiteral("小李"));
        EXPECT_EQ(ledger.dateTime("createtime"), now);
        rows.emplace_back(ledger.text("MberID"), Money::fromReal(ledger.real("balance_change")),
                          ledger.integer("points_change"));
    }
    const std::vector<std::tuple<QString, Money, qint64>> expected = {
        {"1001", yuan(100.5), 20}, {"1002", Money(), 0}, {"A-1006", yuan(0.3), 7}};
    EXPECT_EQ(rows, expected);
    // Balances, points, opening amounts and ledger agree as for any other member.
    EXPECT_TRUE(checkStore(db).isEmpty());

    Statement log =
        db.query("SELECT czy, czlx, cznr FROM syslog WHERE czlx = ?", {QStringLiteral("导入会员")});
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.text("czy"), QStringLiteral("小李"));
    EXPECT_EQ(log.text("cznr"), QStringLiteral("从文件[members.xlsx]导入会员3名。"));
    EXPECT_FALSE(log.next());
}

TEST(MemberImport, ACardRegisteredAfterThePreviewIsRefusedWhenConfirmed) {
    test::TempStore store;
    Database& db = store.db();
    const ImportTable table = tableOf({{"卡号", "余额"}, {"A1", "5"}, {"A2", "6"}});
    const MemberColumns columns = guessMemberColumns(table.rows[0]);
    // The preview accepts both cards.
    ASSERT_EQ(checkMemberImport(db, table, columns).accepted.size(), 2u);

    // Registered between preview and confirm. The confirmed import checks the store again instead
    // of reusing the preview's result.
    test::addMember(db, "A2");
    const MemberImportCheck done =
        importMembers(db, test::actor(), table, columns, store.clock().now());

    EXPECT_EQ(rowNumbers(done.accepted), std::vector<int>({2}));
    EXPECT_EQ(refusals(done.refused),
              (std::map<int, QString>{{3, QStringLiteral("此卡号已存在！")}}));
    EXPECT_EQ(findMember(db, "A1")->balance, yuan(5));
    // The member registered in between keeps its zero balance; the file's 6 is not written over
    // it.
    EXPECT_EQ(findMember(db, "A2")->balance, Money());
}

TEST(MemberImport, TheRuleOfEachFieldRefusesItsBadValues) {
    test::TempStore store;
    Database& db = store.db();
    // Each row from 2 to 9 breaks one rule. Row 10 sits at every upper limit, row 11 uses a
    // numeric sex and a padded balance, and row 12 is blank.
    const ImportTable table = tableOf({
        {"卡号", "性别", "余额", "积分", "截止日期", "会员类型"},
        {"", "男", "1", "1", "", ""},
        {"000000000000", "", "", "", "", ""},
        {"B1", "先生", "", "", "", ""},
        {"B2", "", "-1", "", "", ""},
        {"B3", "", "", "1.5", "", ""},
        {"B4", "", "", "-2", "", ""},
        {"B5", "", "", "2147483648", "", ""},
        {"B6", "", "", "", "2027-13-01", ""},
        {"B7", "", "999999999.999999", "2147483647", "2027/2/28", "普通会员"},
        {"B8", "2", " 7 ", "", "", ""},
        {"", "", "", "", "", ""},
    });
    const MemberImportCheck check = checkMemberImport(db, table, guessMemberColumns(table.rows[0]));
    const std::map<int, QString> expected = {
        {2, QStringLiteral("会员卡号不能为空！")},
        {3, QStringLiteral("此卡号已存在！")},
        {4, QStringLiteral("性别只能是男、女或未知！")},
        {5, QStringLiteral("余额不能为负数！")},
        {6, QStringLiteral("积分不是有效的整数！")},
        {7, QStringLiteral("积分不能为负数！")},
        {8, QStringLiteral("积分超出允许范围！")},
        {9, QStringLiteral("截止日期不是有效的日期！")},
    };
    EXPECT_EQ(refusals(check.refused), expected);
    // At the ceiling's edge still accepted; the blank last row is no member at all.
    ASSERT_EQ(rowNumbers(check.accepted), std::vector<int>({10, 11}));
    // 999999999.999999 is one unit below the ceiling, the largest amount accepted. 2147483647
    // points equals kMaxPoints, while 2147483648 on row 8 is refused.
    EXPECT_EQ(check.accepted[0].member.balance, Money::fromUnits(Money::kCeilingUnits - 1));
    EXPECT_EQ(check.accepted[0].member.points, kMaxPoints);
    EXPECT_EQ(check.accepted[0].member.expiry.date(), QDate(2027, 2, 28));
    // A sex given as 2 is taken as it stands, and " 7 " reads as 7 after trimming.
    EXPECT_EQ(check.accepted[1].member.sex, 2);
    EXPECT_EQ(check.accepted[1].member.balance, yuan(7));
}

TEST(MemberImport, PreviewLooksAtTheFirstDataRowsOnly) {
    test::TempStore store;
    Database& db = store.db();
    prepareMemberStore(db);
    const ImportTable table = readFixture("members-utf8.csv");
    // The last argument limits the check to three rows. With a header these are data rows 2 to 4,
    // of which row 4 is refused.
    const MemberImportCheck preview = checkMemberImport(db, table, fixtureColumns(), 3);
    EXPECT_EQ(rowNumbers(preview.accepted), std::vector<int>({2, 3}));
    EXPECT_EQ(rowNumbers(preview.refused), std::vector<int>({4}));

    // Without a header row the first row is a member too (and its card number is the header's).
    MemberColumns noHeader = fixtureColumns();
    noHeader.headerRow = false;
    // With headerRow false and a limit of one, only the header line itself is checked, as row 1,
    // and it is refused.
    const MemberImportCheck all = checkMemberImport(db, table, noHeader, 1);
    EXPECT_EQ(rowNumbers(all.refused), std::vector<int>({1}));
}

TEST(MemberImport, NeedsTheRightToAddMembers) {
    test::TempStore store;
    Database& db = store.db();
    prepareMemberStore(db);
    const ImportTable table = readFixture("members-gbk.csv");
    const std::vector<qint64> before = storeCounts(db);
    // The right is checked before anything is written, so the throw leaves every count unchanged.
    EXPECT_THROW(importMembers(db, kNoRights, table, fixtureColumns(), store.clock().now()),
                 RightDenied);
    EXPECT_EQ(storeCounts(db), before);
}

TEST(MemberImport, GuessesTheColumnsFromTheUsualHeaders) {
    // Headers are matched after trimming spaces, in any order, and an unknown header is tied to no
    // field.
    const MemberColumns c = guessMemberColumns(
        QString::fromUtf8("备注, 卡号 ,姓名,手机,等级,余额,积分,到期日期,性别,无关").split(','));
    EXPECT_EQ(c.remark, 0);
    EXPECT_EQ(c.cardNumber, 1);
    EXPECT_EQ(c.name, 2);
    EXPECT_EQ(c.phone, 3);
    EXPECT_EQ(c.level, 4);
    EXPECT_EQ(c.balance, 5);
    EXPECT_EQ(c.points, 6);
    EXPECT_EQ(c.expiry, 7);
    EXPECT_EQ(c.sex, 8);
    // Goods headers are guessed the same way: 编号 in third place gives code 2.
    EXPECT_EQ(guessGoodsColumns(QString::fromUtf8("名称,售价,编号").split(',')).code, 2);
}

namespace {

ImportTable goodsTable() {
    // Rows 2 and 3 are valid, and row 4 repeats G1. Row 5 uses the code OLD already stored, rows 6
    // and 7 lack a name or a sale price, and rows 8 to 11 carry a bad purchase price, a negative
    // price, bad stock and an amount over the ceiling. Row 12 uses a category name that is
    // refused, and row 13 has fractional stock.
    return tableOf({
        {"商品编号", "商品名称", "商品类别", "进价", "售价", "库存"},
        {"G1", "可乐", "饮料", "1.5", "3", "100"},
        {"G2", "薯片", "零食", "2", "4.5", "-3"},
        {"G1", "又一个可乐", "饮料", "1", "2", "1"},
        {"OLD", "旧商品", "", "1", "1", "1"},
        {"G3", "", "饮料", "1", "1", "1"},
        {"G4", "瓜子", "", "1", "", "1"},
        {"G5", "花生", "", "一元", "2", "1"},
        {"G6", "糖", "", "1", "-2", "1"},
        {"G7", "盐", "", "1", "1", "几个"},
        {"G8", "金条", "", "1", "1000000000", "1"},
        {"G9", "茶", "全部类别", "1", "1", "1"},
        {"G10", "水", "饮料", "0.8", "1.2", "24.5"},
    });
}

void prepareGoodsStore(Database& db) {
    test::insertRow(db, "splb", {{"name", QStringLiteral("饮料")}});
    // The store has one category and the goods code OLD, so the file's OLD row collides with it.
    test::addGoods(db, "OLD", {{"name", QStringLiteral("旧")}, {"zt", 1}});
}

} // namespace

TEST(GoodsImport, RefusesBadRowsAndWritesNothingUntilConfirmed) {
    test::TempStore store;
    Database& db = store.db();
    prepareGoodsStore(db);
    const ImportTable table = goodsTable();
    const std::vector<qint64> before = storeCounts(db);

    const GoodsImportCheck check = checkGoodsImport(db, table, guessGoodsColumns(table.rows[0]));

    // Negative stock on row 3 and fractional stock on row 13 are both accepted.
    EXPECT_EQ(rowNumbers(check.accepted), std::vector<int>({2, 3, 13}));
    const std::map<int, QString> expected = {
        {4, QStringLiteral("商品编号与第2行重复！")}, {5, QStringLiteral("商品编号不能重复！")},
        {6, QStringLiteral("请将信息填写完整！")},    {7, QStringLiteral("请将信息填写完整！")},
        {8, QStringLiteral("进价不是有效的金额！")},  {9, QStringLiteral("价格不能为负数！")},
        {10, QStringLiteral("库存不是有效的数量！")}, {11, QStringLiteral("金额超出允许范围！")},
        {12, QStringLiteral("不能使用这个名字！")},
    };
    EXPECT_EQ(refusals(check.refused), expected);
    // 饮料 is already stored, the refused row 12's category is not listed, and blank categories add
    // none, which leaves 零食.
    EXPECT_EQ(check.newCategories, QStringList({QStringLiteral("零食")}));
    EXPECT_EQ(storeCounts(db), before);
}

TEST(GoodsImport, ConfirmedImportStoresTheGoodsAndTheirNewCategories) {
    test::TempStore store;
    Database& db = store.db();
    prepareGoodsStore(db);
    const ImportTable table = goodsTable();

    const GoodsImportCheck done = importGoods(
        db, test::actor("小李"), table, guessGoodsColumns(table.rows[0]), store.clock().now());

    ASSERT_EQ(done.accepted.size(), 3u);
    const std::optional<Goods> cola = findGoods(db, "G1");
    ASSERT_TRUE(cola);
    EXPECT_EQ(cola->name, QStringLiteral("可乐"));
    EXPECT_EQ(cola->category, QStringLiteral("饮料"));
    // Prices and stock come from the file, points start at 0 and the goods are enabled.
    EXPECT_EQ(cola->purchasePrice, 1.5);
    EXPECT_EQ(cola->salePrice, 3);
    EXPECT_EQ(cola->stock, 100);
    EXPECT_EQ(cola->points, 0);
    EXPECT_TRUE(cola->enabled);
    EXPECT_EQ(findGoods(db, "G2")->stock, -3);
    EXPECT_EQ(findGoods(db, "G10")->stock, 24.5);
    // The existing OLD goods keep their stored name.
    EXPECT_EQ(findGoods(db, "OLD")->name, QStringLiteral("旧"));
    EXPECT_FALSE(findGoods(db, "G5"));
    // The existing category comes first, then the new one.
    EXPECT_EQ(listCategories(db), QStringList({QStringLiteral("饮料"), QStringLiteral("零食")}));
    EXPECT_EQ(db.scalar("SELECT cznr FROM syslog WHERE czlx = ?", {QStringLiteral("导入商品")})
                  .toString(),
              QStringLiteral("从文件[表.csv]导入商品3种，新增商品类别[零食]。"));
}

TEST(GoodsImport, NeedsTheSettingsRight) {
    test::TempStore store;
    Database& db = store.db();
    const ImportTable table = goodsTable();
    const std::vector<qint64> before = storeCounts(db);
    // No store is set up here; the right check fails first and nothing is written.
    EXPECT_THROW(
        importGoods(db, kNoRights, table, guessGoodsColumns(table.rows[0]), store.clock().now()),
        RightDenied);
    EXPECT_EQ(storeCounts(db), before);
}

TEST(MemberImport, AConfirmedFileWithoutAGoodRowWritesNothing) {
    test::TempStore store;
    Database& db = store.db();
    const ImportTable table = tableOf({{"卡号", "余额"}, {"", "5"}, {"C1", "abc"}});
    const std::vector<qint64> before = storeCounts(db);
    const MemberImportCheck done = importMembers(
        db, test::actor(), table, guessMemberColumns(table.rows[0]), store.clock().now());
    EXPECT_TRUE(done.accepted.empty());
    EXPECT_EQ(rowNumbers(done.refused), std::vector<int>({2, 3}));
    // With no accepted row the import writes nothing at all, not even its log entry.
    EXPECT_EQ(storeCounts(db), before);
}
