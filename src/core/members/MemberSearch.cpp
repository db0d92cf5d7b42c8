#include "MemberSearch.h"

#include "core/store/Database.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace norvex {

namespace {

// Beyond these, loading every member again is cheaper than replaying changes one by one.
constexpr qint64 kMaxPendingChanges = 1000;
constexpr std::size_t kMaxChangedMembers = 1000;

// The case folding of `like`: ASCII letters only.
void appendLowered(QByteArray& out, const char* bytes, qsizetype size) {
    // `like` reads text only up to a NUL character.
    size = qsizetype(strnlen(bytes, std::size_t(size)));
    const qsizetype from = out.size();
    out.append(bytes, size);
    for (char* c = out.data() + from; c != out.data() + out.size(); ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            *c = char(*c - 'A' + 'a');
        }
    }
}

// "id\nname\n": the search text never contains '\n' here, so no match spans two fields.
QByteArray memberRecord(const QByteArray& id, const QByteArray& name) {
    QByteArray record;
    appendLowered(record, id.constData(), id.size());
    record.append('\n');
    appendLowered(record, name.constData(), name.size());
    record.append('\n');
    return record;
}

std::uint32_t hashId(const char* bytes, std::size_t size) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ std::uint8_t(bytes[i])) * 16777619u;
    }
    return h;
}

std::uint32_t hashId(const QString& id) {
    const QByteArray utf8 = id.toUtf8();
    return hashId(utf8.constData(), std::size_t(utf8.size()));
}

bool contains(const char* haystack, std::size_t size, const QByteArray& needle) {
    return memmem(haystack, size, needle.constData(), std::size_t(needle.size())) != nullptr;
}

// The operator's text as a literal inside `like '%...%' escape '\'`.
QString likeContains(const QString& text) {
    QString escaped = text;
    escaped.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
    return '%' + escaped + '%';
}

std::vector<qint64> likeQueryRowids(const Database& db, const QString& text, int limit) {
    Statement s = db.query("SELECT rowid FROM mber WHERE id LIKE ?1 ESCAPE '\\' OR "
                           "name LIKE ?1 ESCAPE '\\' OR tel = ?2 ORDER BY rowid LIMIT ?3",
                           {likeContains(text), text, limit});
    std::vector<qint64> rowids;
    while (s.next()) {
        rowids.push_back(s.integer("rowid"));
    }
    return rowids;
}

// The level is read here rather than kept: it changes with points and is not in the change log.
std::vector<MemberHit> readHits(const Database& db, const std::vector<qint64>& rowids) {
    std::vector<MemberHit> hits;
    for (qint64 rowid : rowids) {
        Statement s = db.query("SELECT id, name, lv FROM mber WHERE rowid = ?", {rowid});
        if (s.next()) {
            hits.push_back({s.text("id"), s.text("name"), s.text("lv")});
        }
    }
    return hits;
}

} // namespace

MemberSearchIndex::MemberSearchIndex(const Database& db) : db_(db) {}

void MemberSearchIndex::invalidate() {
    built_ = false;
    seenSeq_ = 0;
    text_ = QByteArray();
    start_ = {};
    rowid_ = {};
    idHash_ = {};
    stale_ = {};
    changed_.clear();
}

std::size_t MemberSearchIndex::memoryBytes() const {
    std::size_t bytes = std::size_t(text_.capacity()) + start_.capacity() * sizeof(std::uint32_t) +
                        rowid_.capacity() * sizeof(qint64) +
                        idHash_.capacity() * sizeof(std::uint32_t) + stale_.capacity() / 8;
    for (const auto& [rowid, member] : changed_) {
        bytes += sizeof(rowid) + sizeof(member) + std::size_t(member.text.capacity()) +
                 std::size_t(member.id.capacity()) * sizeof(QChar);
    }
    return bytes;
}

