#pragma once

#include "core/Outcome.h"
#include "core/store/Operators.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace norvex {

class Database;

// The refusals of the per-level goods discounts, shown as they are.
inline constexpr const char* kNoLevelLeft = "没有会员类别项可添加！";
inline constexpr const char* kDiscountIncomplete = "请将信息填写完整！";
inline constexpr const char* kGoodsWithoutCategory = "此商品没有类别！";
inline constexpr const char* kDiscountGoodsMissing = "此商品不存在！";

// A goods' own discount for one member level (spdz row): the percentage of the sale price the
// member pays, replacing the level's default discount for this goods.
struct GoodsDiscount {
    QString level;
    double discount = 100;
};

// The rate typed for a discount: its leading-number value, or 100 when that is 0 (an empty or
// non-numeric text pays full price).
double discountRateFromEntry(const QString& text);
// The price a member pays at the rate, rounded to `decimals` places.
double discountedPrice(double price, double zkl, int decimals);

// The goods' discounts in store order.
QList<GoodsDiscount> listGoodsDiscounts(const Database& db, const QString& spid);
// Level names, in store order, that have no discount of the goods yet.
QStringList levelsWithoutDiscount(const Database& db, const QString& spid);

// The result of a discount change: the number of goods that took the discounts (apply to
// category; 0 for one goods), or the message to show.
using DiscountOutcome = PlainOutcome<int>;

// Gives the goods its discount for the level, replacing one it had; refused for an empty level
// or a goods that is gone.
DiscountOutcome addGoodsDiscount(Database& db, const Operator& actor, const QString& spid,
                                 const GoodsDiscount& discount);
void deleteGoodsDiscount(Database& db, const Operator& actor, const QString& spid,
                         const QString& lv);

// The goods' category; empty when it has none or is gone.
QString goodsCategory(const Database& db, const QString& spid);
// Gives every goods of the goods' category exactly these discounts, in one go; refused when the
// goods has no category. The count is the number of goods of the category.
DiscountOutcome applyDiscountsToCategory(Database& db, const Operator& actor, const QString& spid,
                                         const QList<GoodsDiscount>& discounts);

} // namespace norvex
