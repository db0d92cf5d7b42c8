#pragma once

#include "core/reports/ReportTable.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace norvex {

class Database;

// The operator list's entry that sets no operator condition.
inline constexpr const char16_t* kAnyOperator = u"不限";

// Filters of both consumption report tabs. Days run from the first second of `from` to the
// last second of `to`; `from` after `to` finds nothing.
struct ConsumptionFilter {
    QDate from;
    QDate to;
    QString operatorName; // "不限" or empty: every operator
    QString cardNumber;   // trimmed here; empty: every card
};

// "不限" followed by every operator name, in store order.
QStringList consumptionOperatorChoices(const Database& db);

// One row per consumption, newest first: "流水编号", "消费时间", "会员卡号", "会员姓名",
// "会员类别", "消费金额", "所得积分", "操作员", "备注". The card number must match exactly.
ReportTable consumptionRecords(const Database& db, const ConsumptionFilter& filter);

// The goods lines of one consumption: "商品编号", "商品名称", "商品单价", "折扣", "折后单价",
// "消费数量", "消费金额".
ReportTable consumptionLines(const Database& db, qint64 consumptionId);

// One row per goods line of the consumptions in range, newest consumption first: "消费时间",
// "商品编号", "商品名称", "会员卡号", "会员姓名", "会员类别", "商品单价", "折扣", "折后单价",
// "数量", "消费金额". The card number is a plain substring of the member's card number.
ReportTable consumptionDetail(const Database& db, const ConsumptionFilter& filter);

} // namespace norvex
