/*
 * Tests MemberSearchIndex against likeQuery, a plain SQL statement that spells out the search's
 * meaning. A member matches when its card number or name contains the text as literal characters,
 * or its phone equals the text. Hits come in rowid order and stop at the limit. The fixture seeds
 * fourteen members after the walk-in member, chosen for case, wildcard characters, a backslash,
 * NULL fields, accented letters and a line break. The tests cover single searches, one index
 * followed through inserts, updates, deletes and other connections' writes, the limit, and a
 * rolled-back transaction.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/members/MemberSearch.h"
#include "core/store/Schema.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace norvex {
// gtest finds this overload in MemberHit's namespace, so failed comparisons print id, name and
// level. The snapshot tests declare and use it.
void PrintTo(const MemberHit& h, std::ostream* os) {
    *os << "{" << h.id.toStdString() << ", " << h.name.toStdString() << ", "
        << h.level.toStdString() << "}";
}
} // namespace norvex

using namespace norvex;

namespace {

// What the counter's search means, asked of the store directly.
std::vector<MemberHit> likeQuery(Database& db, const QString& text, int limit = 14) {
    QString literal = text;
    // Backslash is doubled first, so the backslashes added before % and _ are not escaped a second
    // time. Under ESCAPE '\' every typed character then matches only itself. Example: 5%0 becomes
    // the pattern %5\%0%, which finds 555%00_12 only.
    literal.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    // ?1 serves both id and name. ?2 compares tel with the raw text, so a phone matches only in
    // full. SQLite's LIKE ignores case for ASCII letters only, which is why émile does not find
    // Émile Zola. NULL names and phones never match.
    Statement s = db.query("SELECT id, name, lv FROM mber WHERE id LIKE ?1 ESCAPE '\\' OR "
                           "name LIKE ?1 ESCAPE '\\' OR tel = ?2 ORDER BY rowid LIMIT ?3",
                           {'%' + literal + '%', text, limit});
    std::vector<MemberHit> hits;
    while (s.next()) {
        hits.push_back({s.text("id"), s.text("name"), s.text("lv")});
    }
    return hits;
}

QStringList idsOf(const std::vector<MemberHit>& hits) {
    QStringList ids;
    for (const MemberHit& h : hits) {
        ids << h.id;
    }
    return ids;
}

void addMember(Database& db, const QString& id, const QVariant& name, const QVariant& tel,
               const QString& lv = kDefaultLevelName) {
    test::addMember(db, id, {{"name", name}, {"tel", tel}, {"lv", lv}});
}

const QVariant kNull;

// Rowid 1 is the walk-in member "000000000000" of every fresh store.
class MemberSearchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Database& db = store.db();
        // The trailing numbers are the rowids the members receive.
        addMember(db, "100200300401", "王小明", "13800138000");           // 2
        addMember(db, "100200300402", "王芳", "13912345678", "银卡会员"); // 3
        addMember(db, "200300400501", "李王", "13800138001");             // 4
        addMember(db, "AB12CD", "Alice Wong", "021-5550101");             // 5
        // Differs from AB12CD only in case, so a search for either spelling finds both.
        addMember(db, "ab12cd", "ALICE wong", "13700000000");             // 6
        addMember(db, "555%00_12", "折扣%会员", "13600000000");           // 7
        addMember(db, "555000112", "张三_丰", "13600000001");             // 8
        // An empty phone, not NULL, so the empty text cannot match it through tel = ?2 alone.
        addMember(db, "555\\01", "反斜杠", "");                           // 9
        addMember(db, "400500600701", kNull, "13500000000");              // 10
        addMember(db, "400500600702", "Émile Zola", kNull);               // 11
        addMember(db, "400500600703", "émile", "1380013");                // 12
        addMember(db, "13800138", "陈小红", "13800138000");               // 13
        addMember(db, "600700800901", "Line\nBreak", "13400000000");      // 14
        addMember(db, "700800900001", "王五", "13300000000");             // 15
    }

    test::TempStore store;
};

struct SearchCase {
    const char* what;
    QString text;
    QStringList ids;
};

} // namespace

TEST_F(MemberSearchFixture, FindsWhatTheLikeQueryFinds) {
    // Fifteen members match the empty text, so the cut at 14 leaves out 700800900001, the last by
    // rowid.
    const SearchCase cases[] = {
        {"empty text: everyone, cut at 14",
         "",
         {"000000000000", "100200300401", "100200300402", "200300400501", "AB12CD", "ab12cd",
          "555%00_12", "555000112", "555\\01", "400500600701", "400500600702", "400500600703",
          "13800138", "600700800901"}},
        {"digits inside card numbers", "0300", {"100200300401", "100200300402", "200300400501"}},
        {"digits of cards with and without a name",
         "4005006007",
         {"400500600701", "400500600702", "400500600703"}},
        {"part of a Chinese name",
         "王",
         {"100200300401", "100200300402", "200300400501", "700800900001"}},
        {"ASCII name in another case", "aLiCe", {"AB12CD", "ab12cd"}},
        {"card number in another case", "Ab12cD", {"AB12CD", "ab12cd"}},
        {"letters beyond ASCII keep their case", "émile", {"400500600703"}},
        {"exact phone", "13800138000", {"100200300401", "13800138"}},
        {"phone fragment: only card numbers contain it", "1380013", {"400500600703", "13800138"}},
        {"phone fragment matching nothing", "3912345", {}},
        {"percent sign is a character", "%", {"555%00_12"}},
        {"percent sign is not a wildcard", "5%0", {"555%00_12"}},
        {"underscore is a character", "_", {"555%00_12", "555000112"}},
        {"backslash is a character", "\\", {"555\\01"}},
        {"line break inside a name", "line\nb", {"600700800901"}},
        {"walk-in member by card number", "000000000000", {"000000000000"}},
        {"no match", "无此会员", {}},
    };
    // One index serves every case; it builds itself on the first search.
    MemberSearchIndex index(store.db());
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MemberHit> hits = index.search(c.text);
        EXPECT_EQ(idsOf(hits), c.ids);
        // Comparing whole hits also checks the name and level returned, not just the ids.
        EXPECT_EQ(hits, likeQuery(store.db(), c.text));
    }
    // Names and levels come back as stored; a member without a name has an empty one.
    EXPECT_EQ(index.search("100200300402"),
              (std::vector<MemberHit>{{"100200300402", "王芳", "银卡会员"}}));
    EXPECT_EQ(index.search("400500600701"),
              (std::vector<MemberHit>{{"400500600701", "", kDefaultLevelName}}));
}

// A single index is kept through every step. After each change, each text must equal likeQuery, so
// the index must pick up new, changed and deleted rows, a reused rowid, another connection's write
// and a 1,500-row transaction. The level change still has to appear, because hits carry the level
// and 0300 finds that member.
TEST_F(MemberSearchFixture, FollowsEveryChangeBetweenSearches) {
    Database& db = store.db();
    using Change = std::function<void()>;
    const std::pair<const char*, Change> steps[] = {
        {"nothing changed yet", [] {}},
        {"registration", [&] { addMember(db, "900000000001", "王新", "13900000009"); }},
        {"rename", [&] { db.execute("UPDATE mber SET name = '赵六' WHERE id = '100200300401'"); }},
        {"new card number",
         [&] { db.execute("UPDATE mber SET id = '999888777666' WHERE id = '100200300402'"); }},
        {"new phone",
         [&] { db.execute("UPDATE mber SET tel = '13800138000' WHERE id = 'AB12CD'"); }},
        {"new level (not in the change log)",
         [&] { db.execute("UPDATE mber SET lv = '金卡会员' WHERE id = '200300400501'"); }},
        {"deletion", [&] { db.execute("DELETE FROM mber WHERE id = '200300400501'"); }},
        {"deletion and registration of the same card",
         [&] {
             db.execute("DELETE FROM mber WHERE id = 'ab12cd'");
             addMember(db, "ab12cd", "新王", "13100000000");
         }},
        {"new card number, then that card deleted",
         [&] {
             db.execute("UPDATE mber SET id = '555000113' WHERE id = '555000112'");
             db.execute("DELETE FROM mber WHERE id = '555000113'");
         }},
        {"two members swap card numbers",
         [&] {
             // Three updates through a spare id swap the two card numbers, so each rowid keeps its
             // place while its id changes.
             db.execute("UPDATE mber SET id = 'swap' WHERE id = '400500600701'");
             db.execute("UPDATE mber SET id = '400500600701' WHERE id = '400500600703'");
             db.execute("UPDATE mber SET id = '400500600703' WHERE id = 'swap'");
         }},
        {"last member deleted, its rowid reused by a registration",
         [&] {
             db.execute("DELETE FROM mber WHERE rowid = (SELECT max(rowid) FROM mber)");
             addMember(db, "123123123123", "王后来", "13000000000");
         }},
        {"registration through another counter's connection",
         [&] {
             auto other = store.another();
             addMember(*other, "800000000008", "王他处", "13800138000");
         }},
        {"a day of registrations at once",
         [&] {
             Transaction tx(db);
             for (int i = 0; i < 1500; ++i) {
                 addMember(db, QString("7%1").arg(i, 11, 10, QChar('0')), "王批量", kNull);
             }
             tx.commit();
         }},
        {"a registration after the reload", [&] { addMember(db, "1300", "王", "1300"); }},
    };
    const QString texts[] = {"",    "王",         "0300", "ab12cd", "13800138000",
                             "555", "4005006007", "新",   "1300",   "800000000008"};
    MemberSearchIndex index(db);
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(index.search(text), likeQuery(db, text));
        }
    }
}

TEST(MemberSearch, ManyMatchesGiveTheFirstFourteenInStoreOrder) {
    test::TempStore store;
    Database& db = store.db();
    for (int i = 0; i < 30; ++i) {
        // Padding to two digits gives twelve-digit ids 777000000000 to 777000000029, all
        // containing 777.
        addMember(db, QString("7770000000%1").arg(i, 2, 10, QChar('0')), "会员", kNull);
    }
    MemberSearchIndex index(db);
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<MemberHit> hits = index.search("777");
        EXPECT_EQ(hits.size(), 14u);
        EXPECT_EQ(hits, likeQuery(db, "777"));
    };
    check("loaded");
    // Members changed after the load keep their early place in store order.
    db.execute("UPDATE mber SET name = '改名' WHERE id = '777000000001'");
    check("an early member renamed");
    // Renaming the first member away and back makes it leave and then return at its own rowid
    // place, ahead of the rest.
    db.execute("UPDATE mber SET id = '000111222333' WHERE id = '777000000000'");
    check("the first member no longer matches");
    db.execute("UPDATE mber SET id = '777000000000' WHERE id = '000111222333'");
    check("and matches again");
    db.execute("DELETE FROM mber WHERE id = '777000000003'");
    check("an early member deleted");
    // The limit applies to the index as it does to the SQL; a limit of 0 gives no hits at all.
    EXPECT_EQ(index.search("777", 3), likeQuery(db, "777", 3));
    EXPECT_TRUE(index.search("777", 0).empty());
}

// The index must see the connection's own uncommitted insert and forget it once the Transaction
// leaves scope without commit.
TEST_F(MemberSearchFixture, InsideAnOpenTransactionSeesOnlyWhatStays) {
    Database& db = store.db();
    MemberSearchIndex index(db);
    ASSERT_EQ(idsOf(index.search("王五")), QStringList{"700800900001"});
    {
        Transaction tx(db);
        addMember(db, "111111111111", "王五", kNull);
        EXPECT_EQ(idsOf(index.search("王五")), (QStringList{"700800900001", "111111111111"}));
    } // rolled back: the change log goes back to where it was
    EXPECT_EQ(idsOf(index.search("王五")), QStringList{"700800900001"});
    addMember(db, "222222222222", "王五", kNull); // takes the rolled-back change's place
    EXPECT_EQ(idsOf(index.search("王五")), (QStringList{"700800900001", "222222222222"}));
}
