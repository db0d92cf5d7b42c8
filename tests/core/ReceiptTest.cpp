/*
 * Checks how receipt text is assembled. composeReceipt wraps a body between the shop's titles and
 * footers, with separators, the time and trailing blank lines, and builder functions produce the
 * bodies for goods sales, direct sales and recharges. Shop texts are written to a temporary store
 * and loaded through a Session, so receiptFrame reads what the till would. Whole line lists are
 * compared, and show joins them with "|" for readable failure messages.
 */
#include "TempStore.h"

#include "core/Session.h"
#include "core/store/Settings.h"
#include "core/transactions/Receipt.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// A fixed time, so the printed date line can be compared as the text in kDate.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 5, 7));
const QString kSep = "----------------------------";
const QString kDate = "2026-03-14 09:05:07";

std::string show(const QStringList& lines) {
    return lines.join("|").toStdString();
}

} // namespace

// The titles come from bt1 and bt2 and the footers from jz1 and jz2; quotes, apostrophes and
// Chinese text must come back unchanged. The layout is titles, separator, body, separator, date,
// footers, then three empty lines.
TEST(Receipt, FrameComesFromTheShopSettingsWithQuotesAndChineseKept) {
    test::TempStore store;
    Settings settings(store.db());
    settings.writeSetting("bt1", "O'Brien's \"小店\"");
    settings.writeSetting("bt2", "欢迎' OR '1'='1");
    settings.writeSetting("jz1", "谢谢惠顾！");
    settings.writeSetting("jz2", "电话：\"0571-8888\"");
    Session session;
    session.loadStartupValues(settings);

    const QStringList lines = composeReceipt(receiptFrame(session), {"会员姓名：张三"}, kNow);
    const QStringList expected = {"O'Brien's \"小店\"",
                                  "欢迎' OR '1'='1",
                                  kSep,
                                  "会员姓名：张三",
                                  kSep,
                                  kDate,
                                  "谢谢惠顾！",
                                  "电话：\"0571-8888\"",
                                  "",
                                  "",
                                  ""};
    EXPECT_EQ(lines, expected) << show(lines);
    // The separator is exactly 28 dashes.
    EXPECT_EQ(kReceiptSeparator, QString(28, '-'));
}

// An empty title or footer 1 is dropped, and the three trailing empty lines stay in every case.
// When only footer 2 is set, an empty line stands in for footer 1, so F2 stays on the second
// footer line.
TEST(Receipt, EmptyTitlesAndFootersAreLeftOutButFooterTwoKeepsItsLine) {
    struct Case {
        const char* name;
        // The brace lists fill the frame as title 1, title 2, footer 1, footer 2.
        ReceiptFrame frame;
        QStringList expected;
    };
    const QStringList body = {"a", "b"};
    const std::vector<Case> cases = {
        {"all empty", {}, {kSep, "a", "b", kSep, kDate, "", "", ""}},
        {"title 2 only", {"", "T2", "", ""}, {"T2", kSep, "a", "b", kSep, kDate, "", "", ""}},
        {"title 1 only", {"T1", "", "", ""}, {"T1", kSep, "a", "b", kSep, kDate, "", "", ""}},
        {"footer 1 only", {"", "", "F1", ""}, {kSep, "a", "b", kSep, kDate, "F1", "", "", ""}},
        {"footer 2 only", {"", "", "", "F2"}, {kSep, "a", "b", kSep, kDate, "", "F2", "", "", ""}},
    };
    for (const Case& c : cases) {
        const QStringList lines = composeReceipt(c.frame, body, kNow);
        EXPECT_EQ(lines, c.expected) << c.name << ": " << show(lines);
    }
}

// The 0.1 + 0.2 amount must print as 0.3 and the total as 13.05. Card type 1 shows the card number
// line; card type 0 with no points loses both the card line and the points line.
TEST(Receipt, GoodsSaleListsEveryLineAndShowsTheCardOnlyWhenSwiped) {
    GoodsSaleReceipt sale;
    sale.memberName = "李四";
    sale.cardNumber = "100200300400";
    sale.level = "金卡";
    // Each goods entry is name, quantity and amount.
    sale.goods = {{"洗发水", 2, 0.1 + 0.2}, {"毛巾'大'", 1.5, 12.75}};
    sale.total = 0.1 + 0.2 + 12.75;
    sale.points = 3;
    sale.balance = 86.95;

    const QStringList magnetic = goodsSaleReceiptBody(sale, 1);
    const QStringList expected = {"会员姓名：李四",
                                  "会员卡号：100200300400",
                                  "会员级别：金卡",
                                  "洗发水*2   金额：0.3元",
                                  "毛巾'大'*1.5   金额：12.75元",
                                  "本次消费总金额：13.05元",
                                  "本次消费获得积分：3",
                                  "最新余额：86.95元"};
    EXPECT_EQ(magnetic, expected) << show(magnetic);

    sale.points = 0;
    const QStringList ic = goodsSaleReceiptBody(sale, 0);
    EXPECT_FALSE(ic.join("").contains("会员卡号")) << show(ic);
    EXPECT_FALSE(ic.join("").contains("积分")) << show(ic);
    EXPECT_EQ(ic.size(), expected.size() - 2);
    EXPECT_EQ(ic.first(), "会员姓名：李四");
    EXPECT_EQ(ic.last(), "最新余额：86.95元");
}

// A direct sale puts the card number first, even for the walk-in card.
TEST(Receipt, DirectSaleAlwaysShowsTheCardNumber) {
    const QStringList body = directSaleReceiptBody({"000000000000", "无卡用户", 25.5, 0});
    const QStringList expected = {"会员卡号：000000000000", "会员姓名：无卡用户",
                                  "消费金额：25.5元", "最新余额：0元"};
    EXPECT_EQ(body, expected) << show(body);
}

// Shows the cash paid, the amount credited and the new balance; the card line, second, appears
// only for card type 1.
TEST(Receipt, RechargeShowsPaidCreditedAndNewBalance) {
    const RechargeReceipt recharge{"王五", "555566667777", 100, 110, 210.3};
    const QStringList swiped = rechargeReceiptBody(recharge, 1);
    const QStringList expected = {"会员姓名：王五", "会员卡号：555566667777", "实收金额：100元",
                                  "充值金额：110元", "卡内最新余额：210.3元"};
    EXPECT_EQ(swiped, expected) << show(swiped);

    QStringList withoutCard = expected;
    withoutCard.removeAt(1);
    EXPECT_EQ(rechargeReceiptBody(recharge, 0), withoutCard);
}

// Only the exact lowercase "yes" turns printing on; other case, a trailing blank or empty text
// leaves it off.
TEST(Receipt, PrintingSwitchIsOnlyTheExactYes) {
    test::TempStore store;
    Settings settings(store.db());
    for (const auto& [value, on] : std::vector<std::pair<QString, bool>>{
             {"yes", true}, {"Yes", false}, {"no", false}, {"", false}, {"yes ", false}}) {
        settings.writeSetting("boolprint", value);
        EXPECT_EQ(receiptPrintingOn(settings), on) << value.toStdString();
    }
}
