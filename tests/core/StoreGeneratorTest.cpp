/*
 * Tests the generator that fills a store from GeneratorOptions. Equal seeds must give equal rows,
 * row counts must follow the options, records must refer to stored rows and agree in their sums,
 * and dates and amounts must be in the store's own formats. Each test generates a 200-member shop
 * into a fresh TempStore and reads it back through Database queries. digests hashes each generated
 * table so whole stores can be compared. Every test is skipped when store tests run shared, since
 * the generator writes store files.
 */
#include "StoreGenerator.h"
#include "TempStore.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <map>

using namespace norvex;

namespace {

GeneratorOptions tinyShop(quint64 seed) {
    // Only the seed and member count are set; every other option keeps its default.
    GeneratorOptions o;
    o.seed = seed;
    o.members = 200;
    return o;
}

// These are the tables the generator fills. mber_change is not among them, and
// CountsFollowTheOptions checks that it gains no rows.
const char* const kGeneratedTables[] = {"lv",  "splb",    "sp",   "mber",
                                        "con", "xiangxi", "czjl", "thjl"};

// Every generated row in store order, hashed per table with its values' types.
std::map<std::string, QByteArray> digests(Database& db) {
    std::map<std::string, QByteArray> result;
    for (const char* table : kGeneratedTables) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Rows are taken in rowid order, so the digest also differs when the same rows were
        // written in another order.
        Statement s = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        while (s.next()) {
            for (int c = 0; c < s.columnCount(); ++c) {
                const QVariant v = s.value(c);
                // Each value carries its type id and ends in a separator byte, and each row ends
                // in another. The integer 5 and the text "5" therefore hash differently, and
                // values cannot run together across column or row borders.
                hash.addData(QByteArray::number(v.typeId()) + ':' + v.toString().toUtf8() + '\x1f');
            }
            hash.addData("\x1e");
        }
        result[table] = hash.result();
    }
    return result;
}

qint64 count(Database& db, const QString& sql) {
    return db.scalar(sql).toLongLong();
}

} // namespace

TEST(StoreGenerator, SameSeedGivesTheSameStore) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the generator writes store files";
    }
    // The two seed-7 stores must match in every table, and the seed-8 store must differ.
    test::TempStore first, second, other;
    generateStore(first.db(), tinyShop(7));
    generateStore(second.db(), tinyShop(7));
    generateStore(other.db(), tinyShop(8));
    const auto a = digests(first.db());
    EXPECT_EQ(a, digests(second.db()));
    const auto c = digests(other.db());
    // Only these five tables must differ between seeds; lv, splb and sp are not checked for
    // difference.
    for (const char* table : {"mber", "con", "xiangxi", "czjl", "thjl"}) {
        EXPECT_NE(a.at(table), c.at(table)) << table;
    }
}

TEST(StoreGenerator, CountsFollowTheOptions) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the generator writes store files";
    }
    test::TempStore store;
    Database& db = store.db();
    // The count is taken before generating, so the check shows the generator adds no change-log
    // rows, whatever a new store already holds.
    const qint64 logBefore = count(db, "SELECT count(*) FROM mber_change");
    generateStore(db, tinyShop(1));
    const std::pair<const char*, qint64> expected[] = {
        {"mber", 201}, // and the walk-in member
        {"con", 200},  {"czjl", 50}, {"thjl", 2}, {"sp", 200}, {"splb", 10}, {"lv", 5},
    };
    for (const auto& [table, rows] : expected) {
        EXPECT_EQ(count(db, QStringLiteral("SELECT count(*) FROM %1").arg(table)), rows) << table;
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM mber_change"), logBefore);
    // An id fails if it is not twelve characters or if GLOB '*[^0-9]*' finds any non-digit in it,
    // so both kinds of bad id are counted together.
    EXPECT_EQ(count(db, "SELECT count(*) FROM mber WHERE length(id) <> 12 OR id GLOB '*[^0-9]*'"),
              0);
    // Both goods sales (boolsp 1) and direct sales (boolsp 0) must appear.
    EXPECT_GT(count(db, "SELECT count(*) FROM con WHERE boolsp = 1"), 0);
    EXPECT_GT(count(db, "SELECT count(*) FROM con WHERE boolsp = 0"), 0);
}

