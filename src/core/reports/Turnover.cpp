#include "Turnover.h"

#include "core/store/Amount.h"
#include "core/store/Database.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace norvex {

namespace {

struct Entry {
    qint64 rowid;
    double first;
    double second;
};

// Whole cents of an amount, when it has no finer part (beyond floating noise).
std::optional<qint64> wholeCents(double amount) {
    const double scaled = amount * 100;
    const double cents = std::round(scaled);
    if (std::fabs(scaled - cents) > 5e-5) {
        return std::nullopt;
    }
    return qint64(cents);
}

// Adds a period's rows with a cut after every addition. When every amount is in whole cents and
// no running sum can reach the overflow limit, the cuts change nothing and the sums are exact
// integers, so the order of the rows does not matter; otherwise the rows are folded one by one
// in rowid order, the order a scan of the table for that period alone would add them in.
template <typename Fold>
void addPeriod(std::vector<Entry>& rows, TurnoverFigures& figures, Fold fold) {
    qint64 first = 0;
    qint64 second = 0;
    qint64 magnitude = 0;
    bool exact = true;
    for (const Entry& e : rows) {
        const std::optional<qint64> a = wholeCents(e.first);
        const std::optional<qint64> b = wholeCents(e.second);
        if (!a || !b) {
            exact = false;
            break;
        }
        first += *a;
        second += *b;
        magnitude += std::llabs(*a) + std::llabs(*b);
    }
    if (exact && double(magnitude) < kMaxAmount * 100) {
        fold(figures, Entry{0, double(first) / 100, double(second) / 100});
        return;
    }
    const auto byRowid = [](const Entry& a, const Entry& b) { return a.rowid < b.rowid; };
    if (!std::is_sorted(rows.begin(), rows.end(), byRowid)) {
        std::stable_sort(rows.begin(), rows.end(), byRowid);
    }
    for (const Entry& e : rows) {
        fold(figures, e);
    }
}

// Walks one range query ordered by createtime (columns: createtime, rowid, first and second
// amount) and adds each period's rows into it.
template <typename Fold>
void scanPeriods(const Database& db, const QString& sql, const QDate& from, const QDate& until,
                 std::vector<TurnoverFigures>& periods, int keyLength, Fold fold) {
    if (periods.empty()) {
        return;
    }
    std::vector<QByteArray> keys;
    keys.reserve(periods.size());
    for (const TurnoverFigures& f : periods) {
        keys.push_back(f.period.toUtf8());
    }
    Statement rows = db.query(sql, {QDateTime(from, QTime(0, 0)), QDateTime(until, QTime(0, 0))});
    std::vector<Entry> pending;
    std::size_t current = 0;
    bool open = false;
    auto flush = [&] {
        if (open) {
            addPeriod(pending, periods[current], fold);
        }
        pending.clear();
        open = false;
    };
    while (rows.next()) {
        const QByteArrayView time = rows.utf8At(0);
        const QByteArrayView key = time.first(std::min<qsizetype>(keyLength, time.size()));
        if (!open || key != QByteArrayView(keys[current])) {
            flush();
            while (current < keys.size() && QByteArrayView(keys[current]) < key) {
                ++current;
            }
            if (current == keys.size()) {
                break;
            }
            if (key != QByteArrayView(keys[current])) {
                continue; // a time text that names no period of the list
            }
            open = true;
        }
        pending.push_back({rows.integerAt(1), rows.realAt(2), rows.realAt(3)});
    }
    flush();
}

// The periods' figures from the per-day totals of [from, until); false, with the periods left
// as they were, when a day from `from` to `until` (both included: a time not in the store's form
// may sort into the range from either end) holds a row the totals cannot answer for, or when a
// period's sums could reach the amount limit. Whole cents add up exactly, so the sums are what
// adding the rows one by one with a cut after each gives.
bool fillFromDayTotals(const Database& db, std::vector<TurnoverFigures>& periods, const QDate& from,
                       const QDate& until, int keyLength) {
    struct Sums {
        qint64 stored = 0, cash = 0, salesMagnitude = 0, returned = 0, returnsMagnitude = 0;
    };
    std::vector<Sums> sums(periods.size());
    const QString fromDay = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString untilDay = until.toString(QStringLiteral("yyyy-MM-dd"));
    Statement days =
        db.query(QStringLiteral("SELECT day, odd, stored_cents, cash_cents, sales_magnitude, "
                                "returned_stored_cents + returned_cash_cents, returns_magnitude "
                                "FROM day_totals WHERE day >= ? AND day <= ? ORDER BY day"),
                 {fromDay, untilDay});
    const QByteArray untilKey = untilDay.toUtf8();
    std::size_t current = 0;
    while (days.next()) {
        if (days.integerAt(1) != 0) {
            return false;
        }
        const QByteArrayView day = days.utf8At(0);
        if (day == QByteArrayView(untilKey)) {
            continue;
        }
        const QString key =
            QString::fromUtf8(day.first(std::min<qsizetype>(keyLength, day.size())));
        while (current < periods.size() && periods[current].period < key) {
            ++current;
        }
        if (current == periods.size() || periods[current].period != key) {
            continue; // a day that names no period of the list
        }
        Sums& s = sums[current];
        s.stored += days.integerAt(2);
        s.cash += days.integerAt(3);
        s.salesMagnitude += days.integerAt(4);
        s.returned += days.integerAt(5);
        s.returnsMagnitude += days.integerAt(6);
    }
    const double limit = kMaxAmount * 100;
    for (const Sums& s : sums) {
        if (double(s.salesMagnitude) >= limit || double(s.returnsMagnitude) >= limit) {
            return false;
        }
    }
    for (std::size_t i = 0; i < periods.size(); ++i) {
        periods[i].storedValue = truncateCents(double(sums[i].stored) / 100);
        periods[i].cash = truncateCents(double(sums[i].cash) / 100);
        periods[i].returns = truncateCents(double(sums[i].returned) / 100);
    }
    return true;
}

// Consumptions and returns of [from, until) added into the periods, keys of keyLength chars.
void fillPeriods(const Database& db, std::vector<TurnoverFigures>& periods, const QDate& from,
                 const QDate& until, int keyLength, TurnoverSource source) {
    if (source == TurnoverSource::DayTotals &&
        fillFromDayTotals(db, periods, from, until, keyLength)) {
        return;
    }
    scanPeriods(db,
                QStringLiteral("SELECT createtime, id AS rid, czkfk AS a, xjfk AS b FROM con "
                               "WHERE createtime >= ? AND createtime < ? ORDER BY createtime"),
                from, until, periods, keyLength, [](TurnoverFigures& f, const Entry& e) {
                    f.storedValue = truncateCents(f.storedValue + e.first);
                    f.cash = truncateCents(f.cash + e.second);
                });
    scanPeriods(db,
                QStringLiteral("SELECT createtime, rowid AS rid, je AS a, 0 AS b FROM thjl "
                               "WHERE createtime >= ? AND createtime < ? ORDER BY createtime"),
                from, until, periods, keyLength, [](TurnoverFigures& f, const Entry& e) {
                    f.returns = truncateCents(f.returns + e.first);
                });
}

} // namespace

