/*
 * A member's cart of priced lines; pricing, totals, points and stock comparison come from the
 * Pricing helpers. Adding takes two calls: checkAdd reads the goods and weighs the stock against
 * the quantity, then add prices the goods it returned at the member's discount. changeQuantity
 * checks the stock again for an edited line. withinCeiling and stockCovered check the whole cart
 * again against the limits and against stock as it is now.
 */
#include "Cart.h"

#include "core/store/Database.h"
#include "core/store/Settings.h"

namespace norvex {

Cart::Cart(QString cardNumber, QString memberName, QString levelName)
    : cardNumber_(std::move(cardNumber)), memberName_(std::move(memberName)),
      levelName_(std::move(levelName)) {}

// The member name and level stay empty, since the lines arrive already priced.
Cart Cart::ofLines(QString cardNumber, QList<CartLine> lines) {
    Cart cart;
    cart.cardNumber_ = std::move(cardNumber);
    cart.lines_ = std::move(lines);
    return cart;
}

Outcome<CartRefusal, Goods> Cart::checkAdd(const Database& db, const QString& spid,
                                           const Money& quantity) const {
    const std::optional<Goods> goods = findGoods(db, spid);
    if (!goods) {
        return Outcome<CartRefusal, Goods>::refused(CartRefusal::GoodsGone, QString());
    }
    // Only the exact text "yes" lets a sale go beyond the stock.
    const bool sellBeyondStock = SettingsReader(db).isYes(QStringLiteral("kc"));
    // The quantity already in the cart for this code counts along with the new quantity.
    if (!stockCovers(Money::fromReal(goods->stock), requestedQuantity(lines_, spid, quantity),
                     sellBeyondStock)) {
        return Outcome<CartRefusal, Goods>::refused(CartRefusal::StockShort, kStockShort);
    }
    return Outcome<CartRefusal, Goods>::ok(*goods);
}

void Cart::add(const Database& db, const Goods& goods, const Money& quantity, int decimals) {
    // The discount depends on both the goods code and the member's level.
    const double discount = memberDiscount(db, goods.code, levelName_);
    lines_.append(priceLine(goods, Money::fromReal(discount), quantity, decimals));
}

Outcome<CartRefusal> Cart::changeQuantity(const Database& db, int row, const Money& quantity,
                                          int decimals) {
    // Callers must pass a valid row; only debug builds check it.
    Q_ASSERT(row >= 0 && row < lines_.size());
    CartLine& line = lines_[row];
    const std::optional<Goods> goods = findGoods(db, line.code);
    // Passing false applies the stock limit whatever "kc" says; a goods missing from the catalogue
    // skips the check and its quantity still changes.
    if (goods && !stockCovers(Money::fromReal(goods->stock),
                              requestedQuantity(lines_, line.code, quantity, row), false)) {
        return Outcome<CartRefusal>::refused(CartRefusal::StockShort, kStockShort);
    }
    changeLineQuantity(line, quantity, decimals);
    return Outcome<CartRefusal>::ok();
}

void Cart::remove(int row) {
    lines_.removeAt(row);
}

Money Cart::total() const {
    return cartTotal(lines_);
}

qint64 Cart::points(const Money& yuanPerPoint) const {
    return salePoints(lines_, total(), yuanPerPoint, cardNumber_);
}

QList<QString> Cart::goodsOrder() const {
    QList<QString> order;
    for (const CartLine& line : lines_) {
        // A code's first appearance fixes its place in the order.
        if (!order.contains(line.code)) {
            order.append(line.code);
        }
    }
    return order;
}

Money Cart::quantityOf(const QString& spid) const {
    return requestedQuantity(lines_, spid, Money());
}

bool Cart::hasNegativeQuantity() const {
    for (const CartLine& line : lines_) {
        // Money() is zero, so any line with a negative quantity makes this true.
        if (line.quantity < Money()) {
            return true;
        }
    }
    return false;
}

bool Cart::withinCeiling() const {
    // Each line, the cart total and each code's summed quantity must all be within the ceiling.
    if (!linesWithinCeiling(lines_) || !total().withinCeiling()) {
        return false;
    }
    for (const QString& spid : goodsOrder()) {
        if (!quantityOf(spid).withinCeiling()) {
            return false;
        }
    }
    return true;
}

bool Cart::stockCovered(const Database& db) const {
    // One read per few hundred goods: on a shared store each statement is a trip to the server.
    constexpr qsizetype kGoodsPerRead = 500;
    const QList<QString> codes = goodsOrder();
    for (qsizetype from = 0; from < codes.size(); from += kGoodsPerRead) {
        // Codes are read in slices of 500; 1200 codes take three queries of 500, 500 and 200.
        Statement goods = db.queryList(QStringLiteral("SELECT spid, kc FROM sp WHERE spid IN (%1)"),
                                       codes.mid(from, kGoodsPerRead));
        while (goods.next()) {
            // A code no longer in sp returns no row, so it is never compared.
            if (!stockCovers(Money::fromReal(goods.real("kc")), quantityOf(goods.text("spid")))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace norvex