std::vector<MemberHit> MemberSearchIndex::search(const QString& text, int limit) {
    if (limit <= 0) {
        return {};
    }
    const QByteArray utf8 = text.toUtf8();
    // Inside a caller's transaction the changes seen may still be rolled back, and a text with a
    // line break or NUL does not fit the in-memory records: the store answers those itself.
    if (db_.inTransaction() || utf8.contains('\n') || utf8.contains('\0')) {
        return readHits(db_, likeQueryRowids(db_, text, limit));
    }
    if (!built_ && !buildOnSearch_) {
        // The members found and the rows read for them come from the same state of the store.
        const ReadTransaction snapshot(db_);
        return readHits(db_, likeQueryRowids(db_, text, limit));
    }
    // The change log and the members read agree even while another counter writes.
    const ReadTransaction snapshot(db_);
    sync();
    QByteArray needle;
    appendLowered(needle, utf8.constData(), utf8.size());
    std::vector<qint64> rowids = matchingRowids(needle, limit);
    Statement byTel =
        db_.query("SELECT rowid FROM mber WHERE tel = ? ORDER BY rowid LIMIT ?", {text, limit});
    while (byTel.next()) {
        rowids.push_back(byTel.integer("rowid"));
    }
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    rowids.resize(std::min(rowids.size(), std::size_t(limit)));
    return readHits(db_, rowids);
}

void MemberSearchIndex::sync() {
    const qint64 seq = db_.scalar("SELECT max(seq) FROM mber_change").toLongLong();
    // A log that went back (a restored file, a rolled-back change) cannot be replayed.
    if (built_ && (seq < seenSeq_ || changed_.size() > kMaxChangedMembers)) {
        invalidate();
    }
    if (built_ && seq > seenSeq_ && !applyChanges()) {
        invalidate();
    }
    if (!built_) {
        build(seq);
    }
}

void MemberSearchIndex::build(qint64 seq) {
    invalidate(); // the old members go before the new ones are read
    Snapshot snapshot;
    snapshot.seq_ = seq;
    readMembers(db_, snapshot, {});
    adopt(std::move(snapshot));
}

std::optional<MemberSearchIndex::Snapshot> MemberSearchIndex::loadSnapshot(const Database& db,
                                                                           std::stop_token stop) {
    // The log's position and the members read agree even while another counter writes.
    const ReadTransaction read(db);
    Snapshot snapshot;
    snapshot.seq_ = db.scalar("SELECT max(seq) FROM mber_change").toLongLong();
    if (!readMembers(db, snapshot, stop)) {
        return std::nullopt;
    }
    return snapshot;
}

bool MemberSearchIndex::readMembers(const Database& db, Snapshot& into,
                                    const std::stop_token& stop) {
    QByteArray& text = into.text_;
    // Rowids are dense unless many members were deleted: the highest is a cheap size estimate,
    // and growing by doubling would leave the discarded copies in the process.
    const auto estimate = std::size_t(
        std::clamp<qint64>(db.scalar("SELECT max(rowid) FROM mber").toLongLong(), 0, 1 << 24));
    into.start_.reserve(estimate);
    into.rowid_.reserve(estimate);
    into.idHash_.reserve(estimate);
    text.reserve(qsizetype(estimate) * 24);
    // Read with the engine's own text, not through QString: a million rows are loaded here.
    Statement s = db.prepare("SELECT rowid, id, name FROM mber ORDER BY rowid");
    for (std::size_t row = 0; s.next(); ++row) {
        if (row % 4096 == 0 && stop.stop_requested()) {
            return false;
        }
        const QByteArrayView id = s.utf8At(1);
        const QByteArrayView name = s.utf8At(2);
        if (std::size_t(text.size()) + std::size_t(id.size() + name.size()) + 2 >
            std::numeric_limits<std::uint32_t>::max()) {
            throw StoreError(QStringLiteral("会员太多，无法建立查找索引"));
        }
        into.start_.push_back(std::uint32_t(text.size()));
        into.rowid_.push_back(s.integerAt(0));
        into.idHash_.push_back(hashId(id.data() ? id.data() : "", std::size_t(id.size())));
        appendLowered(text, id.data() ? id.data() : "", int(id.size()));
        text.append('\n');
        appendLowered(text, name.data() ? name.data() : "", int(name.size()));
        text.append('\n');
    }
    text.squeeze();
    into.start_.shrink_to_fit();
    into.rowid_.shrink_to_fit();
    into.idHash_.shrink_to_fit();
    return true;
}

