/*
 * Prices cart lines and derives a sale's totals, points and stock checks. A member's discount for
 * a goods item comes from its own goods-and-level row, or else from the level's default; an empty
 * level gets 100. A line's amount is derived from its discounted price. Points come from goods
 * that carry their own points, plus the rest of the total at the login's rate; the walk-in member
 * earns none.
 */
#include "Pricing.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/StoreProcedures.h"

#include <algorithm>

namespace norvex {

bool isWalkInMember(const QString& cardNumber) {
    return cardNumber == QLatin1String(kWalkInCardNumber);
}

// Goes through the float's formatted text and back, so the result matches the text it formats to
// rather than the float widened to double.
double shownDiscount(float discount) {
    return leadingNumber(generalFormatSingle(discount));
}

double chooseDiscount(const QString& levelName, std::optional<double> goodsLevelDiscount,
                      float levelDefault) {
    if (levelName.isEmpty()) {
        return 100;
    }
    if (goodsLevelDiscount) {
        return shownDiscount(float(*goodsLevelDiscount));
    }
    return shownDiscount(levelDefault);
}

double memberDiscount(const Database& db, const QString& spid, const QString& levelName) {
    if (levelName.isEmpty()) {
        return 100;
    }
    // A spdz row for this goods item and level wins over the level's default; the 100 passed with
    // it is not used.
    Statement own = db.query("SELECT zkl FROM spdz WHERE spid = ? AND lv = ?", {spid, levelName});
    if (own.next()) {
        return chooseDiscount(levelName, own.real("zkl"), 100);
    }
    return chooseDiscount(levelName, std::nullopt, levelDiscount(db, levelName));
}

// The amount is multiplied from the discounted price, so the two figures the line shows agree.
CartLine priceLine(const Goods& goods, const Money& discount, const Money& quantity, int decimals) {
    CartLine line;
    line.code = goods.code;
    line.name = goods.name;
    line.price = Money::fromReal(goods.salePrice);
    line.discount = discount;
    line.discountedPrice = line.price.percentOf(line.discount, decimals);
    line.quantity = quantity;
    line.goodsPoints = goods.points;
    line.amount = line.discountedPrice.times(line.quantity, decimals);
    return line;
}

void changeLineQuantity(CartLine& line, const Money& quantity, int decimals) {
    line.quantity = quantity;
    // Unlike priceLine, this rounds the quantity to the given decimals before multiplying, calls
    // times without decimals, and keeps the unrounded quantity on the line.
    line.amount = line.discountedPrice.times(roundAmount(line.quantity, decimals));
}

Money cartTotal(const QList<CartLine>& lines) {
    Money total;
    for (const CartLine& line : lines) {
        total += line.amount;
    }
    return total;
}

bool linesWithinCeiling(const QList<CartLine>& lines) {
    for (const CartLine& line : lines) {
        for (const Money& figure : {line.price, line.discountedPrice, line.quantity, line.amount}) {
            if (!figure.withinCeiling()) {
                return false;
            }
        }
    }
    return true;
}

Money yuanPerPointFromSetting(const QString& settingText) {
    return leadingAmount(settingText);
}

// Goods with their own points earn quantity × points, rounded, and their amounts leave the rate
// part. For example, a total of 100 with a 30 line of 3 items at 2 points earns 6; the remaining
// 70 at a rate of 10 earns 7, making 13.
qint64 salePoints(const QList<CartLine>& lines, const Money& total, const Money& yuanPerPoint,
                  const QString& cardNumber) {
    if (isWalkInMember(cardNumber)) {
        return 0;
    }
    qint64 points = 0;
    Money ownPointsAmount;
    for (const CartLine& line : lines) {
        if (line.goodsPoints > 0) {
            points += roundPoints(line.quantity * line.goodsPoints);
            ownPointsAmount += line.amount;
        }
    }
    if (yuanPerPoint > Money()) {
        // The quotient is taken at its nearest millionth, so 0.3 / 0.1 counts 3 full units.
        points += (total - ownPointsAmount).dividedBy(yuanPerPoint).wholePart();
    }
    return points;
}

// Unlike salePoints, this drops the quantity's fraction before multiplying. A line of 2.5 items at
// 4 points therefore records 8 here, while salePoints credits round(10) = 10.
qint64 lineOwnPoints(const CartLine& line) {
    if (line.goodsPoints <= 0) {
        return 0;
    }
    // A quantity beyond the ceiling is refused before anything is written; only no wrap here.
    const __int128 points = __int128(line.quantity.wholePart()) * line.goodsPoints;
    return qint64(std::clamp<__int128>(points, -Money::kLimitUnits, Money::kLimitUnits));
}

// Adds the other lines of the same goods to the new quantity, skipping index replacing. An index
// outside the list counts every line, as for a new line.
Money requestedQuantity(const QList<CartLine>& lines, const QString& spid, const Money& quantity,
                        int replacing) {
    Money total = quantity;
    for (int i = 0; i < lines.size(); ++i) {
        if (i != replacing && lines[i].code == spid) {
            total += lines[i].quantity;
        }
    }
    return total;
}

bool stockCovers(const Money& stock, const Money& requested, bool sellBeyondStock) {
    return sellBeyondStock || stock >= requested;
}

} // namespace norvex
