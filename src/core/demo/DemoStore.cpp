/*
 * Builds a reproducible month of shop business in a fresh store. DemoShop drives one seeded
 * generator and one FixedClock. build sets up levels, recharge rules, categories and goods, then
 * plays each day as a shuffled list of events spread evenly across opening hours, and posts every
 * event through the counter's own transaction functions. Any refused operation throws StoreError
 * through demand. createDemoStore runs the whole build in a work file and renames it into place
 * only after it succeeds.
 */
#include "DemoStore.h"

#include "core/Clock.h"
#include "core/catalogue/Discounts.h"
#include "core/catalogue/Goods.h"
#include "core/catalogue/Levels.h"
#include "core/catalogue/RechargeRules.h"
#include "core/members/Registration.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/Settings.h"
#include "core/transactions/DirectSale.h"
#include "core/transactions/GoodsSale.h"
#include "core/transactions/LevelUpgrade.h"
#include "core/transactions/Pricing.h"
#include "core/transactions/Recharge.h"
#include "core/transactions/Returns.h"
#include "core/transactions/Transfer.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace norvex {

namespace {

// A fixed seed makes the same `now` produce the same draws, so the same store, as long as the
// order of draws in this file stays the same.
constexpr quint32 kSeed = 20240601;
// Days run from 0 to kDays inclusive, so 31 days of business are played.
constexpr int kDays = 30;             // the days before today; today is the last day of business
constexpr int kFirstDayMembers = 120; // the shop's members when the month begins
// Day 0 registers kFirstDayMembers, and the remaining members join over the following days, so
// exactly kMembers exist by the end.
constexpr int kMembers = 200;
constexpr int kDecimals = 2;

struct DemoLevel {
    const char* name;
    double discount;
    int bonusRatio;
    qint32 threshold; // points at which members are raised to it
    // The shares add up to 100, so levelForNewMember's roll of 0 to 99 always lands on some level.
    int share;        // of new members, percent
};

// The first entry is the default level: it is not added as a level, but its bonus ratio and
// threshold still go into the rules.
const DemoLevel kLevels[] = {
    {kDefaultLevelName, 100, 0, 0, 70},
    {"银卡会员", 95, 5, 800, 15},
    {"金卡会员", 90, 10, 2500, 10},
    {"钻石会员", 85, 15, 6000, 5},
};

struct DemoGoods {
    const char* category;
    const char* name;
    const char* unit;
    double purchasePrice;
    double salePrice;
};

const DemoGoods kGoods[] = {
    {"饮品", "矿泉水", "瓶", 0.8, 2},     {"饮品", "绿茶", "瓶", 2.2, 4},
    {"饮品", "鲜榨橙汁", "杯", 5, 12},    {"饮品", "美式咖啡", "杯", 6, 18},
    {"饮品", "拿铁咖啡", "杯", 8, 22},    {"饮品", "珍珠奶茶", "杯", 5.5, 15},
    {"饮品", "酸奶", "盒", 3.5, 6.5},     {"饮品", "纯牛奶", "箱", 38, 55},
    {"零食", "薯片", "袋", 4, 7.5},       {"零食", "牛肉干", "袋", 18, 32},
    {"零食", "坚果礼盒", "盒", 65, 128},  {"零食", "巧克力", "盒", 15, 26},
    {"零食", "饼干", "袋", 5, 9.9},       {"零食", "蛋黄酥", "盒", 20, 36},
    {"零食", "果冻", "袋", 6, 11},        {"零食", "芒果干", "袋", 9, 16.8},
    {"日用品", "抽纸", "提", 12, 19.9},   {"日用品", "洗衣液", "瓶", 22, 39.9},
    {"日用品", "洗洁精", "瓶", 6, 11.5},  {"日用品", "保鲜膜", "卷", 5, 9.8},
    {"日用品", "垃圾袋", "卷", 3, 6.5},   {"日用品", "电池", "板", 8, 15},
    {"日用品", "雨伞", "把", 25, 49},     {"个人护理", "洗发水", "瓶", 28, 52},
    {"个人护理", "沐浴露", "瓶", 24, 45}, {"个人护理", "牙膏", "支", 7, 13.5},
    {"个人护理", "牙刷", "支", 4, 8.8},   {"个人护理", "护手霜", "支", 12, 25},
    {"个人护理", "面膜", "盒", 45, 89},   {"个人护理", "防晒霜", "瓶", 60, 118},
};

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
const char* const kGivenNames[] = {"伟",   "芳",   "娜",   "敏",   "静",   "丽",   "强",
                                   "磊",   "军",   "洋",   "勇",   "艳",   "杰",   "娟",
                                   "涛",   "明",   "超",   "秀英", "霞",   "平",   "刚",
                                   "桂英", "晓燕", "建华", "文博", "思琪", "子涵", "浩然"};

// A refusal here is a fault of the demo itself: the whole store is abandoned.
template <class Result> const Result& demand(const Result& outcome, const char* what) {
    // The outcome is returned by reference, so callers can read its value once it has passed.
    if (!outcome) {
        throw StoreError(QStringLiteral("演示数据无法生成（%1）：%2")
                             .arg(QString::fromUtf8(what), outcome.message()));
    }
    return outcome;
}

class DemoShop {
public:
    // The clock starts at 8:30 on the first day, before that day's 9:00 opening, so the catalogue
    // is set up before any business.
    DemoShop(Database& db, const QDateTime& now)
        : db_(db), end_(now), clock_(QDateTime(now.date().addDays(-kDays), QTime(8, 30))),
          rng_(kSeed) {}