double TurnoverFigures::turnover() const {
    return normalizeAmount(cash + storedValue);
}

std::vector<TurnoverFigures> dailyTurnover(const Database& db, const QDate& from, const QDate& to,
                                           TurnoverSource source) {
    std::vector<TurnoverFigures> days;
    if (!from.isValid() || !to.isValid() || from > to) {
        return days;
    }
    days.reserve(std::size_t(from.daysTo(to) + 1));
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        days.push_back({d.toString(QStringLiteral("yyyy-MM-dd"))});
    }
    fillPeriods(db, days, from, to.addDays(1), 10, source);
    return days;
}

std::vector<TurnoverFigures> monthlyTurnover(const Database& db, int fromYear, int fromMonth,
                                             int toYear, int toMonth, TurnoverSource source) {
    std::vector<TurnoverFigures> months;
    QDate first;
    QDate last;
    for (int y = fromYear; y <= toYear; ++y) {
        const int firstMonth = y == fromYear ? fromMonth : 1;
        const int lastMonth = y == toYear ? toMonth : 12;
        for (int m = firstMonth; m <= lastMonth; ++m) {
            const QDate start(y, m, 1);
            if (!start.isValid()) {
                continue;
            }
            if (!first.isValid()) {
                first = start;
            }
            last = start;
            months.push_back({start.toString(QStringLiteral("yyyy-MM"))});
        }
    }
    if (!months.empty()) {
        fillPeriods(db, months, first, last.addMonths(1), 7, source);
    }
    return months;
}

ReportTable turnoverTable(const std::vector<TurnoverFigures>& figures,
                          const QString& periodHeader) {
    ReportTable table;
    table.headers = {periodHeader, QStringLiteral("营业额"), QStringLiteral("储值卡"),
                     QStringLiteral("现金"), QStringLiteral("退货金额")};
    const QString yuan = QStringLiteral("元");
    for (const TurnoverFigures& f : figures) {
        table.rows.append({f.period, generalFormat(f.turnover()) + yuan,
                           generalFormat(f.storedValue) + yuan, generalFormat(f.cash) + yuan,
                           generalFormat(f.returns) + yuan});
    }
    return table;
}

} // namespace norvex