TEST(StoreGenerator, RecordsReferToStoredRowsAndAgree) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the generator writes store files";
    }
    test::TempStore store;
    Database& db = store.db();
    generateStore(db, tinyShop(3));
    // Each query lists the rows that break one rule, and the test needs every query to return
    // none. In the line-count rule, boolsp 0 gives the range 0 to 0 and boolsp 1 gives 1 to 5.
    const char* const mustBeEmpty[] = {
        "SELECT MberID FROM con WHERE MberID NOT IN (SELECT id FROM mber)",
        "SELECT MberID FROM czjl WHERE MberID NOT IN (SELECT id FROM mber)",
        "SELECT MberID FROM thjl WHERE MberID NOT IN (SELECT id FROM mber)",
        "SELECT conid FROM xiangxi WHERE conid NOT IN (SELECT id FROM con WHERE boolsp = 1)",
        "SELECT conid FROM thjl WHERE conid NOT IN (SELECT id FROM con)",
        "SELECT spid FROM xiangxi WHERE spid NOT IN (SELECT spid FROM sp)",
        "SELECT lb FROM sp WHERE lb NOT IN (SELECT name FROM splb)",
        // goods sales have one to five lines, direct sales none
        "SELECT id FROM con c WHERE (SELECT count(*) FROM xiangxi WHERE conid = c.id) NOT BETWEEN "
        "c.boolsp AND 5 * c.boolsp",
        // a member's level is the highest one its points reach
        "SELECT id FROM mber m WHERE id <> '000000000000' AND lv IS NOT "
        "(SELECT name FROM lv WHERE jf <= m.jf ORDER BY jf DESC LIMIT 1)",
        // the walk-in customer pays cash and earns nothing
        "SELECT id FROM con WHERE MberID = '000000000000' AND (czkfk <> 0 OR jf <> 0)",
    };
    for (const char* sql : mustBeEmpty) {
        EXPECT_FALSE(db.query(sql).next()) << sql;
    }

    // Card and cash paid on a goods sale must equal the sum of its line amounts. compareAmounts is
    // used as a three-way comparison, with 0 meaning equal.
    Statement goodsSales = db.query("SELECT c.czkfk + c.xjfk AS paid, sum(x.je) AS lines "
                                    "FROM con c JOIN xiangxi x ON x.conid = c.id GROUP BY c.id");
    while (goodsSales.next()) {
        EXPECT_EQ(compareAmounts(goodsSales.real("paid"), goodsSales.real("lines")), 0);
    }
    // A return never exceeds what the sale paid, and thfs is true exactly when the sale was paid
    // partly by card.
    Statement returns = db.query("SELECT t.je, c.czkfk + c.xjfk AS paid, t.thfs, c.czkfk "
                                 "FROM thjl t JOIN con c ON c.id = t.conid");
    while (returns.next()) {
        EXPECT_LE(compareAmounts(returns.real("je"), returns.real("paid")), 0);
        EXPECT_EQ(returns.boolean("thfs"), returns.real("czkfk") > 0);
    }
    // total() gives 0.0 for a member with no recharges where sum() would give NULL, so a member
    // who never recharged must have an ljczje of 0.
    Statement recharged = db.query(
        "SELECT m.ljczje, (SELECT total(czje) FROM czjl WHERE MberID = m.id) AS sum FROM mber m");
    while (recharged.next()) {
        EXPECT_EQ(compareAmounts(recharged.real("ljczje"), recharged.real("sum")), 0);
    }
}

TEST(StoreGenerator, DatesAndAmountsAreAsTheStoreKeepsThem) {
    if (test::sharedStoreTests()) {
        GTEST_SKIP() << "the generator writes store files";
    }
    test::TempStore store;
    Database& db = store.db();
    GeneratorOptions options = tinyShop(5);
    generateStore(db, options);
    // Every generated time must fall within a year that starts at midnight on firstDay: the start
    // is included, and the same moment one year later is not.
    const QDateTime yearStart(options.firstDay, QTime(0, 0));
    const QDateTime yearEnd = yearStart.addYears(1);
    const char* const times[] = {
        "SELECT createtime FROM mber WHERE rowid > 1", // after the delivered walk-in member
        "SELECT createtime FROM con",
        "SELECT createtime FROM czjl",
        "SELECT createtime FROM thjl",
    };
    for (const char* sql : times) {
        Statement s = db.query(sql);
        while (s.next()) {
            const QString text = s.text("createtime");
            // Parsing with kStoreDateTimeFormat fails on any other layout, so isValid checks the
            // text's format as well as its value.
            const QDateTime t = QDateTime::fromString(text, kStoreDateTimeFormat);
            ASSERT_TRUE(t.isValid()) << sql << ": " << text.toStdString();
            EXPECT_TRUE(t >= yearStart && t < yearEnd) << sql << ": " << text.toStdString();
        }
    }
    const std::pair<const char*, const char*> amounts[] = {
        {"mber", "ye"},   {"mber", "csje"},  {"mber", "ljczje"},  {"con", "czkfk"},
        {"con", "xjfk"},  {"xiangxi", "dj"}, {"xiangxi", "zhdj"}, {"xiangxi", "je"},
        {"czjl", "ssje"}, {"czjl", "czje"},  {"thjl", "je"},      {"sp", "jj"},
        {"sp", "sj"},     {"lv", "csje"},
    };
    for (const auto& [table, column] : amounts) {
        Statement s = db.query(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
        while (s.next()) {
            // A value that equals its own two-decimal rounding has nothing beyond the second
            // decimal. For example, 12.345 would round to a different value and fail.
            const double x = s.real(column);
            // at most two decimals and nothing beyond: exactly the rounded amount
            ASSERT_EQ(x, roundAmount(x, 2)) << table << "." << column;
        }
    }
}