    DemoSummary build() {
        setUpCatalogue();
        for (int day = 0; day <= kDays; ++day) {
            runDay(day);
        }
        // The goods count comes from the table, not from the store.
        summary_.goods = int(std::size(kGoods));
        return summary_;
    }

private:
    Database& db_;
    QDateTime end_;
    FixedClock clock_;
    QRandomGenerator rng_;
    Operator actor_{QString::fromUtf8(kAdminName), QString::fromUtf8(kAdminPermissions)};
    Money yuanPerPoint_;
    std::vector<QString> cards_;
    std::vector<Goods> goods_;
    struct Spending {
        qint64 consumptionId;
        QString card;
    };
    // Only member consumptions are kept here, because walk-in sales are never returned.
    std::vector<Spending> spendings_; // members' consumptions, for returns
    DemoSummary summary_;

    // pick draws uniformly from 0 to n-1. chance(70) is true for 70 of the 100 values pick(100)
    // can give.
    int pick(int n) { return int(rng_.bounded(quint32(n))); }
    bool chance(int percent) { return pick(100) < percent; }

    void setUpCatalogue() {
        const QDateTime now = clock_.now();
        Settings settings(db_);
        settings.writeSetting("fdmc", QStringLiteral("演示便利店"));
        yuanPerPoint_ = yuanPerPointFromSetting(settings.readSetting("yuan"));

        UpgradeSettings upgrades;
        upgrades.enabled = true;
        RechargeRules rules;
        rules.mode = RechargeOfferMode::ByAmount;
        for (const DemoLevel& l : kLevels) {
            const QString name = QString::fromUtf8(l.name);
            if (name != QString::fromUtf8(kDefaultLevelName)) {
                Level level;
                level.name = name;
                level.discount = l.discount;
                demand(addLevel(db_, actor_, level), "等级");
            }
            rules.ratios.append({name, l.bonusRatio});
            upgrades.thresholds.append({name, l.threshold});
        }
        rules.bands = {{100, 299, 10}, {300, 499, 40}, {500, 999, 80}, {1000, 100000, 200}};
        saveRechargeRules(db_, actor_, rules);
        saveUpgradeSettings(db_, upgrades);

        QString lastCategory;
        int code = 0;
        // Categories are grouped together in kGoods, so comparing with lastCategory adds each
        // category exactly once. Codes run SP001 to SP030, zero-padded to three digits in table
        // order.
        for (const DemoGoods& g : kGoods) {
            const QString category = QString::fromUtf8(g.category);
            if (category != lastCategory) {
                demand(addCategory(db_, actor_, category, now), "商品类别");
                lastCategory = category;
            }
            Goods goods;
            goods.code = QStringLiteral("SP%1").arg(++code, 3, 10, QLatin1Char('0'));
            goods.name = QString::fromUtf8(g.name);
            goods.category = category;
            goods.unit = QString::fromUtf8(g.unit);
            goods.purchasePrice = g.purchasePrice;
            goods.salePrice = g.salePrice;
            goods.stock = 2000;
            demand(addGoods(db_, actor_, goods, now), "商品");
            goods_.push_back(goods);
        }
        // Gold and diamond members pay less for the gift boxes than their level's discount.
        for (const char* name : {"坚果礼盒", "面膜"}) {
            // Both names appear in kGoods, so find_if never reaches end() here.
            const auto it = std::find_if(goods_.begin(), goods_.end(),
                                         [&](const Goods& g) { return g.name == name; });
            demand(addGoodsDiscount(db_, actor_, it->code, {QStringLiteral("金卡会员"), 80}),
                   "商品折扣");
            demand(addGoodsDiscount(db_, actor_, it->code, {QStringLiteral("钻石会员"), 75}),
                   "商品折扣");
        }
    }

