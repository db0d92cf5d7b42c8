#include "StoreGenerator.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace norvex {

namespace {

// splitmix64: tiny, and the same sequence on every platform and standard library.
class Rng {
public:
    explicit Rng(quint64 seed) : state_(seed) {}
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n
    qint64 below(qint64 n) { return qint64((unsigned __int128)next() * quint64(n) >> 64); }
    qint64 between(qint64 low, qint64 high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) {
        return items[below(qint64(N))];
    }

private:
    quint64 state_;
};

quint64 mix(quint64 a, quint64 b) {
    return Rng(a * 0x9E3779B97F4A7C15ull ^ b).next();
}

// Money is made in whole cents, so no amount ever carries binary noise.
double yuan(qint64 cents) {
    return normalizeAmount(double(cents) / 100.0);
}
qint64 cents(double amount) {
    return std::llround(amount * 100.0);
}

struct Level {
    const char* name;
    qint64 csjeCents;
    int openingPoints;
    double discount;
    int bonusRatio;
    int points;
};

// The delivered first level, then four that members reach with points.
const Level kLevels[] = {
    {kDefaultLevelName, 0, 0, 100, 0, 0},      {"银卡会员", 5000, 100, 95, 5, 1000},
    {"金卡会员", 20000, 300, 90, 10, 5000},    {"白金会员", 50000, 800, 85, 15, 20000},
    {"钻石会员", 100000, 2000, 80, 20, 50000},
};

const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                 "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗",
                                 "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹"};
const char* const kGivenNames[] = {
    "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛",
    "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "玉", "萍", "红", "鹏", "飞", "建",
    "国", "文", "辉", "力", "婷", "雪", "琳", "晨", "宇", "浩", "佳", "欣", "子", "怡", "俊",
    "博", "思", "涵", "梓", "然", "诗", "雨", "嘉", "睿", "晓", "慧", "波", "斌", "宁", "蕾"};
const char* const kCategories[] = {"饮料", "零食",     "酒水", "日用品", "洗护用品",
                                   "粮油", "冷冻食品", "水果", "文具",   "服务项目"};
const char* const kGoodsWords[] = {"经典", "精选",   "家庭装", "特惠", "进口",
                                   "礼盒", "小包装", "升级版", "原味", "清爽"};
const char* const kUnits[] = {"个", "瓶", "包", "盒", "件", "次"};
const char* const kMobilePrefixes[] = {"130", "131", "133", "135", "136", "137",
                                       "138", "139", "150", "151", "158", "159",
                                       "177", "186", "187", "188", "189", "199"};
const qint64 kRechargeYuan[] = {50, 100, 200, 300, 500, 1000, 2000};

constexpr qint64 kOpenSeconds = 14 * 3600; // the shop is open 08:00 to 22:00
constexpr qint64 kYearOpenSeconds = 365 * kOpenSeconds;

// Opening-time second `t` of the year as store text; `t` runs through the year's open hours.
QString storeTime(const QDate& firstDay, qint64 t) {
    const QDate day = firstDay.addDays(t / kOpenSeconds);
    const qint64 s = 8 * 3600 + t % kOpenSeconds;
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(), day.day(),
                             int(s / 3600), int(s / 60 % 60), int(s % 60));
}

// The k-th of `count` events spread evenly over the year, a little jittered, still in order.
qint64 spreadTime(qint64 k, qint64 count, Rng& rng) {
    const qint64 step = std::max<qint64>(1, kYearOpenSeconds / std::max<qint64>(count, 1));
    return std::min(kYearOpenSeconds - 1, k * kYearOpenSeconds / count + rng.below(step));
}

struct Member {
    QString id;
    QString name;
    int sex;
    QString phone;
    int level;
    qint64 points;
    qint64 yeCents;
    int state;
    QDate birthday;
};

