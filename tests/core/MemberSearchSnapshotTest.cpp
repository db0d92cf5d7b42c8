/*
 * Tests MemberSearchIndex snapshots. A Snapshot is read by loadSnapshot on a second connection of
 * the same store, then adopted by an index on the first connection. After adopting, every text in
 * kTexts must give the same hits as an index that built itself. Changes made between reading and
 * adopting must still be found, turning off building on search leaves the store to answer until a
 * snapshot is adopted, and a stop request makes the load return nothing.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/members/MemberSearch.h"
#include "core/store/Schema.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace norvex {
// Defined beside the search's other tests, in the same program.
void PrintTo(const MemberHit& h, std::ostream* os);
} // namespace norvex

using namespace norvex;

namespace {

// A null QVariant, so the member gets NULL in name or tel rather than an empty text.
const QVariant kNull;

void addMember(Database& db, const QString& id, const QVariant& name, const QVariant& tel) {
    test::addMember(db, id, {{"name", name}, {"tel", tel}, {"lv", kDefaultLevelName}});
}

// A few members of every kind the search tells apart, with a gap in the rowids.
void addMembers(Database& db) {
    // These cover Chinese and ASCII names, a card number holding % and _, a member without name,
    // one without phone, and an accented letter.
    addMember(db, "100200300401", "王小明", "13800138000");
    addMember(db, "100200300402", "王芳", "13912345678");
    addMember(db, "200300400501", "李王", "13800138001");
    addMember(db, "AB12CD", "Alice Wong", "021-5550101");
    addMember(db, "555%00_12", "折扣%会员", "13600000000");
    addMember(db, "400500600701", kNull, "13500000000");
    addMember(db, "400500600702", "Émile Zola", kNull);
    // 700800900001 is added after this delete, so it comes after the gap in rowid order.
    db.execute("DELETE FROM mber WHERE id = '200300400501'");
    addMember(db, "700800900001", "王五", "13300000000");
}

// The texts take in the empty text, a Chinese character, digits inside card numbers, a lower-case
// card number, an exact phone, %, an accented name and a full card number. Some texts match only
// after a change adds a member, and some match nothing.
const QString kTexts[] = {"",        "王",    "0300",         "ab12cd", "13800138000", "%",
                          "4005006", "émile", "700800900001", "赵",     "新会员",      "999"};

// What an index built the usual way, by its first search, finds for every text now.
std::vector<std::vector<MemberHit>> builtHits(const Database& db) {
    // A fresh index is made on each call, so its hits reflect the store as it is at that moment.
    MemberSearchIndex built(db);
    std::vector<std::vector<MemberHit>> hits;
    for (const QString& text : kTexts) {
        hits.push_back(built.search(text));
    }
    return hits;
}

void expectSameHits(MemberSearchIndex& index, const Database& db) {
    const std::vector<std::vector<MemberHit>> expected = builtHits(db);
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        SCOPED_TRACE(kTexts[i].toStdString());
        EXPECT_EQ(index.search(kTexts[i]), expected[i]);
    }
}

// The snapshot is read on a connection of its own, as a background load does.
MemberSearchIndex::Snapshot snapshotOf(test::TempStore& store) {
    auto other = store.another();
    // Called without a stop token, so an empty result here can only mean the load ended on its
    // own, and the throw turns that into a test failure.
    std::optional<MemberSearchIndex::Snapshot> snapshot = MemberSearchIndex::loadSnapshot(*other);
    if (!snapshot) {
        throw std::runtime_error("the snapshot stopped without being asked to");
    }
    return std::move(*snapshot);
}

} // namespace

TEST(MemberSearchSnapshot, AdoptedSnapshotFindsWhatABuiltIndexFinds) {
    test::TempStore store;
    Database& db = store.db();
    addMembers(db);
    MemberSearchIndex::Snapshot snapshot = snapshotOf(store);
    // The snapshot holds one entry per stored member and records the highest seq of mber_change at
    // the time it was read.
    EXPECT_EQ(snapshot.members(), std::size_t(db.scalar("SELECT count(*) FROM mber").toLongLong()));
    EXPECT_EQ(snapshot.seq(), db.scalar("SELECT max(seq) FROM mber_change").toLongLong());

    MemberSearchIndex index(db);
    index.adopt(std::move(snapshot));
    EXPECT_TRUE(index.isBuilt());
    // The adopted index must report the same memory as one that built itself through a search.
    EXPECT_EQ(index.memoryBytes(), [&] {
        MemberSearchIndex built(db);
        built.search("");
        return built.memoryBytes();
    }());
    expectSameHits(index, db);
    EXPECT_EQ(index.search("王").size(), 3u); // 王小明, 王芳, 王五: the comparison is not empty

    // Adopting over a built index replaces what it held.
    addMember(db, "900000000009", "赵新会员", "13999999999");
    // The snapshot is read after the new member was added, so 赵 is found.
    index.adopt(snapshotOf(store));
    expectSameHits(index, db);
    EXPECT_EQ(index.search("赵").size(), 1u);
}

// Each case uses a new store, which is seeded, snapshotted and then changed before adopt. The
// changes include a rowid reused after a deletion, a write from another connection and 1,500
// inserts in one transaction. Every text must then match a freshly built index.
TEST(MemberSearchSnapshot, ChangesMadeAfterTheSnapshotWasReadAreFoundOnceAdopted) {
    using Change = std::function<void(test::TempStore&)>;
    const std::pair<const char*, Change> cases[] = {
        {"nothing changed", [](test::TempStore&) {}},
        {"registration",
         [](test::TempStore& s) { addMember(s.db(), "900000000001", "赵新会员", "13999999999"); }},
        {"rename",
         [](test::TempStore& s) {
             s.db().execute("UPDATE mber SET name = '赵六' WHERE id = '100200300401'");
         }},
        {"new card number",
         [](test::TempStore& s) {
             s.db().execute("UPDATE mber SET id = '999888777666' WHERE id = '100200300402'");
         }},
        {"new phone",
         [](test::TempStore& s) {
             s.db().execute("UPDATE mber SET tel = '13800138000' WHERE id = 'AB12CD'");
         }},
        {"deletion",
         [](test::TempStore& s) { s.db().execute("DELETE FROM mber WHERE id = '700800900001'"); }},
        {"deletion of the last member and its rowid reused",
         [](test::TempStore& s) {
             s.db().execute("DELETE FROM mber WHERE rowid = (SELECT max(rowid) FROM mber)");
             addMember(s.db(), "123123123123", "王后来", "13000000000");
         }},
        {"registration through another connection",
         [](test::TempStore& s) {
             auto other = s.another();
             addMember(*other, "800000000008", "王他处", "13800138000");
         }},
        {"more registrations than are worth replaying",
         [](test::TempStore& s) {
             Transaction tx(s.db());
             for (int i = 0; i < 1500; ++i) {
                 addMember(s.db(), QString("7%1").arg(i, 11, 10, QChar('0')), "王批量", kNull);
             }
             tx.commit();
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        test::TempStore store;
        addMembers(store.db());
        MemberSearchIndex::Snapshot snapshot = snapshotOf(store);
        change(store);
        MemberSearchIndex index(store.db());
        // With building on search off, the index can only hold what adopt gave it plus what it
        // catches up on. It cannot rebuild from the store and hide a stale snapshot.
        index.setBuildOnSearch(false);
        index.adopt(std::move(snapshot));
        expectSameHits(index, store.db());
        EXPECT_TRUE(index.isBuilt());
    }
}

// With building off and nothing adopted, search answers from the store: hits match, isBuilt stays
// false and memoryBytes is 0. After adopt, later inserts are still found. invalidate returns to
// answering from the store until building on search is turned back on and the next search builds
// the index.
TEST(MemberSearchSnapshot, WithoutBuildingOnSearchTheStoreAnswersUntilASnapshotIsAdopted) {
    test::TempStore store;
    Database& db = store.db();
    addMembers(db);
    MemberSearchIndex index(db);
    index.setBuildOnSearch(false);
    expectSameHits(index, db);
    // The second argument caps the hits: 2 of the three 王 members.
    EXPECT_EQ(index.search("王", 2).size(), 2u);
    EXPECT_FALSE(index.isBuilt());
    EXPECT_EQ(index.memoryBytes(), 0u);

    // Changes are seen at once, as nothing is kept.
    addMember(db, "900000000001", "赵新会员", "13999999999");
    db.execute("DELETE FROM mber WHERE id = '700800900001'");
    expectSameHits(index, db);
    EXPECT_FALSE(index.isBuilt());

    index.adopt(snapshotOf(store));
    addMember(db, "900000000002", "赵又一个", kNull);
    expectSameHits(index, db);
    EXPECT_EQ(index.search("赵").size(), 2u);
    EXPECT_TRUE(index.isBuilt());

    // Forgotten again, it waits for the next snapshot instead of loading by itself.
    index.invalidate();
    expectSameHits(index, db);
    EXPECT_FALSE(index.isBuilt());
    index.setBuildOnSearch(true);
    expectSameHits(index, db);
    EXPECT_TRUE(index.isBuilt());
}

TEST(MemberSearchSnapshot, AStopRequestedEndsTheLoadWithNothing) {
    test::TempStore store;
    addMembers(store.db());
    std::stop_source stop;
    // The stop is requested before the call, so the load ends with an empty optional. Writing and
    // a full load on the same connection work afterwards.
    stop.request_stop();
    EXPECT_FALSE(MemberSearchIndex::loadSnapshot(store.db(), stop.get_token()).has_value());
    // The read transaction ended with it: the connection writes as before.
    EXPECT_FALSE(store.db().inTransaction());
    addMember(store.db(), "900000000001", "赵新会员", kNull);
    EXPECT_TRUE(MemberSearchIndex::loadSnapshot(store.db()).has_value());
}