    // The roll walks through the cumulative shares. A roll of 80 gives 80-70=10, which is under
    // 15, so 银卡会员. A roll of 95 gives 25, then 10, then 10<5 fails for 金卡 but 0<5 succeeds, so
    // 钻石会员.
    QString levelForNewMember() {
        int roll = pick(100);
        for (const DemoLevel& l : kLevels) {
            if (roll < l.share) {
                return QString::fromUtf8(l.name);
            }
            roll -= l.share;
        }
        return QString::fromUtf8(kDefaultLevelName);
    }

    void registerOne() {
        Member m;
        // Card numbers are "8" followed by an 11-digit count, so the first member gets
        // 800000000001.
        m.id = QStringLiteral("8%1").arg(cards_.size() + 1, 11, 10, QLatin1Char('0'));
        m.name = QString::fromUtf8(kSurnames[pick(int(std::size(kSurnames)))]) +
                 QString::fromUtf8(kGivenNames[pick(int(std::size(kGivenNames)))]);
        m.sex = 1 + pick(2);
        m.level = levelForNewMember();
        m.phone =
            QStringLiteral("13%1%2").arg(pick(10)).arg(pick(100000000), 8, 10, QLatin1Char('0'));
        // Days stop at 28 so every month gives a valid date, and years range from 1960 to 2004.
        m.birthday = QDateTime(QDate(1960 + pick(45), 1 + pick(12), 1 + pick(28)), QTime(0, 0));
        demand(registerMember(db_, actor_, m, QString(), QString(), clock_.now()), "会员");
        cards_.push_back(m.id);
        ++summary_.members;
        // Most new members put money on the card at once.
        if (chance(70)) {
            recharge(m.id);
        }
    }

    // This needs at least one card. Day 0's registrations are kept ahead of everything else, so
    // the list is never empty when it is called.
    QString someMember() { return cards_[size_t(pick(int(cards_.size())))]; }

    Money balanceOf(const QString& card) {
        const std::optional<Member> m = findMember(db_, card);
        return m ? m->balance : Money();
    }

    void recharge(const QString& card) {
        static const int kPaid[] = {50, 100, 200, 300, 500, 1000};
        const Money paid = Money::yuan(kPaid[pick(int(std::size(kPaid)))]);
        // The offer comes from the stored recharge rules for this card, and its credit becomes the
        // amount credited.
        const RechargeOffer offer =
            rechargeOffer(db_, loadRechargeTerms(db_, card), paid, kDecimals);
        Recharge r;
        r.cardNumber = card;
        r.paid = paid;
        r.credit = offer.credit;
        r.offerText = offer.text;
        r.now = clock_.now();
        demand(postRecharge(db_, actor_, r), "充值");
        ++summary_.recharges;
    }

