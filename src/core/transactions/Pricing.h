#pragma once

#include "core/catalogue/Goods.h"
#include "core/store/Money.h"

#include <QList>
#include <QString>

#include <optional>

namespace norvex {

class Database;

// The refusals of the goods cart, shown as they are.
inline constexpr const char* kGoodsNotFound = "您输入的商品不存在！";
inline constexpr const char* kStockShort = "此商品库存不足！";
inline constexpr const char* kNoGoodsChosen = "没有指定商品！";

// One line of the goods cart. Every number is the value its cell shows, read back: what the
// payment reads is exactly what the operator saw.
struct CartLine {
    QString code;
    QString name;
    Money price;                       // catalogue unit price (sp.sj)
    Money discount = Money::yuan(100); // percent of the price the member pays
    Money discountedPrice;             // unit price after the discount, rounded to the decimals
    Money quantity;                    // fractional quantities are allowed
    qint32 goodsPoints = 0; // the goods' own points per unit; 0: points come from spending
    Money amount;           // line amount
};

// The reserved member of customers without a card.
bool isWalkInMember(const QString& cardNumber);

// A discount as its cell shows it (seven significant digits), so 87.3 is 87.3 and not the
// single-precision 87.30000305.
double shownDiscount(float discount);

// The discount a member pays: the goods' own discount for the level wins over the level's
// default; a member without a level pays full price.
double chooseDiscount(const QString& levelName, std::optional<double> goodsLevelDiscount,
                      float levelDefault);
// The same, looked up: the goods' spdz row for the level, else the level's discount.
double memberDiscount(const Database& db, const QString& spid, const QString& levelName);

// A new cart line for the goods at the discount and quantity.
CartLine priceLine(const Goods& goods, const Money& discount, const Money& quantity, int decimals);
// Changes the quantity of a line: the discounted price times the quantity rounded to the
// decimals (the quantity itself is kept as typed), with no further rounding.
void changeLineQuantity(CartLine& line, const Money& quantity, int decimals);

// Je: the sum of the line amounts, not rounded further.
Money cartTotal(const QList<CartLine>& lines);

// Whether every price, quantity and amount of the lines is within the ceiling.
bool linesWithinCeiling(const QList<CartLine>& lines);

// Yuan of spending per point from the setting "yuan": its leading number; 0 or less earns no
// points from spending.
Money yuanPerPointFromSetting(const QString& settingText);

// Jf: own-points goods earn quantity x points each (halves to even); the rest of the amount
// earns one point per full `yuanPerPoint` yuan. The walk-in member earns nothing.
qint64 salePoints(const QList<CartLine>& lines, const Money& total, const Money& yuanPerPoint,
                  const QString& cardNumber);
// The points stored with one detail line: the whole quantity times the goods' own points.
qint64 lineOwnPoints(const CartLine& line);

// The quantity of a goods the cart would then hold: `quantity` plus every other line of the
// same code (the line at `replacing`, when given, is the one being changed and is left out).
Money requestedQuantity(const QList<CartLine>& lines, const QString& spid, const Money& quantity,
                        int replacing = -1);
// Whether the stock covers the requested quantity; equal is enough. Setting "kc" = "yes"
// (sellBeyondStock) lets a line be added beyond the stock; a quantity change never may.
bool stockCovers(const Money& stock, const Money& requested, bool sellBeyondStock = false);

} // namespace norvex
