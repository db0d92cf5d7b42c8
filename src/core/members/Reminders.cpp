/*
 * Finds the birthdays and events to remind of and stores the events themselves in sjtx. A birthday
 * window becomes up to three month-day ranges. These are compared in SQL against characters 6 to
 * 10 of csny, with unused ranges bound to NULL so that they never match. An event is due when its
 * txsj text falls between the texts of today and tomorrow. shouldShowReminders applies the same
 * two conditions with LIMIT 1. The event functions check the dialog input, then insert, update or
 * delete sjtx rows by id.
 */
#include "Reminders.h"

#include "core/members/Member.h"
#include "core/store/Database.h"
#include "core/store/Settings.h"

#include <algorithm>

namespace norvex {

namespace {

// Month and day of a stored 'yyyy-MM-dd HH:mm:ss' text; null and empty birthdays give no match.
// Compared in the store so a large register is filtered in one narrow scan, not row by row here.
// Up to three ranges: two for a window past the year end, one for 29 February.
constexpr int kWindowSlots = 3;
// For a stored "1990-03-15 00:00:00" the substring is "03-15"; the condition holds six
// placeholders, filled in pairs by bindWindow.
const char* const kBirthdayCondition =
    "substr(csny, 6, 5) BETWEEN ? AND ? OR substr(csny, 6, 5) BETWEEN ? AND ? "
    "OR substr(csny, 6, 5) BETWEEN ? AND ?";

// Whole days: the day's own texts bound the range, whatever the time of day or its form.
const char* const kDueTodayCondition = "txsj >= ? AND txsj < ?";

QString monthDay(const QDate& d) {
    return d.toString(QStringLiteral("MM-dd"));
}

// Slot k fills placeholders 2k+1 and 2k+2. A slot without a range gets NULL, and "BETWEEN NULL AND
// NULL" is never true, so a one-range window leaves placeholders 3 to 6 inert.
void bindWindow(Statement& s, const std::vector<MonthDayRange>& ranges) {
    for (int slot = 0; slot < kWindowSlots; ++slot) {
        const bool used = slot < int(ranges.size());
        s.bind(2 * slot + 1, used ? QVariant(ranges[size_t(slot)].from) : QVariant());
        s.bind(2 * slot + 2, used ? QVariant(ranges[size_t(slot)].to) : QVariant());
    }
}

void bindToday(Statement& s, const QDate& today) {
    // For 2024-05-03 the bounds are "2024-05-03" and "2024-05-04", so "2024-05-03 18:00:00" sorts
    // between them while any time on the 4th does not.
    s.bind(1, today.toString(QStringLiteral("yyyy-MM-dd")));
    s.bind(2, today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
}

MemberEvent eventFromRow(const Statement& row) {
    MemberEvent e;
    e.id = row.integer("id");
    e.cardNumber = row.text("mberid");
    // A NULL txsj gives an invalid QDateTime rather than a default date.
    e.remindAt = row.isNull("txsj") ? QDateTime() : row.dateTime("txsj");
    e.kind = row.text("lx");
    e.remark = row.text("ps");
    e.operatorName = row.text("czy");
    return e;
}

} // namespace

const QStringList& eventKinds() {
    // Built once on first call and shared by every caller for the rest of the run.
    static const QStringList kinds{QStringLiteral("领取丢失物品"), QStringLiteral("欠款未付"),
                                   QStringLiteral("积分兑换提醒")};
    return kinds;
}

int birthdayWindowDays(const SettingsReader& settings) {
    // A missing or non-numeric setting becomes 0 through value_or, and a negative one is clamped
    // to 0; both mean no window.
    return std::max(0, settingInteger(settings.readSetting(QStringLiteral("txtian"))).value_or(0));
}

std::vector<MonthDayRange> birthdayWindow(const QDate& today, int days) {
    std::vector<MonthDayRange> ranges;
    if (days < 1 || !today.isValid()) {
        return ranges;
    }
    // A window of a year or more covers every month-day, so the whole calendar is one range.
    if (days >= 366) {
        ranges.push_back({QStringLiteral("01-01"), QStringLiteral("12-31")});
        return ranges;
    }
    // The window includes today, so 5 days starting 2023-12-30 end on 2024-01-03. That crosses the
    // year, so the ranges become "12-30".."12-31" and "01-01".."01-03".
    const QDate last = today.addDays(days - 1);
    if (last.year() == today.year()) {
        ranges.push_back({monthDay(today), monthDay(last)});
    } else {
        ranges.push_back({monthDay(today), QStringLiteral("12-31")});
        ranges.push_back({QStringLiteral("01-01"), monthDay(last)});
    }
    // In a year without 29 February those birthdays are remembered on the 28th.
    for (int year : {today.year(), last.year()}) {
        const QDate feb28(year, 2, 28);
        if (!QDate::isLeapYear(year) && feb28 >= today && feb28 <= last) {
            ranges.push_back({QStringLiteral("02-29"), QStringLiteral("02-29")});
            break;
        }
    }
    return ranges;
}

std::vector<BirthdayReminder> birthdaysDue(const Database& db, const QDate& today, int days) {
    std::vector<BirthdayReminder> found;
    const std::vector<MonthDayRange> window = birthdayWindow(today, days);
    if (window.empty()) {
        return found;
    }
    // Only the month-day is read back, so an index on it with these columns would cover the query.
    Statement s = db.prepare(
        QStringLiteral("SELECT id, name, sex, lv, substr(csny, 6, 5) AS md FROM mber WHERE ") +
        kBirthdayCondition + QStringLiteral(" ORDER BY rowid"));
    bindWindow(s, window);
    while (s.next()) {
        const QString md = s.text("md"); // "MM-dd"
        found.push_back({s.text("id"), s.text("name"), sexText(s.integer("sex")), s.text("lv"),
                         md.left(2) + QStringLiteral("月") + md.mid(3, 2) + QStringLiteral("日")});
    }
    return found;
}

std::vector<DueEvent> eventsDue(const Database& db, const QDate& today) {
    std::vector<DueEvent> found;
    // The LEFT JOIN keeps an event whose member row is gone, with an empty name.
    Statement s = db.prepare(QStringLiteral("SELECT sjtx.id AS id, sjtx.mberid AS mberid, "
                                            "mber.name AS name, sjtx.lx AS lx, sjtx.ps AS ps "
                                            "FROM sjtx LEFT JOIN mber ON mber.id = sjtx.mberid "
                                            "WHERE sjtx.") +
                             kDueTodayCondition + QStringLiteral(" ORDER BY sjtx.id"));
    bindToday(s, today);
    while (s.next()) {
        found.push_back(
            {s.integer("id"), s.text("mberid"), s.text("name"), s.text("lx"), s.text("ps")});
    }
    return found;
}

bool shouldShowReminders(const Database& db, const QDate& today) {
    const SettingsReader settings(db);
    if (!settings.isYes(QStringLiteral("showtx"))) {
        return false;
    }
    // Due events are checked first, and either query ends at its first row, so a due event means
    // no birthday query is run.
    Statement events = db.prepare(QStringLiteral("SELECT 1 FROM sjtx WHERE ") + kDueTodayCondition +
                                  QStringLiteral(" LIMIT 1"));
    bindToday(events, today);
    if (events.next()) {
        return true;
    }
    const std::vector<MonthDayRange> window = birthdayWindow(today, birthdayWindowDays(settings));
    // An empty window would bind every placeholder to NULL and match nothing, so the query is
    // skipped.
    if (window.empty()) {
        return false;
    }
    Statement birthdays = db.prepare(QStringLiteral("SELECT 1 FROM mber WHERE ") +
                                     kBirthdayCondition + QStringLiteral(" LIMIT 1"));
    bindWindow(birthdays, window);
    return birthdays.next();
}

std::optional<MemberEvent> findEvent(const Database& db, qint64 id) {
    Statement s = db.query("SELECT * FROM sjtx WHERE id = ?", {id});
    if (!s.next()) {
        return std::nullopt;
    }
    return eventFromRow(s);
}

namespace {

QString refusalOf(const EventInput& input) {
    if (input.remark.isEmpty()) {
        return QStringLiteral("说明不能为空！");
    }
    return {};
}

} // namespace

EventOutcome addEvent(Database& db, const QString& cardNumber, const EventInput& input,
                      const QString& currentOperator) {
    // The remark is checked before the card number, so a dialog with both empty reports the
    // missing description.
    if (QString refusal = refusalOf(input); !refusal.isEmpty()) {
        return EventOutcome::refused(PlainRefusal::Refused, refusal);
    }
    if (cardNumber.isEmpty()) {
        return EventOutcome::refused("没有指定会员！");
    }
    db.execute("INSERT INTO sjtx(mberid, txsj, lx, ps, czy) VALUES (?, ?, ?, ?, ?)",
               {cardNumber, input.remindAt, input.kind, input.remark, currentOperator});
    // The new event's id comes from lastInsertId, so the caller can select the row just added.
    return EventOutcome::ok(db.lastInsertId());
}

EventOutcome updateEvent(Database& db, qint64 id, const EventInput& input,
                         const QString& currentOperator) {
    if (QString refusal = refusalOf(input); !refusal.isEmpty()) {
        return EventOutcome::refused(PlainRefusal::Refused, refusal);
    }
    const int changed = db.execute("UPDATE sjtx SET txsj = ?, lx = ?, ps = ?, czy = ? WHERE id = ?",
                                   {input.remindAt, input.kind, input.remark, currentOperator, id});
    // Deleted meanwhile (e.g. from another counter): saying it was saved would be false.
    if (changed == 0) {
        return EventOutcome::refused("没有指定事件记录！");
    }
    return EventOutcome::ok(id);
}

bool deleteMemberEvent(Database& db, qint64 id) {
    // True only when a row was actually removed; a second delete of the same id gives false.
    return db.execute("DELETE FROM sjtx WHERE id = ?", {id}) > 0;
}

} // namespace norvex