    void goodsSale() {
        // One customer in five has no card.
        const bool walkIn = chance(20);
        const QString card = walkIn ? QString::fromUtf8(kWalkInCardNumber) : someMember();
        const std::optional<Member> member = findMember(db_, card);
        Cart cart(card, member->name, member->level);
        const int lines = 1 + pick(4);
        for (int i = 0; i < lines; ++i) {
            const Goods& g = goods_[size_t(pick(int(goods_.size())))];
            const Money quantity = Money::yuan(1 + pick(3));
            const auto ok = demand(cart.checkAdd(db_, g.code, quantity), "购物车");
            cart.add(db_, ok.value(), quantity, kDecimals);
        }
        const Money total = cart.total();
        const Money balance = member->balance;
        SalePayment payment;
        // Walk-ins and empty cards pay cash, and a balance that covers the total pays it all.
        // Otherwise, for example, a balance of 30 against a total of 50 gives combined(30, 20).
        if (walkIn || balance.isZero()) {
            payment = SalePayment::cash(total);
        } else if (balance >= total) {
            payment = SalePayment::storedValue(QString());
        } else {
            payment = SalePayment::combined(balance, total - balance);
        }
        const auto posted = demand(
            postGoodsSale(db_, actor_, {cart, payment, clock_.now(), kDecimals}), "商品消费");
        if (!walkIn) {
            spendings_.push_back({posted->consumptionId, card});
        }
        ++summary_.sales;
    }

    void directSale() {
        const QString card = someMember();
        DirectSale sale;
        sale.cardNumber = card;
        // pick(40) gives 0 to 39, so amounts run from 10 to 205 in steps of 5.
        sale.amount = Money::yuan(10 + 5 * pick(40));
        sale.payment = balanceOf(card) >= sale.amount ? DirectSale::Payment::StoredValue
                                                      : DirectSale::Payment::Cash;
        sale.remark = QStringLiteral("店内消费");
        sale.now = clock_.now();
        sale.yuanPerPoint = yuanPerPoint_;
        const auto posted = demand(postDirectSale(db_, actor_, sale), "直接消费");
        spendings_.push_back({posted->consumptionId, card});
        ++summary_.sales;
    }

    void goodsReturn() {
        if (spendings_.empty()) {
            return;
        }
        // A recent purchase comes back, whole or in part.
        const size_t recent = std::min<size_t>(spendings_.size(), 40);
        const Spending s = spendings_[spendings_.size() - 1 - size_t(pick(int(recent)))];
        const Money returnable = returnableAmount(db_, s.consumptionId);
        // A consumption that has already been fully returned has nothing returnable left and is
        // skipped.
        if (returnable.sign() <= 0) {
            return;
        }
        GoodsReturn r;
        r.consumptionId = s.consumptionId;
        r.cardNumber = s.card;
        // A returnable amount of 36 comes back either whole or as 18. If halving rounds to zero,
        // the whole amount is used.
        const Money half = Money::fromUnits(returnable.units() / 2).round(kDecimals);
        r.amount = chance(50) || half.isZero() ? returnable : half;
        r.remark = QStringLiteral("顾客退货");
        r.now = clock_.now();
        demand(postReturn(db_, actor_, r), "退货");
        ++summary_.returns;
    }

    void transfer() {
        // Family members share a card's money now and then.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QString payer = someMember();
            const Money balance = balanceOf(payer);
            if (balance < Money::yuan(100)) {
                continue;
            }
            QString receiver = someMember();
            if (receiver == payer) {
                continue;
            }
            Transfer t;
            t.payerCard = payer;
            t.receiverCard = receiver;
            t.amount = Money::yuan(50);
            t.remark = QStringLiteral("家人共用");
            t.now = clock_.now();
            demand(postTransfer(db_, actor_, t), "转账");
            ++summary_.transfers;
            return;
        }
    }

    enum class Event { Register, Recharge, GoodsSale, DirectSale, Return, Transfer };

