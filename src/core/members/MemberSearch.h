#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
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
class MemberSearchIndex {
public:
    explicit MemberSearchIndex(const Database& db);

    std::vector<MemberHit> search(const QString& text, int limit = 14);

    // Forgets everything; the next search loads all members again.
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
    bool applyChanges();
    void reloadRowid(qint64 rowid);
    void reloadEntriesWithId(const QString& id);
    std::vector<qint64> matchingRowids(const QByteArray& needle, int limit) const;

    const Database& db_;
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