// Member i is a function of the seed and i alone, so records can name it before it is stored.
Member memberAt(quint64 seed, qint64 i) {
    Rng rng(mix(seed, quint64(i)));
    Member m;
    // Distinct 12-digit card numbers in a scattered order: i -> (i * A + B) mod 9e11 is one to one
    // because A shares no factor with 9e11.
    constexpr quint64 kRange = 900000000000ull;
    const quint64 offset = mix(seed, ~0ull) % kRange;
    m.id = QString::number(100000000000ull + (quint64(i) * 736481129ull + offset) % kRange);
    m.name = QString::fromUtf8(rng.pick(kSurnames)) + QString::fromUtf8(rng.pick(kGivenNames));
    if (rng.chance(70)) {
        m.name += QString::fromUtf8(rng.pick(kGivenNames));
    }
    m.sex = rng.chance(3) ? 0 : int(rng.between(1, 2));
    m.phone = QString::fromLatin1(rng.pick(kMobilePrefixes)) +
              QString::number(rng.below(100000000)).rightJustified(8, '0');
    // Most members have few points, some many.
    m.points = rng.below(1000) * rng.below(1000) / 10;
    m.level = 0;
    for (int l = 0; l < int(std::size(kLevels)); ++l) {
        if (m.points >= kLevels[l].points) {
            m.level = l;
        }
    }
    m.yeCents = rng.chance(20) ? 0 : rng.below(500000);
    m.state = rng.chance(1) ? 2 : 0;
    m.birthday = QDate(1960, 1, 1).addDays(rng.below(45 * 365));
    return m;
}

// A prepared statement run again and again with new values: one prepare for a million rows.
class Insert {
public:
    Insert(Database& db, const char* sql) : stmt_(db.prepare(QString::fromLatin1(sql))) {}

