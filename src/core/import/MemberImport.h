#pragma once

#include "core/import/ImportRows.h"
#include "core/import/ImportTable.h"
#include "core/members/Member.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

namespace norvex {

class Database;

// The refusals of an imported member row, shown as they are; "%1" is filled in.
inline constexpr const char* kImportCardNumberEmpty = "会员卡号不能为空！";
inline constexpr const char* kImportCardNumberTaken = "此卡号已存在！";
inline constexpr const char* kImportCardNumberRepeated = "卡号与第%1行重复！";
inline constexpr const char* kImportSexInvalid = "性别只能是男、女或未知！";
inline constexpr const char* kImportLevelMissing = "会员类型[%1]不存在！";
inline constexpr const char* kImportBalanceInvalid = "余额不是有效的金额！";
inline constexpr const char* kImportBalanceNegative = "余额不能为负数！";
inline constexpr const char* kImportPointsInvalid = "积分不是有效的整数！";
inline constexpr const char* kImportPointsNegative = "积分不能为负数！";
inline constexpr const char* kImportExpiryInvalid = "截止日期不是有效的日期！";

// Which 0-based column of the file feeds each member field; -1 leaves the field empty.
struct MemberColumns {
    bool headerRow = true; // the first non-blank row names the columns and is not a member
    int cardNumber = -1;
    int name = -1;
    int sex = -1; // "男", "女", "未知" or 1, 2, 0; empty is unknown
    int phone = -1;
    int level = -1; // a level name of the store; empty is the first level
    int balance = -1;
    int points = -1;
    int expiry = -1; // empty: the card never expires
    int remark = -1;
};

// The fields in the order of MemberColumns, as the operator reads them.
QStringList memberImportFieldNames();
// The columns whose header names a field the usual way ("卡号", "余额", ...).
MemberColumns guessMemberColumns(const QStringList& header);

// A row as it would be stored: ye and jf hold its opening balance and points.
struct MemberImportRow {
    int row = 0; // 1-based row of the file
    Member member;
};

struct MemberImportCheck {
    std::vector<MemberImportRow> accepted;
    std::vector<RefusedRow> refused; // in file order
};

// Checks every data row with the rules of registration, plus card numbers repeated in the file
// and taken in the store; writes nothing. With `limit` not negative only that many data rows
// are looked at: the preview.
MemberImportCheck checkMemberImport(Database& db, const ImportTable& table,
                                    const MemberColumns& columns, int limit = -1);

// Checks again and stores the accepted rows in one transaction, each with its opening ledger
// row ("期初") and with the operation log entry; the actor needs the right to add members
// (RightDenied). Returns what was stored and what was refused.
MemberImportCheck importMembers(Database& db, const Operator& actor, const ImportTable& table,
                                const MemberColumns& columns, const QDateTime& now);

} // namespace norvex