    void runDay(int day) {
        // Day kDays is today's date.
        const QDate date = end_.date().addDays(day - kDays);
        std::vector<Event> events;
        if (day == 0) {
            events.insert(events.end(), kFirstDayMembers, Event::Register);
        } else {
            const int left = kMembers - int(cards_.size());
            // The remaining members are spread over the remaining days. On day 1 with 80 left,
            // (80+29)/30 gives 3 joining; on day kDays the divisor is 1, so everyone left joins.
            const int joining = std::min(left, (left + kDays - day) / (kDays - day + 1));
            events.insert(events.end(), size_t(joining), Event::Register);
        }
        events.insert(events.end(), size_t(3 + pick(5)), Event::Recharge);
        events.insert(events.end(), size_t(10 + pick(8)), Event::GoodsSale);
        events.insert(events.end(), size_t(3 + pick(4)), Event::DirectSale);
        if (chance(50)) {
            events.push_back(Event::Return);
        }
        if (chance(35)) {
            events.push_back(Event::Transfer);
        }
        // Registrations come first on the opening day; otherwise the day is a mix.
        const auto mixFrom = day == 0 ? events.begin() + kFirstDayMembers : events.begin();
        std::shuffle(mixFrom, events.end(), ShuffleSource{rng_});

        // The shop opens at nine and closes at nine; today's business ends now.
        QDateTime open(date, QTime(9, 0));
        QDateTime close(date, QTime(21, 0));
        // Today's business ends at `now`. If `now` is before nine, the day opens at midnight
        // instead.
        if (date == end_.date()) {
            close = end_;
            if (open >= close) {
                open = QDateTime(date, QTime(0, 0));
            }
        }
        // For example, 12 hours is 43200 seconds; with 35 events each step is 43200/36 = 1200
        // seconds, so the events run from 9:20 to 20:40 and stay before closing. If open equals
        // close, the step is 0.
        const qint64 step = std::max<qint64>(0, open.secsTo(close) / qint64(events.size() + 1));
        clock_.set(open);
        for (const Event e : events) {
            clock_.advance(step);
            switch (e) {
            case Event::Register:
                registerOne();
                break;
            case Event::Recharge:
                recharge(someMember());
                break;
            case Event::GoodsSale:
                goodsSale();
                break;
            case Event::DirectSale:
                directSale();
                break;
            case Event::Return:
                goodsReturn();
                break;
            case Event::Transfer:
                transfer();
                break;
            }
        }
    }

    // std::shuffle wants a uniform random bit generator.
    struct ShuffleSource {
        QRandomGenerator& rng;
        using result_type = quint32;
        static constexpr result_type min() { return 0; }
        static constexpr result_type max() { return 0xffffffffu; }
        result_type operator()() { return rng.generate(); }
    };
};

} // namespace

DemoSummary fillDemoStore(Database& db, const QDateTime& now) {
    return DemoShop(db, now).build();
}

// An existing store at `path` is never touched; the build goes to path + ".demo" instead.
DemoSummary createDemoStore(const QString& path, const QByteArray& key, const QDateTime& now) {
    if (QFile::exists(path)) {
        throw StoreError(QStringLiteral("存储文件已经存在：%1").arg(path));
    }
    const QString work = path + QStringLiteral(".demo");
    const auto clearWork = [&] {
        // These suffixes clear SQLite's side files for the work file along with the file itself.
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            QFile::remove(work + QLatin1String(suffix));
        }
    };
    // Clearing first removes anything left behind by an earlier build that failed.
    clearWork();
    DemoSummary summary;
    try {
        // The delivered rows are as old as the shop's month.
        std::unique_ptr<Database> db =
            openStore(work, key, QDateTime(now.date().addDays(-kDays), QTime(8, 0)));
        // The work file is thrown away if anything fails, so it need not survive a power cut.
        db->executeScript("PRAGMA synchronous = OFF");
        summary = fillDemoStore(*db, now);
    } catch (...) {
        clearWork();
        throw;
    }
    // QFile::rename does not overwrite an existing file, so a store that appeared at `path` during
    // the build makes this fail, and the work file is removed.
    if (!QFile::rename(work, path)) {
        clearWork();
        throw StoreError(QStringLiteral("演示数据无法放到 %1。").arg(path));
    }
    return summary;
}

QString demoSummaryText(const DemoSummary& s) {
    // The arguments fill %1 to %6 in order: members, goods, sales, recharges, returns, transfers.
    return QStringLiteral("演示数据已生成：%1 位会员，%2 种商品，%3 笔消费，%4 笔充值，%5 笔退货，"
                          "%6 笔转账。")
        .arg(s.members)
        .arg(s.goods)
        .arg(s.sales)
        .arg(s.recharges)
        .arg(s.returns)
        .arg(s.transfers);
}

} // namespace norvex
