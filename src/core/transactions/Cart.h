#pragma once

#include "core/Outcome.h"
#include "core/catalogue/Goods.h"
#include "core/store/Money.h"
#include "core/transactions/Pricing.h"

#include <QList>
#include <QString>

namespace norvex {

class Database;

// Why the cart refused a change; a vanished goods is refused without a word.
enum class CartRefusal { None, GoodsGone, StockShort };

// The goods cart of one member: the lines as the operator saw them, and what they add up to.
class Cart {
public:
    Cart() = default;
    // An empty cart for the member; its lines are priced for the level (none: full price).
    Cart(QString cardNumber, QString memberName, QString levelName);
    // A cart of lines already priced, as a checkout carries them.
    static Cart ofLines(QString cardNumber, QList<CartLine> lines);

    const QString& cardNumber() const { return cardNumber_; }
    const QString& memberName() const { return memberName_; }
    const QString& levelName() const { return levelName_; }
    const QList<CartLine>& lines() const { return lines_; }
    bool isEmpty() const { return lines_.isEmpty(); }
    int size() const { return int(lines_.size()); }

    // Whether `quantity` more of the goods may go into the cart: the goods as stored, or the
    // refusal. Setting "kc" = "yes" lets a line go beyond the stock.
    Outcome<CartRefusal, Goods> checkAdd(const Database& db, const QString& spid,
                                         const Money& quantity) const;
    // Appends a line for the goods at the member's discount for it.
    void add(const Database& db, const Goods& goods, const Money& quantity, int decimals);
    // Changes the quantity of the line at `row`; never beyond the stock, whatever "kc" says. A
    // goods gone from the catalogue keeps no stock to check.
    Outcome<CartRefusal> changeQuantity(const Database& db, int row, const Money& quantity,
                                        int decimals);
    void remove(int row);

    // Je: the sum of the line amounts, not rounded further.
    Money total() const;
    // Jf: the points the cart earns at the rate; the walk-in member earns none.
    qint64 points(const Money& yuanPerPoint) const;
    // The codes in cart order, each once, and the whole quantity of one code.
    QList<QString> goodsOrder() const;
    Money quantityOf(const QString& spid) const;
    bool hasNegativeQuantity() const;
    // Whether every figure of the lines, the total and every goods' quantity is within the
    // ceiling.
    bool withinCeiling() const;
    // Whether the stock of every goods still covers its quantity (another counter may have sold
    // it since the goods went into the cart); a goods gone from the catalogue is not checked.
    bool stockCovered(const Database& db) const;

private:
    QString cardNumber_;
    QString memberName_;
    QString levelName_;
    QList<CartLine> lines_;
};

} // namespace norvex
