/*
 * Checks the member rows of an import table against the store's registration rules and stores the
 * rows that pass. checkMemberImport walks the data rows through one MemberRowRules, which fills a
 * Member for each row and returns either a refusal reason or nothing. The rules remember every
 * card number already seen, which is how repeats within the file are caught, so each check needs a
 * fresh instance. importMembers runs the same check again inside a transaction, inserts each
 * accepted member with its opening ledger row, writes one log entry and commits, so the preview
 * and the import apply the same rules.
 */
#include "MemberImport.h"

#include "core/members/Ledger.h"
#include "core/members/Registration.h"
#include "core/store/Database.h"
#include "core/store/Rights.h"
#include "core/store/Schema.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace norvex {

namespace {

const QString kLogMembersImported = QStringLiteral("导入会员");

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Takes the trimmed cell. An empty cell, the unknown word or "0" give 0; any other text, such as
// "M" or "3", refuses the row.
std::optional<int> sexFromText(const QString& cell) {
    if (cell.isEmpty() || cell == QStringLiteral("未知") || cell == QLatin1String("0")) {
        return 0;
    }
    if (cell == QStringLiteral("男") || cell == QLatin1String("1")) {
        return 1;
    }
    if (cell == QStringLiteral("女") || cell == QLatin1String("2")) {
        return 2;
    }
    return std::nullopt;
}

// The reason a member row is refused, or empty while it is fine; fills `m` as it goes.
class MemberRowRules {
public:
    // The existence query is prepared once and reused for every row. Levels are read once, so the
    // set stays fixed for the whole walk.
    MemberRowRules(Database& db, const MemberColumns& columns)
        : columns_(columns), taken_(db.prepare("SELECT 1 FROM mber WHERE id = ?")) {
        const QStringList names = levelNames(db);
        levels_ = QSet<QString>(names.begin(), names.end());
        // The first level is the default for a blank cell. With no levels in the store, the empty
        // default is not in the set, so every row is refused as having a missing level.
        firstLevel_ = names.isEmpty() ? QString() : names.first();
    }

    // Steps run in a fixed order: card number, repeat in the file, taken in the store, sex, level,
    // balance, points, expiry. The first failure is the reason given. On refusal `m` is left
    // partly filled, and the caller discards it.
    QString check(const NumberedRow& numbered, Member& m) {
        const QStringList& row = *numbered.cells;
        m.id = cellAt(row, columns_.cardNumber);
        if (m.id.isEmpty()) {
            return text(kImportCardNumberEmpty);
        }
        // Keeps the first row of each number: if rows 3 and 7 share a card number, row 7 is
        // refused naming row 3.
        if (const auto earlier = seen_.constFind(m.id); earlier != seen_.constEnd()) {
            return text(kImportCardNumberRepeated).arg(*earlier);
        }
        // The number is recorded before the store check. A number taken in the store that also
        // appears twice in the file is therefore refused as taken on its first row and as a repeat
        // of that row on its second.
        seen_.insert(m.id, numbered.row);
        // The walk-in card number is reserved, so it is refused like a number already in the
        // store.
        if (m.id == QLatin1String(kWalkInCardNumber) || isTaken(m.id)) {
            return text(kImportCardNumberTaken);
        }
        m.name = cellAt(row, columns_.name);
        m.phone = cellAt(row, columns_.phone);
        m.remark = cellAt(row, columns_.remark);
        const std::optional<int> sex = sexFromText(cellAt(row, columns_.sex));
        if (!sex) {
            return text(kImportSexInvalid);
        }
        m.sex = *sex;
        const QString level = cellAt(row, columns_.level);
        // A named level must match a store level exactly, after trimming.
        m.level = level.isEmpty() ? firstLevel_ : level;
        if (!levels_.contains(m.level)) {
            return text(kImportLevelMissing).arg(m.level);
        }
        if (QString reason = readBalance(cellAt(row, columns_.balance), m); !reason.isEmpty()) {
            return reason;
        }
        if (QString reason = readPoints(cellAt(row, columns_.points), m); !reason.isEmpty()) {
            return reason;
        }
        const QString expiry = cellAt(row, columns_.expiry);
        if (!expiry.isEmpty()) {
            const std::optional<QDate> date = strictDate(expiry);
            if (!date) {
                return text(kImportExpiryInvalid);
            }
            m.hasExpiry = true;
            m.expiry = QDateTime(*date, QTime(0, 0)); // a day, as the registration's date picker
        }
        return QString();
    }

private:
    // Only whether the query yields a row matters, not its content.
    bool isTaken(const QString& id) {
        taken_.bind(1, id);
        const bool found = taken_.next();
        taken_.run(); // resets for the next number
        return found;
    }

    // A blank cell leaves the balance at its default. A filled cell is checked in order: format,
    // then sign, then ceiling.
    static QString readBalance(const QString& cell, Member& m) {
        if (cell.isEmpty()) {
            return QString();
        }
        const std::optional<Money> balance = strictAmount(cell);
        if (!balance) {
            return text(kImportBalanceInvalid);
        }
        if (balance->sign() < 0) {
            return text(kImportBalanceNegative);
        }
        if (!balance->withinCeiling()) {
            return text(kAmountOutOfRange);
        }
        m.balance = *balance;
        // The imported balance is also the opening amount that the insert stores.
        m.openingAmount = *balance;
        return QString();
    }

