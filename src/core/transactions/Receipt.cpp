/*
 * Builds the printed text of receipts. receiptFrame takes the shop's title and footer lines from
 * the session, and the three body builders turn a goods sale, a direct sale or a recharge into
 * labelled lines. composeReceipt then wraps a body in the frame, the separators and the timestamp,
 * so callers build the body first and pass it in. receiptPrintingOn tells the caller whether to
 * print at all.
 */
#include "Receipt.h"

#include "core/Session.h"
#include "core/store/Amount.h"
#include "core/store/Settings.h"

namespace norvex {

namespace {

// Every money figure on every receipt goes through here, so amounts, totals and balances share one
// number format and the same unit suffix.
QString yuan(double amount) {
    return generalFormat(amount) + QStringLiteral("元");
}

} // namespace

ReceiptFrame receiptFrame(const Session& session) {
    return {session.receiptTitle1, session.receiptTitle2, session.receiptFooter1,
            session.receiptFooter2};
}

bool receiptPrintingOn(const Settings& settings) {
    return settings.isYes("boolprint");
}

QStringList composeReceipt(const ReceiptFrame& frame, const QStringList& body,
                           const QDateTime& now) {
    QStringList lines;
    if (!frame.title1.isEmpty()) {
        lines << frame.title1;
    }
    if (!frame.title2.isEmpty()) {
        lines << frame.title2;
    }
    lines << kReceiptSeparator << body << kReceiptSeparator;
    lines << now.toString(kReceiptDateFormat);
    // Footer 1 is printed directly under the date when set. When only footer 2 is set, an empty
    // line takes footer 1's place. For example, with footer1 empty and footer2 "X", the tail is
    // date, "", "X", then the three feed lines. With neither footer set, only the feed lines
    // follow the date.
    if (!frame.footer1.isEmpty()) {
        lines << frame.footer1;
    } else if (!frame.footer2.isEmpty()) {
        // Footer 2 always stands on the second line after the date.
        lines << QString();
    }
    if (!frame.footer2.isEmpty()) {
        lines << frame.footer2;
    }
    lines << QString() << QString() << QString();
    return lines;
}

QStringList goodsSaleReceiptBody(const GoodsSaleReceipt& sale, int cardMode) {
    QStringList lines;
    lines << QStringLiteral("会员姓名：") + sale.memberName;
    if (cardMode != 0) {
        lines << QStringLiteral("会员卡号：") + sale.cardNumber;
    }
    lines << QStringLiteral("会员级别：") + sale.level;
    // Each goods line is the name, "*", the quantity, then the amount label and the formatted
    // amount, so a sale prints one line per goods entry in the order of sale.goods.
    for (const ReceiptGoodsLine& g : sale.goods) {
        lines << g.name + QStringLiteral("*") + generalFormat(g.quantity) +
                     QStringLiteral("   金额：") + yuan(g.amount);
    }
    lines << QStringLiteral("本次消费总金额：") + yuan(sale.total);
    // Negative points are left out as well as zero, since only a positive count is printed.
    if (sale.points > 0) {
        lines << QStringLiteral("本次消费获得积分：") + QString::number(sale.points);
    }
    lines << QStringLiteral("最新余额：") + yuan(sale.balance);
    return lines;
}

QStringList directSaleReceiptBody(const DirectSaleReceipt& sale) {
    return {QStringLiteral("会员卡号：") + sale.cardNumber,
            QStringLiteral("会员姓名：") + sale.memberName,
            QStringLiteral("消费金额：") + yuan(sale.amount),
            QStringLiteral("最新余额：") + yuan(sale.balance)};
}

QStringList rechargeReceiptBody(const RechargeReceipt& recharge, int cardMode) {
    QStringList lines;
    lines << QStringLiteral("会员姓名：") + recharge.memberName;
    if (cardMode != 0) {
        lines << QStringLiteral("会员卡号：") + recharge.cardNumber;
    }
    lines << QStringLiteral("实收金额：") + yuan(recharge.paid)
          << QStringLiteral("充值金额：") + yuan(recharge.credited)
          << QStringLiteral("卡内最新余额：") + yuan(recharge.balance);
    return lines;
}

} // namespace norvex
