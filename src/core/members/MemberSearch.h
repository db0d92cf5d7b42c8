#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

namespace norvex {

class Database;

struct MemberHit {
    QString id;
    QString name;
    QString level;
    friend bool operator==(const MemberHit&, const MemberHit&) = default;
};

// The counter's search box in magnetic-stripe mode: the first `limit` members, in store (rowid)
// order, whose card number or name contains the text (ASCII letters in either case, "%" and "_"
// as ordinary characters) or whose phone is exactly the text. A plain `like` scan decrypts every
// page of `mber`, so card numbers and names are kept in memory and matched there.
//
// The index follows the store through `mber_change`, which triggers fill on every insert, delete
// and change of a card number, name or phone; it is brought up to date before each search, so
// every change made through any connection is seen. Inside an open transaction the store is
// asked directly, as changes not yet committed may still be undone. Rowids are its key: after a
// VACUUM or a restore of the store file call invalidate().
//
// Loading every member takes half a second at a million of them. That load can be made on
// another thread, on a connection of its own (loadSearchSnapshot), and handed over with adopt().
class MemberSearchIndex {
public:
    // Every member's card number and name as the store held them when the change log stood at
    // one point; made on any thread from any connection, then moved to the index.
    class Snapshot {
    public:
        qint64 seq() const { return seq_; }
        std::size_t members() const { return rowid_.size(); }

    private:
        friend class MemberSearchIndex;
        qint64 seq_ = 0;
        QByteArray text_;
        std::vector<std::uint32_t> start_;
        std::vector<qint64> rowid_;
        std::vector<std::uint32_t> idHash_;
    };

    explicit MemberSearchIndex(const Database& db);

    std::vector<MemberHit> search(const QString& text, int limit = 14);

    // Reads every member and the change log's position in one read transaction of `db`, which
    // must not be inside a transaction. Nothing when `stop` was requested before it finished.
    // Throws StoreError.
    static std::optional<Snapshot> loadSnapshot(const Database& db, std::stop_token stop = {});
    // Installs members read elsewhere in place of what the index holds; the next search follows
    // the change log from the snapshot's position (or loads again when it cannot).
    void adopt(Snapshot snapshot);

    // On (the default), the first search loads every member. Off, a search made while the
    // index is not built asks the store, with the same hits, and leaves it unbuilt: a load made
    // elsewhere is to be adopted. Once built, the index follows the store the same either way.
    void setBuildOnSearch(bool on) { buildOnSearch_ = on; }
    bool buildsOnSearch() const { return buildOnSearch_; }

    // Forgets everything; the next search loads all members again (or, with building on search
    // off, asks the store until a snapshot is adopted).
    void invalidate();
    bool isBuilt() const { return built_; }
    // Bytes held for the members (for sizing; excludes allocator overhead).
    std::size_t memoryBytes() const;

private:
    // A member changed since the bulk load, as it is now.
    struct Changed {
        QString id;      // exactly as stored
        QByteArray text; // "id\nname\n", lower-cased
    };

    void sync();
    void build(qint64 seq);
    // Appends every member to `into`; false when `stop` was requested first.
    static bool readMembers(const Database& db, Snapshot& into, const std::stop_token& stop);
    bool applyChanges();
    void reloadRowid(qint64 rowid);
    void reloadEntriesWithId(const QString& id);
    std::vector<qint64> matchingRowids(const QByteArray& needle, int limit) const;

    const Database& db_;
    bool buildOnSearch_ = true;
    bool built_ = false;
    qint64 seenSeq_ = 0;

    // Bulk-loaded members in rowid order: lower-cased "id\nname\n" records back to back, where
    // record i starts at start_[i]. A record whose member changed later is marked stale_ and
    // lives on in changed_.
    QByteArray text_;
    std::vector<std::uint32_t> start_;
    std::vector<qint64> rowid_;
    std::vector<std::uint32_t> idHash_; // of the exact card number, to find it after a delete
    std::vector<bool> stale_;
    std::map<qint64, Changed> changed_;
};

} // namespace norvex