    template <typename... Values> void run(const Values&... values) {
        int position = 0;
        (stmt_.bind(++position, value(values)), ...);
        stmt_.run();
    }

private:
    static QVariant value(qint64 v) { return QVariant(v); }
    static QVariant value(int v) { return QVariant(qint64(v)); }
    static QVariant value(bool v) { return QVariant(v); }
    static QVariant value(double v) { return QVariant(v); }
    static QVariant value(std::nullptr_t) { return QVariant(); }
    static QVariant value(const char* v) { return QVariant(QString::fromUtf8(v)); }
    static QVariant value(const QString& v) { return QVariant(v); }
    static QVariant value(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

    Statement stmt_;
};

// Commits every so many rows: one transaction per row is far too slow, one for everything
// grows the write-ahead log to the size of the store.
class Batches {
public:
    explicit Batches(Database& db) : db_(db) { tx_.emplace(db_); }
    void row() {
        if (++rows_ % 100000 == 0) {
            tx_->commit();
            tx_.emplace(db_);
        }
    }
    void finish() { tx_->commit(); }

private:
    Database& db_;
    std::optional<Transaction> tx_;
    qint64 rows_ = 0;
};

struct Goods {
    QString code;
    QString name;
    qint64 priceCents;
    int points;
};

std::vector<Goods> insertCatalogue(Database& db, const GeneratorOptions& o, Rng& rng) {
    Insert level(db, "INSERT INTO lv(name, csje, csjf, zk, czbl, jf) VALUES (?, ?, ?, ?, ?, ?)");
    for (const Level& l : kLevels) {
        if (QString(l.name) != kDefaultLevelName) { // delivered with the store
            level.run(l.name, yuan(l.csjeCents), l.openingPoints, l.discount, l.bonusRatio,
                      l.points);
        }
    }
    QStringList categories;
    Insert category(db, "INSERT INTO splb(name) VALUES (?)");
    for (int c = 0; c < o.categories; ++c) {
        categories << QString::fromUtf8(kCategories[c % std::size(kCategories)]) +
                          (c < int(std::size(kCategories)) ? QString() : QString::number(c));
        category.run(categories.back());
    }
    std::vector<Goods> goods;
    Insert add(db, "INSERT INTO sp(spid, name, lb, dw, jj, sj, jf, zt, kc) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int g = 0; g < o.goods; ++g) {
        const QString& lb = categories[g % categories.size()];
        Goods item{QString("SP%1").arg(g + 1, 5, 10, QChar('0')),
                   lb + QString::fromUtf8(rng.pick(kGoodsWords)) + QString::number(g / 10 + 1),
                   rng.between(100, 20000), 0};
        item.points = int(item.priceCents / 1000);
        const qint64 purchaseCents = item.priceCents * rng.between(50, 80) / 100;
        add.run(item.code, item.name, lb, rng.pick(kUnits), yuan(purchaseCents),
                yuan(item.priceCents), item.points, true, double(rng.between(100, 1000)));
        goods.push_back(item);
    }
    return goods;
}

// Recharges first: their totals become the members' cumulative recharged amounts.
std::vector<qint64> insertRecharges(Database& db, const GeneratorOptions& o, Rng& rng) {
    std::vector<qint64> rechargedCents(std::size_t(o.members), 0);
    const qint64 count = o.members > 0 ? std::llround(double(o.members) * o.rechargesPerMember) : 0;
    Insert add(db, "INSERT INTO czjl(MberID, ssje, czje, mbername, mberlb, yhsm, czy, createtime, "
                   "ps) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Batches batches(db);
    for (qint64 k = 0; k < count; ++k) {
        const qint64 who = rng.below(o.members);
        const Member m = memberAt(o.seed, who);
        const Level& level = kLevels[m.level];
        const qint64 paidCents = rng.pick(kRechargeYuan) * 100;
        const qint64 bonusCents = paidCents * level.bonusRatio / 100;
        std::optional<QString> note; // no bonus, no explanation
        if (bonusCents > 0) {
            note = QString::fromUtf8("按%1%赠送").arg(level.bonusRatio);
        }
        add.run(m.id, yuan(paidCents), yuan(paidCents + bonusCents), m.name, level.name, note,
                kAdminName, storeTime(o.firstDay, spreadTime(k, count, rng)), nullptr);
        rechargedCents[std::size_t(who)] += paidCents + bonusCents;
        batches.row();
    }
    batches.finish();
    return rechargedCents;
}

void insertConsumptions(Database& db, const GeneratorOptions& o, const std::vector<Goods>& goods,
                        Rng& rng) {
    const qint64 count =
        o.members > 0 ? std::llround(double(o.members) * o.consumptionsPerMember) : 0;
    const qint64 returns =
        std::min(count, o.members > 0 ? std::llround(double(o.members) * o.returnsPerMember) : 0);
    Insert con(db, "INSERT INTO con(MberID, boolsp, czkfk, xjfk, jf, createtime, czy, ps) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    Insert line(db, "INSERT INTO xiangxi(conid, spid, spmc, dj, zk, zhdj, sl, jf, je) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert refund(db, "INSERT INTO thjl(conid, MberID, mbername, mberlb, je, thfs, czy, "
                      "createtime, ps) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    struct Line {
        const Goods* item;
        qint64 quantity;
        qint64 unitCents; // after the level's discount
    };
    Batches batches(db);
    for (qint64 k = 0; k < count; ++k) {
        const bool walkIn = goods.empty() || rng.chance(5);
        const Member m = walkIn ? Member{kWalkInCardNumber, kWalkInName, 0, {}, 0, 0, 0, 0, {}}
                                : memberAt(o.seed, rng.below(o.members));
        const Level& level = kLevels[m.level];
        const bool withGoods = !goods.empty() && rng.chance(70);

        std::vector<Line> lines;
        qint64 totalCents = 0;
        if (withGoods) {
            const qint64 n = rng.between(1, 5);
            for (qint64 i = 0; i < n; ++i) {
                const Goods& item = goods[std::size_t(rng.below(qint64(goods.size())))];
                const double unit = roundAmount(yuan(item.priceCents) * level.discount / 100, 2);
                lines.push_back({&item, rng.between(1, 3), cents(unit)});
                totalCents += lines.back().quantity * lines.back().unitCents;
            }
        } else {
            totalCents = rng.between(100, 30000);
        }
        // Walk-in customers pay cash; members pay from the card, in cash, or both.
        qint64 cardCents = 0;
        if (!walkIn) {
            const qint64 way = rng.below(5);
            cardCents = way < 2 ? totalCents : way < 4 ? 0 : totalCents * rng.between(10, 90) / 100;
        }
        const qint64 jf = walkIn ? 0 : totalCents / 100;
        const qint64 time = spreadTime(k, count, rng);
        con.run(m.id, withGoods, yuan(cardCents), yuan(totalCents - cardCents), jf,
                storeTime(o.firstDay, time), kAdminName, nullptr);
        const qint64 conId = db.lastInsertId();
        batches.row();
        for (const Line& l : lines) {
            line.run(conId, l.item->code, l.item->name, yuan(l.item->priceCents), level.discount,
                     yuan(l.unitCents), double(l.quantity), double(l.item->points * l.quantity),
                     yuan(l.unitCents * l.quantity));
            batches.row();
        }
        // Exactly `returns` of the consumptions, evenly spaced, are partly taken back.
        if ((k + 1) * returns / count > k * returns / count) {
            const bool toCard = cardCents > 0;
            refund.run(conId, m.id, m.name, level.name,
                       yuan(totalCents * rng.between(10, 100) / 100), toCard, kAdminName,
                       storeTime(o.firstDay, std::min(kYearOpenSeconds - 1,
                                                      time + rng.between(3600, 3 * kOpenSeconds))),
                       QString::fromUtf8("退货"));
            batches.row();
        }
    }
    batches.finish();
}

void insertMembers(Database& db, const GeneratorOptions& o,
                   const std::vector<qint64>& rechargedCents, Rng& rng) {
    // With the change-log trigger a plain INSERT keeps a statement journal, and the cipher
    // encrypts every page copied into it: 20 times slower. OR FAIL needs no statement journal,
    // and a failure still rolls the whole batch back.
    Insert add(db,
               "INSERT OR FAIL INTO mber(id, name, sex, lv, tel, csny, booljzrq, photo, ye, csje, "
               "csjf, jf, st, ljxfje, ljxfcs, ljczje, createtime) "
               "VALUES (?, ?, ?, ?, ?, ?, 0, '', ?, ?, ?, ?, ?, 0, 0, ?, ?)");
    Batches batches(db);
    for (qint64 i = 0; i < o.members; ++i) {
        const Member m = memberAt(o.seed, i);
        const Level& level = kLevels[m.level];
        add.run(m.id, m.name, m.sex, level.name, m.phone, toStoreText(m.birthday), yuan(m.yeCents),
                yuan(level.csjeCents), level.openingPoints, m.points, m.state,
                yuan(rechargedCents[std::size_t(i)]),
                storeTime(o.firstDay, spreadTime(i, o.members, rng)));
        batches.row();
    }
    batches.finish();
}

} // namespace

void generateStore(Database& db, const GeneratorOptions& o) {
    // Bulk loading wants the member indexes in memory; the connection's own size comes back after.
    const QVariant cacheSize = db.isShared() ? QVariant() : db.scalar("PRAGMA cache_size");
    if (!db.isShared()) {
        db.executeScript("PRAGMA cache_size = -1048576");
    }
    const qint64 logBefore = db.scalar("SELECT max(seq) FROM mber_change").toLongLong();

    Rng rng(mix(o.seed, 0x5eed));
    const std::vector<Goods> goods = insertCatalogue(db, o, rng);
    const std::vector<qint64> recharged = insertRecharges(db, o, rng);
    insertConsumptions(db, o, goods, rng);
    insertMembers(db, o, recharged, rng);

    // The triggers logged every member above; the search index reads `mber` itself.
    db.execute("DELETE FROM mber_change WHERE seq > ?", {logBefore});
    if (!db.isShared()) {
        db.executeScript(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize.toLongLong()));
    }
}

} // namespace norvex
