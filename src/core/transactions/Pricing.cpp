#include "Pricing.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/StoreProcedures.h"

#include <cmath>

namespace norvex {

bool isWalkInMember(const QString& cardNumber) {
    return cardNumber == QLatin1String(kWalkInCardNumber);
}

double shownDiscount(float discount) {
    return LeadingNumber(GeneralFormatSingle(discount));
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

double memberDiscount(Database& db, const QString& spid, const QString& levelName) {
    if (levelName.isEmpty()) {
        return 100;
    }
    Statement own = db.query("SELECT zkl FROM spdz WHERE spid = ? AND lv = ?", {spid, levelName});
    if (own.next()) {
        return chooseDiscount(levelName, own.real("zkl"), 100);
    }
    return chooseDiscount(levelName, std::nullopt, LevelDiscount(db, levelName));
}

CartLine priceLine(const Goods& goods, double discount, double quantity, int decimals) {
    CartLine line;
    line.spid = goods.spid;
    line.name = goods.name;
    line.price = NormalizeAmount(goods.sj);
    line.discount = NormalizeAmount(discount);
    line.discountedPrice = RoundAmount(line.price * line.discount / 100, decimals);
    line.quantity = NormalizeAmount(quantity);
    line.goodsPoints = goods.jf;
    // The product is taken at 15 significant digits, as its text would read, before rounding.
    line.amount =
        RoundAmount(LeadingNumber(GeneralFormat(line.discountedPrice * line.quantity)), decimals);
    return line;
}

void changeLineQuantity(CartLine& line, double quantity, int decimals) {
    line.quantity = NormalizeAmount(quantity);
    line.amount = NormalizeAmount(line.discountedPrice * RoundAmount(line.quantity, decimals));
}

double cartTotal(const QList<CartLine>& lines) {
    double total = 0;
    for (const CartLine& line : lines) {
        total = NormalizeAmount(total + line.amount);
    }
    return total;
}

double yuanPerPointFromSetting(const QString& settingText) {
    return LeadingNumber(settingText);
}

qint32 salePoints(const QList<CartLine>& lines, double total, double yuanPerPoint,
                  const QString& cardNumber) {
    if (isWalkInMember(cardNumber)) {
        return 0;
    }
    qint64 points = 0;
    double ownPointsAmount = 0;
    for (const CartLine& line : lines) {
        if (line.goodsPoints > 0) {
            points += RoundPoints(line.quantity * line.goodsPoints);
            ownPointsAmount = NormalizeAmount(ownPointsAmount + line.amount);
        }
    }
    if (yuanPerPoint > 0) {
        // Normalised first, so 0.3 / 0.1 counts 3 full units and not 2.9999999999999996.
        const double units =
            NormalizeAmount(NormalizeAmount(total - ownPointsAmount) / yuanPerPoint);
        points += qint64(std::trunc(units));
    }
    return qint32(std::clamp<qint64>(points, -2147483647 - 1, 2147483647));
}

qint32 lineOwnPoints(const CartLine& line) {
    if (line.goodsPoints <= 0) {
        return 0;
    }
    const double points = std::trunc(NormalizeAmount(line.quantity)) * line.goodsPoints;
    return qint32(std::clamp(points, -2147483648.0, 2147483647.0));
}

double requestedQuantity(const QList<CartLine>& lines, const QString& spid, double quantity,
                         int replacing) {
    double total = quantity;
    for (int i = 0; i < lines.size(); ++i) {
        if (i != replacing && lines[i].spid == spid) {
            total = NormalizeAmount(total + lines[i].quantity);
        }
    }
    return NormalizeAmount(total);
}

bool stockCovers(double stock, double requested, bool sellBeyondStock) {
    return sellBeyondStock || CompareAmounts(stock, requested) >= 0;
}

} // namespace norvex