void MemberSearchIndex::adopt(Snapshot snapshot) {
    invalidate();
    text_ = std::move(snapshot.text_);
    start_ = std::move(snapshot.start_);
    rowid_ = std::move(snapshot.rowid_);
    idHash_ = std::move(snapshot.idHash_);
    stale_.assign(rowid_.size(), false);
    seenSeq_ = snapshot.seq_;
    built_ = true;
}

// Each log row names the card number before and after a change. The member that had `oldid`
// is reloaded, and so is the member that has `newid` now: together they reach every row that
// was inserted, renamed, re-numbered or deleted. False, with nothing applied, when there are too
// many to be worth it. Rows are counted, not seq numbers: a bulk load leaves a gap in them.
bool MemberSearchIndex::applyChanges() {
    struct Change {
        qint64 seq;
        QVariant oldId, newId;
    };
    std::vector<Change> changes;
    Statement log =
        db_.query("SELECT seq, oldid, newid FROM mber_change WHERE seq > ? ORDER BY seq LIMIT ?",
                  {seenSeq_, kMaxPendingChanges + 1});
    while (log.next()) {
        changes.push_back({log.integer("seq"), log.value("oldid"), log.value("newid")});
    }
    if (changes.size() > std::size_t(kMaxPendingChanges)) {
        return false;
    }
    for (const Change& c : changes) {
        if (!c.oldId.isNull()) {
            reloadEntriesWithId(c.oldId.toString());
        }
        if (!c.newId.isNull()) {
            const QVariant rowid =
                db_.scalar("SELECT rowid FROM mber WHERE id = ?", {c.newId.toString()});
            if (!rowid.isNull()) {
                reloadRowid(rowid.toLongLong());
            }
        }
        seenSeq_ = c.seq;
    }
    return true;
}

void MemberSearchIndex::reloadEntriesWithId(const QString& id) {
    const std::uint32_t hash = hashId(id);
    std::vector<qint64> rowids;
    for (std::size_t i = 0; i < idHash_.size(); ++i) {
        // A hash collision only reloads one member more.
        if (idHash_[i] == hash && !stale_[i]) {
            rowids.push_back(rowid_[i]);
        }
    }
    for (const auto& [rowid, member] : changed_) {
        if (member.id == id) {
            rowids.push_back(rowid);
        }
    }
    for (qint64 rowid : rowids) {
        reloadRowid(rowid);
    }
}

void MemberSearchIndex::reloadRowid(qint64 rowid) {
    // Read before touching anything, so a failed read leaves the index as it was.
    Statement s = db_.query("SELECT id, name FROM mber WHERE rowid = ?", {rowid});
    const bool exists = s.next();
    const auto loaded = std::lower_bound(rowid_.begin(), rowid_.end(), rowid);
    if (loaded != rowid_.end() && *loaded == rowid) {
        stale_[std::size_t(loaded - rowid_.begin())] = true;
    }
    if (exists) {
        const QString id = s.text("id");
        changed_[rowid] = Changed{id, memberRecord(id.toUtf8(), s.text("name").toUtf8())};
    } else {
        changed_.erase(rowid);
    }
}

std::vector<qint64> MemberSearchIndex::matchingRowids(const QByteArray& needle, int limit) const {
    std::vector<qint64> rowids;
    const char* text = text_.constData();
    const std::size_t size = std::size_t(text_.size());
    std::size_t from = 0;
    while (rowids.size() < std::size_t(limit) && from < size) {
        const void* found =
            memmem(text + from, size - from, needle.constData(), std::size_t(needle.size()));
        if (!found) {
            break;
        }
        const std::size_t at = std::size_t(static_cast<const char*>(found) - text);
        const std::size_t record =
            std::size_t(std::upper_bound(start_.begin(), start_.end(), at) - start_.begin()) - 1;
        if (!stale_[record]) {
            rowids.push_back(rowid_[record]);
        }
        from = record + 1 < start_.size() ? start_[record + 1] : size;
    }
    // Changed members are few; their matches merge by rowid with the ones above.
    int fromChanged = 0;
    for (const auto& [rowid, member] : changed_) {
        if (fromChanged == limit) {
            break;
        }
        if (contains(member.text.constData(), std::size_t(member.text.size()), needle)) {
            rowids.push_back(rowid);
            ++fromChanged;
        }
    }
    return rowids;
}

} // namespace norvex
