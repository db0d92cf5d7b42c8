// Every index of the store is one some statement of the program is planned to use: an index
// nothing reads only makes every posting slower.

#include "TempStore.h"

#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/console/Handover.h"
#include "core/demo/DemoStore.h"
#include "core/maintenance/StoreCheck.h"
#include "core/members/AdvancedSearch.h"
#include "core/members/CardReissue.h"
#include "core/members/Ledger.h"
#include "core/members/MemberAccount.h"
#include "core/members/MemberList.h"
#include "core/members/MemberSearch.h"
#include "core/members/Reminders.h"
#include "core/reports/ConsumptionReports.h"
#include "core/reports/GoodsStatistics.h"
#include "core/reports/RecordQueries.h"
#include "core/reports/Turnover.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/transactions/Pricing.h"
#include "core/transactions/Returns.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace norvex;

namespace {

// The indexes the engine plans to use for each statement text.
QSet<QString> indexesPlanned(Database& db, const QSet<QString>& statements) {
    // The pattern takes the index name from a plan row's detail text, whether the plan reads the
    // index alone or goes back to the table; table scans and primary-key lookups give no match and
    // add nothing.
    static const QRegularExpression usingIndex(QStringLiteral("USING (?:COVERING )?INDEX (\\w+)"));
    QSet<QString> used;
    for (const QString& sql : statements) {
        // Each collected statement is planned rather than run, so the check sees the index choice
        // for the exact text the program sent.
        Statement plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        while (plan.next()) {
            const QRegularExpressionMatch m = usingIndex.match(plan.text("detail"));
            if (m.hasMatch()) {
                used.insert(m.captured(1));
            }
        }
    }
    return used;
}

} // namespace

TEST(StoreIndexes, EveryIndexIsPlannedForByAStatementOfTheProgram) {
    // The plans come from EXPLAIN QUERY PLAN and sqlite_master, so the test is skipped when the
    // tests run against the shared server store.
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the store file's query plans";
    }
    test::TempStore store;
    Database& db = store.db();
    const QDateTime now = store.clock().now();
    // The demo rows make sure the lookups below find a card, a member and a sale to pass to the
    // program's functions.
    fillDemoStore(db, now);

    QSet<QString> statements;
    // From here on, the text of every statement the store runs is collected. The set keeps a
    // statement that runs many times only once.
    db.observeStatements([&](const QString& sql) { statements.insert(sql); });

    const QDate today = now.date();
    const QDate monthAgo = today.addDays(-30);
    // card must have a return record and must not be the walk-in card. It is deleted near the end,
    // so it must differ from member.
    const QString card =
        db.scalar("SELECT MberID FROM thjl WHERE MberID <> ? LIMIT 1", {QString(kWalkInCardNumber)})
            .toString();
    ASSERT_FALSE(card.isEmpty());
    // member is the newest sale's member, excluding both the walk-in card and card. Deleting card
    // therefore leaves member's records in place for the calls that use it.
    const QString member = db.scalar("SELECT MberID FROM con WHERE MberID NOT IN (?, ?) "
                                     "ORDER BY id DESC LIMIT 1",
                                     {QString(kWalkInCardNumber), card})
                               .toString();
    ASSERT_FALSE(member.isEmpty());
    const qint64 sale = db.scalar("SELECT max(id) FROM con").toLongLong();

    // The counter: a member's panel, a sale's lines, the search, pricing and a return.
    loadMemberAccount(db, member);
    loadConsumptionDetail(db, sale);
    MemberSearchIndex search(db);
    search.search(db.scalar("SELECT tel FROM mber WHERE tel <> '' LIMIT 1").toString());
    const QString goods = db.scalar("SELECT spid FROM sp LIMIT 1").toString();
    memberDiscount(db, goods, db.scalar("SELECT name FROM lv LIMIT 1").toString());
    returnableAmount(db, sale);
    listGoods(db, {GoodsQuery::Kind::Category, db.scalar("SELECT lb FROM sp LIMIT 1").toString()},
              true);

    // The member list and the searches.
    for (const AdvancedSearchCriteria& c :
         {AdvancedSearchCriteria{.name = db.scalar("SELECT name FROM mber LIMIT 1").toString()},
          AdvancedSearchCriteria{.phone = "13800000000"}}) {
        // One search by name and one by phone, so that the statement for each filter is planned.
        runMemberQuery(db, buildAdvancedSearch(c), 0, 20);
    }
    birthdaysDue(db, today, 7);
    eventsDue(db, today);
    shouldShowReminders(db, today);

    // Reports and record lists over the last month, and one member's.
    dailyTurnover(db, monthAgo, today);
    consumptionRecords(db, {monthAgo, today, QString(), QString()});
    consumptionRecords(db, {monthAgo, today, QString(), member});
    consumptionDetail(db, {monthAgo, today, QString(), member});
    goodsStatistics(db, {monthAgo, today, QString(), QString()});
    // Each record query runs once for all members and once for one member, since a member filter
    // can be planned with a different index.
    for (const QString& who : {QString(), member}) {
        queryRecharges(db, {monthAgo, today, QString(), QString(), who});
        queryRedemptions(db, {monthAgo, today, QString(), QString(), who});
        queryReturns(db, {monthAgo, today, QString(), QString(), who});
    }
    // Three runs of queryTransfers: unfiltered, then with member in the sixth place of the filter,
    // then in the seventh.
    queryTransfers(db, {monthAgo, today, QString(), QString(), QString(), QString(), QString()});
    queryTransfers(db, {monthAgo, today, QString(), QString(), QString(), member, QString()});
    queryTransfers(db, {monthAgo, today, QString(), QString(), QString(), QString(), member});
    queryHandovers(db, HandoverWindow::ByLoginTime, now.addDays(-30), now);
    queryHandovers(db, HandoverWindow::ByHandoverTime, now.addDays(-30), now);
    querySystemLog(db, monthAgo, today, QString());
    queryLedger(db, member, monthAgo, today);
    queryLedger(db, QString(), monthAgo, today);
    handoverStatistics(db, QStringLiteral("admin"), now.addDays(-1), now);
    checkStore(db);

    // Changes that reach a member's records by card number, and the levels in use.
    lossReportRefusal(db, member);
    // Deleting a member and a level reaches the statements that find records by card number and
    // check whether a level is in use.
    ASSERT_TRUE(deleteMember(db, test::actor(), card, now).deleted);
    deleteLevel(db, test::actor(),
                db.scalar("SELECT name FROM lv ORDER BY rowid DESC LIMIT 1").toString());
    // An empty observer stops the collecting, so the test's own catalogue and plan queries below
    // are not added to the set.
    db.observeStatements({});

    QSet<QString> unplanned;
    // Unique indexes are left out, and so are the automatic ones, which have no sql text. Only the
    // indexes the schema creates for speed are checked.
    Statement indexes = db.query("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                 "sql IS NOT NULL AND sql NOT LIKE 'CREATE UNIQUE%'");
    const QSet<QString> planned = indexesPlanned(db, statements);
    while (indexes.next()) {
        if (!planned.contains(indexes.text("name"))) {
            unplanned.insert(indexes.text("name"));
        }
    }
    // Comparing with an empty list makes a failure print the names of the indexes that no
    // statement used.
    EXPECT_EQ(QStringList(unplanned.begin(), unplanned.end()), QStringList());
    // The count shows the observer really received the program's statements, so an empty or
    // unplanned set cannot pass unnoticed.
    EXPECT_GT(statements.size(), 50);
}