    // A blank cell leaves the points at their default; "12.0" is accepted as 12.
    static QString readPoints(const QString& cell, Member& m) {
        if (cell.isEmpty()) {
            return QString();
        }
        const std::optional<qint64> points = strictWholeNumber(cell);
        if (!points) {
            return text(kImportPointsInvalid);
        }
        if (*points < 0) {
            return text(kImportPointsNegative);
        }
        if (!pointsWithinCeiling(*points)) {
            return text(kPointsOutOfRange);
        }
        m.points = *points;
        m.openingPoints = *points;
        return QString();
    }

    const MemberColumns& columns_;
    Statement taken_;
    QSet<QString> levels_;
    QString firstLevel_;
    QHash<QString, int> seen_; // card number -> the row it first appeared on
};

} // namespace

QStringList memberImportFieldNames() {
    return {QStringLiteral("会员卡号"), QStringLiteral("姓名"),     QStringLiteral("性别"),
            QStringLiteral("联系电话"), QStringLiteral("会员类型"), QStringLiteral("余额"),
            QStringLiteral("积分"),     QStringLiteral("截止日期"), QStringLiteral("备注")};
}

// Each field takes the leftmost header column that matches any of its aliases, so the order of
// aliases in a list does not decide between two matching columns. Fields with no match stay -1.
MemberColumns guessMemberColumns(const QStringList& header) {
    auto find = [&](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names) {
            list << QString::fromUtf8(name);
        }
        return findHeaderColumn(header, list);
    };
    MemberColumns c;
    c.cardNumber = find({"会员卡号", "卡号", "会员编号", "卡号/编号"});
    c.name = find({"姓名", "会员姓名", "会员名称"});
    c.sex = find({"性别"});
    c.phone = find({"联系电话", "电话", "手机", "手机号", "手机号码"});
    c.level = find({"会员类型", "会员类别", "会员等级", "会员级别", "等级", "类别"});
    c.balance = find({"余额", "卡内余额", "储值余额", "账户余额"});
    c.points = find({"积分", "当前积分", "剩余积分", "可用积分"});
    c.expiry = find({"截止日期", "到期日期", "有效期至", "到期时间", "有效期"});
    c.remark = find({"备注"});
    return c;
}

MemberImportCheck checkMemberImport(Database& db, const ImportTable& table,
                                    const MemberColumns& columns, int limit) {
    MemberImportCheck check;
    MemberRowRules rules(db, columns);
    // Rows come in file order, so both accepted and refused keep that order.
    for (const NumberedRow& row : dataRows(table, columns.headerRow, limit)) {
        Member m;
        QString reason = rules.check(row, m);
        if (reason.isEmpty()) {
            check.accepted.push_back({row.row, std::move(m)});
        } else {
            check.refused.push_back({row.row, std::move(reason)});
        }
    }
    return check;
}

MemberImportCheck importMembers(Database& db, const Operator& actor, const ImportTable& table,
                                const MemberColumns& columns, const QDateTime& now) {
    // The right is checked before the transaction opens, so a denied actor reaches no statement.
    requireRight(actor, Right::AddMember);
    Transaction tx(db);
    // Checked again inside the transaction: the store may have changed since the preview.
    MemberImportCheck check = checkMemberImport(db, table, columns);
    // With nothing accepted, no insert, ledger row or log entry is written and no commit is made.
    if (check.accepted.empty()) {
        return check;
    }
    // The numbers were checked under this write lock, so no row can conflict; without a
    // conflict clause that may abort, the change trigger costs no statement journal per row.
    Statement insert = db.prepare(
        "INSERT OR ROLLBACK INTO mber(id, name, sex, lv, tel, zjlx, zjhm, pwd, csny, booljzrq, "
        "jzrq, jsr, addr, qq, fx, photo, ps, ye, csje, csjf, jf, st, ljxfje, ljxfcs, ljczje, "
        "createtime) "
        "VALUES (?, ?, ?, ?, ?, '', '', '', NULL, ?, ?, '', '', '', '', '', ?, ?, ?, ?, ?, "
        "0, 0, 0, 0, ?)");
    for (const MemberImportRow& row : check.accepted) {
        const Member& m = row.member;
        // These thirteen values follow the placeholders in order: ye gets the balance, csje the
        // opening amount, csjf the opening points and jf the points. Without an expiry, a null
        // QVariant fills the date column.
        insert.bindAll({m.id, m.name, m.sex, m.level, m.phone, m.hasExpiry,
                        m.hasExpiry ? QVariant(m.expiry) : QVariant(), m.remark, m.balance.toReal(),
                        m.openingAmount.toReal(), m.openingPoints, m.points, now});
        insert.run();
        // Each member gets its own ledger row, with the same balance and points that the insert
        // just stored.
        recordLedger(
            db, {m.id, LedgerKind::Opening, 0, actor.name, now, m.balance, m.points, QString()},
            true);
    }
    // One log entry covers the whole import, naming the file and the count of accepted rows.
    writeLog(
        db, actor.name, kLogMembersImported,
        QStringLiteral("从文件[%1]导入会员%2名。").arg(table.fileName).arg(check.accepted.size()),
        now);
    // The commit comes only after every insert, ledger row and the log entry, so an exception
    // before this point leaves none of them committed.
    tx.commit();
    return check;
}

} // namespace norvex
