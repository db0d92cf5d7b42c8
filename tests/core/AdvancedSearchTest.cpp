/*
 * Checks that advanced member search builds the right conditions and finds the right members in a
 * temporary store. Before each test, SetUp empties the member table and fills it with eight
 * fixture members. found() builds a query from a set of criteria, runs it from the first row, and
 * returns the matching card numbers in store order. The cases cover each criterion alone and in
 * combination, the rule that only members with state 0 are found, exact matching of typed text
 * with every value bound, the order of conditions, the 320-row cap with paging, and that a found
 * row carries the whole member.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/members/AdvancedSearch.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

#include <functional>

using namespace norvex;

namespace {

// One fixture member. State defaults to 0, the only state a search accepts; the rows given 1 or 2
// must never be found.
struct Row {
    QString id;
    QString name;
    QString phone;
    QString documentNumber;
    int sex;
    QString documentType;
    int state = 0;
};

// Members chosen so each criterion, alone, singles out a different set.
const Row kFixture[] = {
    {"A001", QStringLiteral("张三"), "13800000001", "110101", 1, QStringLiteral("身份证")},
    {"A002", QStringLiteral("李四"), "13800000002", "110102", 2, QStringLiteral("身份证")},
    {"A003", QStringLiteral("张三"), "13800000003", "110103", 2, QStringLiteral("学生证")},
    {"A004", QStringLiteral("王五"), "13800000001", "110104", 0, QStringLiteral("驾驶证")},
    {"A005", "O'Neil", "1%0", "11_01", 1, QStringLiteral("其它")},
    {"A006", QStringLiteral("张三"), "13800000001", "110101", 1, QStringLiteral("身份证"), 1},
    {"A007", QStringLiteral("张三"), "13800000001", "110101", 1, QStringLiteral("身份证"), 2},
    {"A%", "O_Neil", "100", "11x01", 0, QStringLiteral("其它")},
};

// Maps each Row field onto its member table column. Every member gets the same level, so the
// whole-member test can check the level read back.
void addMember(Database& db, const Row& r) {
    test::addMember(db, r.id,
                    {{"name", r.name},
                     {"tel", r.phone},
                     {"zjhm", r.documentNumber},
                     {"sex", r.sex},
                     {"zjlx", r.documentType},
                     {"st", r.state},
                     {"lv", QStringLiteral("普通会员")}});
}

// Keeps the order in which runMemberQuery returned the members, so expected lists must be written
// in store order.
QStringList ids(const std::vector<Member>& members) {
    QStringList out;
    for (const Member& m : members) {
        out << m.id;
    }
    return out;
}

class AdvancedSearch : public ::testing::Test {
protected:
    // The members are inserted in fixture order, which is also the order the expected lists use.
    void SetUp() override {
        // Only our own members, so "no criteria" has a known answer.
        db().execute("DELETE FROM mber");
        for (const Row& r : kFixture) {
            addMember(db(), r);
        }
    }
    Database& db() { return store.db(); }
    // Reads at most 320 rows, the same as the query's cap, so every match up to the cap is
    // compared.
    QStringList found(const AdvancedSearchCriteria& c) {
        return ids(runMemberQuery(db(), buildAdvancedSearch(c), 0, 320));
    }

    test::TempStore store;
};

// A named search case: set changes a default set of criteria, and expected lists the matching card
// numbers in store order.
struct Case {
    const char* what;
    std::function<void(AdvancedSearchCriteria&)> set;
    QStringList expected;
};

TEST_F(AdvancedSearch, EachCriterionAloneAndTogetherMatchesExactlyAndOnlyUsableMembers) {
    // With no criteria, six of the eight members are found: A006 (state 1) and A007 (state 2) are
    // dropped. The phone 13800000001 is stored on A001, A004, A006 and A007, but only A001 and
    // A004 are usable.
    const Case cases[] = {
        {"nothing", [](auto&) {}, {"A001", "A002", "A003", "A004", "A005", "A%"}},
        {"card", [](auto& c) { c.id = "A002"; }, {"A002"}},
        {"name", [](auto& c) { c.name = QStringLiteral("张三"); }, {"A001", "A003"}},
        {"phone", [](auto& c) { c.phone = "13800000001"; }, {"A001", "A004"}},
        {"document number", [](auto& c) { c.documentNumber = "110103"; }, {"A003"}},
        {"sex unknown", [](auto& c) { c.sex = 0; }, {"A004", "A%"}},
        {"sex male", [](auto& c) { c.sex = 1; }, {"A001", "A005"}},
        {"sex female", [](auto& c) { c.sex = 2; }, {"A002", "A003"}},
        {"document type",
         [](auto& c) { c.documentType = QStringLiteral("身份证"); },
         {"A001", "A002"}},
        {"name and sex",
         [](auto& c) {
             // The name matches A001 and A003 among usable members; adding sex 2 leaves only A003.
             c.name = QStringLiteral("张三");
             c.sex = 2;
         },
         {"A003"}},
        {"phone and document type",
         [](auto& c) {
             c.phone = "13800000001";
             c.documentType = QStringLiteral("驾驶证");
         },
         {"A004"}},
        {"all six",
         [](auto& c) {
             c.id = "A001";
             c.name = QStringLiteral("张三");
             c.phone = "13800000001";
             c.documentNumber = "110101";
             c.sex = 1;
             c.documentType = QStringLiteral("身份证");
         },
         {"A001"}},
        {"contradicting",
         [](auto& c) {
             // A001 has sex 1, so asking for its card with sex 2 finds nothing.
             c.id = "A001";
             c.sex = 2;
         },
         {}},
        // A disabled or lost member is never found, even by its own card number.
        {"disabled by card", [](auto& c) { c.id = "A006"; }, {}},
        {"lost by card", [](auto& c) { c.id = "A007"; }, {}},
        // Texts are taken as typed: no trimming, no wildcards, case as given.
        {"trailing blank", [](auto& c) { c.name = QStringLiteral("张三 "); }, {}},
        {"leading blank", [](auto& c) { c.id = " A001"; }, {}},
        {"other case", [](auto& c) { c.name = "o'neil"; }, {}},
        {"apostrophe", [](auto& c) { c.name = "O'Neil"; }, {"A005"}},
        {"percent in card", [](auto& c) { c.id = "A%"; }, {"A%"}},
        {"percent in phone", [](auto& c) { c.phone = "1%0"; }, {"A005"}},
        {"underscore", [](auto& c) { c.documentNumber = "11_01"; }, {"A005"}},
        {"underscore in name", [](auto& c) { c.name = "O_Neil"; }, {"A%"}},
        {"injection", [](auto& c) { c.name = "x' or '1'='1"; }, {}},
    };
    // Each case starts from fresh default criteria, so no setting carries over from the case
    // before.
    for (const Case& tc : cases) {
        AdvancedSearchCriteria c;
        tc.set(c);
        EXPECT_EQ(found(c), tc.expected) << tc.what;
    }
    // Searching only reads, so the eight fixture rows are still all there.
    EXPECT_EQ(db().scalar("SELECT count(*) FROM mber").toInt(), 8) << "the store was not touched";
}

TEST_F(AdvancedSearch, EmptyTextsAddNoCondition) {
    // Default criteria give only the usability condition, no bound values and the 320-row cap.
    const MemberQuery none = buildAdvancedSearch({});
    EXPECT_EQ(none.where, QString("st = 0"));
    EXPECT_TRUE(none.values.isEmpty());
    EXPECT_EQ(none.maxRows, 320);

    AdvancedSearchCriteria blanks;
    blanks.id = "";
    blanks.name = "";
    blanks.phone = "";
    blanks.documentNumber = "";
    blanks.documentType = "";
    // Set but empty texts yield a query equal to the default one, so an empty text counts as not
    // given.
    EXPECT_EQ(buildAdvancedSearch(blanks), none);

    // Sex is a choice, never empty: choosing "未知" still asks for it.
    AdvancedSearchCriteria unknown;
    unknown.sex = 0;
    // Sex 0 is still bound as a value, unlike an empty text.
    EXPECT_EQ(buildAdvancedSearch(unknown).values, QVariantList{0});
}

TEST_F(AdvancedSearch, ConditionsFollowTheFormsOrderWithEveryValueBound) {
    // The fields are set in an order unlike the form's, yet the conditions come out in form order:
    // card, phone, sex, document type.
    AdvancedSearchCriteria c;
    c.documentType = QStringLiteral("身份证");
    c.sex = 1;
    c.id = "O'1";
    c.phone = "5%";
    const MemberQuery q = buildAdvancedSearch(c);
    // Name and document number were not set, so they add no placeholder. The values then line up
    // one to one with the question marks.
    EXPECT_EQ(q.where, QString("st = 0 AND id = ? AND tel = ? AND sex = ? AND zjlx = ?"));
    EXPECT_EQ(q.values, (QVariantList{"O'1", "5%", 1, QStringLiteral("身份证")}));
}

TEST_F(AdvancedSearch, NeverMoreThan320RowsAndPagesReadThemInStoreOrder) {
    // Replaces the fixture with 330 usable members of one name, plus one lost member of the same
    // name.
    db().execute("DELETE FROM mber");
    {
        Transaction t(db());
        for (int i = 0; i < 330; ++i) {
            // Pads the number to four digits, M0000 to M0329, so the card numbers sort the same
            // way they were inserted.
            addMember(db(), {QStringLiteral("M%1").arg(i, 4, 10, QChar('0')),
                             QStringLiteral("同名"), "", "", 1, ""});
        }
        // Member X has state 2, so it matches the name but is never counted.
        addMember(db(), {"X", QStringLiteral("同名"), "", "", 1, "", 2});
        t.commit();
    }
    AdvancedSearchCriteria c;
    c.name = QStringLiteral("同名");
    const MemberQuery q = buildAdvancedSearch(c);

    // 330 members match, but the count stops at the cap of 320.
    EXPECT_EQ(countMemberQuery(db(), q), 320);
    // Asking for 1000 rows still yields only the 320 within the cap.
    EXPECT_EQ(runMemberQuery(db(), q, 0, 1000).size(), 320u);

    const QStringList page1 = ids(runMemberQuery(db(), q, 0, 32));
    ASSERT_EQ(page1.size(), 32);
    EXPECT_EQ(page1.first(), QString("M0000"));
    EXPECT_EQ(page1.last(), QString("M0031"));
    // Offset 288 is 9 × 32, the tenth page, holding rows 288 to 319, so it ends at M0319.
    const QStringList page10 = ids(runMemberQuery(db(), q, 288, 32));
    ASSERT_EQ(page10.size(), 32);
    EXPECT_EQ(page10.last(), QString("M0319"));
    EXPECT_TRUE(runMemberQuery(db(), q, 320, 32).empty()) << "page 11 lies beyond the cap";
    // At offset 300 only 320 − 300 = 20 rows lie inside the cap.
    EXPECT_EQ(runMemberQuery(db(), q, 300, 32).size(), 20u) << "a page is cut at the cap";

    c.name = QStringLiteral("无此人");
    // A name no one has gives a count of 0, not an error.
    EXPECT_EQ(countMemberQuery(db(), buildAdvancedSearch(c)), 0);
}

TEST_F(AdvancedSearch, FoundRowsCarryTheWholeMember) {
    // The query returns full members, not only card numbers: the fields below come from the
    // fixture row for A003.
    AdvancedSearchCriteria c;
    c.id = "A003";
    const std::vector<Member> rows = runMemberQuery(db(), buildAdvancedSearch(c), 0, 32);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("张三"));
    EXPECT_EQ(rows[0].phone, QString("13800000003"));
    EXPECT_EQ(rows[0].sex, 2);
    EXPECT_EQ(rows[0].documentType, QStringLiteral("学生证"));
    EXPECT_EQ(rows[0].level, QStringLiteral("普通会员"));
}

} // namespace
