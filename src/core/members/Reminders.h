#pragma once

#include "core/Outcome.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace norvex {

class Database;
class SettingsReader;

// A member whose birthday falls within the reminder window, as the reminder list shows it.
struct BirthdayReminder {
    QString id; // card number
    QString name;
    QString sex;      // "男", "女" or "未知"
    QString level;    // level name; empty when none
    QString birthday; // "MM月dd日"
};

// An event due today, with the member's name when the member still exists.
struct DueEvent {
    qint64 id = 0;
    QString cardNumber;
    QString name;
    QString kind;
    QString remark;
};

// One row of sjtx.
struct MemberEvent {
    qint64 id = 0;
    QString cardNumber;
    QDateTime remindAt;
    QString kind;
    QString remark;
    QString operatorName;
};

// The kinds of event offered by the event dialog, in list order.
const QStringList& eventKinds();

// Days of the birthday window from the "txtian" setting, cut to whole days; a text that is not a
// number switches the reminder off (0).
int birthdayWindowDays(const SettingsReader& settings);

// The month-day codes ("MM-dd") of a birthday window as inclusive ranges, for comparison with the
// month-day of csny. A window past 31 December is split in two; a 29 February birthday counts on
// 28 February in years without that day. Empty when days < 1.
struct MonthDayRange {
    QString from;
    QString to;
};
std::vector<MonthDayRange> birthdayWindow(const QDate& today, int days);

// Members whose birthday falls between today and days - 1 days later, in store order, whatever
// their state. Nothing when days < 1.
std::vector<BirthdayReminder> birthdaysDue(const Database& db, const QDate& today, int days);
// Events whose due date is today, whatever their time of day, in store order.
std::vector<DueEvent> eventsDue(const Database& db, const QDate& today);

// The start-up rule: "showtx" is "yes" and there is a birthday or an event to remind of.
// Reads nothing more when "showtx" is off.
bool shouldShowReminders(const Database& db, const QDate& today);

std::optional<MemberEvent> findEvent(const Database& db, qint64 id);

// What the operator entered in the event dialog.
struct EventInput {
    QDateTime remindAt;
    QString kind;
    QString remark;
};

// Saved, with the event's row; or refused with the message to show (warning, title "提示").
using EventOutcome = PlainOutcome<qint64>;

// Adds an event for the member, saved by the operator.
EventOutcome addEvent(Database& db, const QString& cardNumber, const EventInput& input,
                      const QString& currentOperator);
// Changes the event's time, kind and description; the operator becomes the one who saved it.
// Refused when the event no longer exists.
EventOutcome updateEvent(Database& db, qint64 id, const EventInput& input,
                         const QString& currentOperator);
// Deletes the event; false when there was no such row.
bool deleteMemberEvent(Database& db, qint64 id);

} // namespace norvex
