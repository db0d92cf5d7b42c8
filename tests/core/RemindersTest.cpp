/*
 * Tests birthday and event reminders, each test on a fresh store. Birthdays are matched by month
 * and day within a window of days starting today; 29 February birthdays appear on 28 February in
 * years without a 29th, and disabled members are included. Rows come back in store order. The
 * txtian setting gives the window, showtx gates the startup reminder, and events in sjtx are due
 * on their calendar date with the member's name joined in.
 */
#include "Rows.h"
#include "TempStore.h"

#include "core/members/Reminders.h"
#include "core/store/Database.h"
#include "core/store/Settings.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// Names each member 会员 plus the id so joined names can be checked; csny and lv are QVariant so a
// NULL can be stored.
void addMember(Database& db, const QString& id, const QVariant& csny, int sex = 0,
               const QVariant& lv = QString("普通会员"), int st = 0) {
    test::addMember(db, id,
                    {{"name", "会员" + id}, {"sex", sex}, {"lv", lv}, {"csny", csny}, {"st", st}});
}

QStringList ids(const std::vector<BirthdayReminder>& rows) {
    QStringList out;
    for (const BirthdayReminder& r : rows) {
        out << r.id;
    }
    return out;
}

// Lists are compared as joined text so a failure prints both whole lists.
std::string show(const QStringList& list) {
    return list.join(',').toStdString();
}

// Birthdays around the year end and the end of February, plus members without one.
void addBirthdayRegister(Database& db) {
    addMember(db, "A1227", "1980-12-27 00:00:00");
    addMember(db, "A1228", "1980-12-28 00:00:00");
    // The time part is ignored; only month and day count.
    addMember(db, "A1231", "1990-12-31 08:30:00");
    addMember(db, "A0101", "1985-01-01 00:00:00");
    addMember(db, "A0103", "1975-01-03 00:00:00");
    addMember(db, "A0104", "1975-01-04 00:00:00");
    addMember(db, "A0228", "1980-02-28 00:00:00");
    addMember(db, "A0229", "1992-02-29 00:00:00");
    addMember(db, "A0301", "1980-03-01 00:00:00");
    addMember(db, "A0615", "1980-06-15 23:59:59");
    addMember(db, "A0616", "1999-06-16 00:00:00", 0, QString("普通会员"), 1); // disabled
    // Members with a NULL or empty csny are never listed, not even in the whole-year cases.
    addMember(db, "NONE", QVariant());
    addMember(db, "EMPTY", QString(""));
}

} // namespace

TEST(Reminders, BirthdaysWithinTheWindow) {
    test::TempStore store;
    addBirthdayRegister(store.db());
    struct Case {
        const char* name;
        QDate today;
        int days;
        QStringList expected; // store order
    };
    const QStringList everyone{"A1227", "A1228", "A1231", "A0101", "A0103", "A0104",
                               "A0228", "A0229", "A0301", "A0615", "A0616"};
    // The window covers days days counting today. Six days from 9 June end on the 14th and miss
    // the 15th. Seven days from 28 December run to 3 January, dropping A1227 and A0104. Sixty-one
    // days from 30 December 2025 end on 28 February 2026, which picks up A0229 but not A0301. Zero
    // or negative days list nothing.
    const Case cases[] = {
        {"one day lists today only", QDate(2026, 6, 15), 1, {"A0615"}},
        {"seven days, disabled members too", QDate(2026, 6, 10), 7, {"A0615", "A0616"}},
        {"window ends the day before", QDate(2026, 6, 9), 6, {}},
        {"past 31 December", QDate(2026, 12, 28), 7, {"A1228", "A1231", "A0101", "A0103"}},
        {"from 31 December", QDate(2026, 12, 31), 2, {"A1231", "A0101"}},
        {"29 February on 28 February", QDate(2026, 2, 28), 1, {"A0228", "A0229"}},
        {"not on 1 March", QDate(2026, 3, 1), 1, {"A0301"}},
        {"window ending 28 February", QDate(2026, 2, 22), 7, {"A0228", "A0229"}},
        {"window ending 27 February", QDate(2026, 2, 21), 7, {}},
        {"across the end of February", QDate(2026, 2, 27), 3, {"A0228", "A0229", "A0301"}},
        {"leap year: 28 February", QDate(2028, 2, 28), 1, {"A0228"}},
        {"leap year: 29 February", QDate(2028, 2, 29), 1, {"A0229"}},
        {"into a February without 29th",
         QDate(2025, 12, 30),
         61,
         {"A1231", "A0101", "A0103", "A0104", "A0228", "A0229"}},
        {"a whole year", QDate(2026, 5, 1), 365, everyone},
        {"more than a year", QDate(2026, 5, 1), 400, everyone},
        {"zero days", QDate(2026, 6, 15), 0, {}},
        {"negative days", QDate(2026, 6, 15), -3, {}},
    };
    // Results follow store order, so the year-end cases list A1231 before A0101.
    for (const Case& c : cases) {
        EXPECT_EQ(show(ids(birthdaysDue(store.db(), c.today, c.days))), show(c.expected)) << c.name;
    }
}

TEST(Reminders, BirthdayRowsAsListed) {
    test::TempStore store;
    // M3 and M4 share 16 March, inside the three days from 14 March.
    addMember(store.db(), "M1", "1980-03-14 00:00:00", 1, QString("金卡"));
    addMember(store.db(), "M2", "1981-03-15 00:00:00", 2, QVariant());
    addMember(store.db(), "M3", "1982-03-16 00:00:00", 0);
    addMember(store.db(), "M4", "1983-03-16 00:00:00", 7);
    const std::vector<BirthdayReminder> rows = birthdaysDue(store.db(), QDate(2026, 3, 14), 3);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "会员M1");
    // sex 1 and 2 have their own labels; 0 and 7 both get the unknown label, and a NULL lv reads
    // as empty.
    EXPECT_EQ(rows[0].sex, "男");
    EXPECT_EQ(rows[0].level, "金卡");
    // Only month and day are shown, zero-padded.
    EXPECT_EQ(rows[0].birthday, "03月14日");
    EXPECT_EQ(rows[1].sex, "女");
    EXPECT_EQ(rows[1].level, "");
    EXPECT_EQ(rows[1].birthday, "03月15日");
    EXPECT_EQ(rows[2].sex, "未知");
    EXPECT_EQ(rows[3].sex, "未知");
}

TEST(Reminders, WindowDaysFromTheSetting) {
    test::TempStore store;
    Settings settings(store.db());
    // Fractions are cut down, so 2.7 gives 2; negatives, text and empty all give 0, and
    // surrounding spaces are ignored.
    const std::pair<const char*, int> cases[] = {
        {"3", 3}, {"2.7", 2}, {"0", 0}, {"-4", 0}, {"abc", 0}, {"", 0}, {" 10 ", 10},
    };
    for (const auto& [text, days] : cases) {
        settings.writeSetting("txtian", text);
        EXPECT_EQ(birthdayWindowDays(settings), days) << text;
    }
}

TEST(Reminders, EventsDueTodayWhateverTheTime) {
    test::TempStore store;
    Database& db = store.db();
    addMember(db, "M1", QVariant());
    addMember(db, "M2", QVariant());
    // Only the rows stamped with the given date count, whatever their time; the deleted card's row
    // still counts, with an empty name.
    const std::pair<const char*, const char*> rows[] = {
        {"M1", "2026-03-13 23:59:59"}, // yesterday
        {"M1", "2026-03-14 00:00:00"},   {"M2", "2026-03-14 23:59:59"},
        {"GONE", "2026-03-14 12:00:00"}, // member deleted since
        {"M2", "2026-03-15 00:00:00"},   // tomorrow
        {"M1", "2025-03-14 10:00:00"},   // same day a year ago
    };
    int n = 0;
    for (const auto& [member, when] : rows) {
        db.execute("INSERT INTO sjtx(mberid, txsj, lx, ps, czy) VALUES (?, ?, ?, ?, 'admin')",
                   {QString(member), QString(when), "欠款未付", QString("第%1条").arg(++n)});
    }
    // Due events come in insertion order, holding the remarks of rows 2, 3 and 4.
    const std::vector<DueEvent> due = eventsDue(db, QDate(2026, 3, 14));
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0].cardNumber, "M1");
    EXPECT_EQ(due[0].name, "会员M1");
    EXPECT_EQ(due[0].kind, "欠款未付");
    EXPECT_EQ(due[0].remark, "第2条");
    EXPECT_EQ(due[1].remark, "第3条");
    EXPECT_EQ(due[1].name, "会员M2");
    EXPECT_EQ(due[2].cardNumber, "GONE");
    EXPECT_EQ(due[2].name, "");
    EXPECT_TRUE(eventsDue(db, QDate(2026, 3, 16)).empty());
}

// Reminders show only when showtx is exactly yes and there is either a birthday in the txtian
// window or an event today. Yes with a capital is not accepted, and txtian 0 turns off birthdays
// but not events.
TEST(Reminders, StartupRule) {
    struct Case {
        const char* name;
        const char* showtx;
        const char* txtian;
        bool birthday; // a member born on 14 March
        bool event;    // an event due today
        bool expected;
    };
    const Case cases[] = {
        {"nothing to remind", "yes", "3", false, false, false},
        {"a birthday", "yes", "3", true, false, true},
        {"an event", "yes", "3", false, true, true},
        {"birthday reminder off", "yes", "0", true, false, false},
        {"event with birthdays off", "yes", "0", false, true, true},
        {"showtx no", "no", "3", true, true, false},
        {"showtx other text", "Yes", "3", true, true, false},
    };
    for (const Case& c : cases) {
        // A fresh store per case, since each case writes its own settings and rows.
        test::TempStore store;
        Database& db = store.db();
        Settings(db).writeSetting("showtx", c.showtx);
        Settings(db).writeSetting("txtian", c.txtian);
        // OTHER, born 1 July, is outside every window and owns the event.
        addMember(db, "OTHER", "1980-07-01 00:00:00");
        if (c.birthday) {
            addMember(db, "BDAY", "1980-03-14 00:00:00");
        }
        db.execute("INSERT INTO sjtx(mberid, txsj, lx, ps) VALUES ('OTHER', ?, '欠款未付', 'x')",
                   {c.event ? QDateTime(QDate(2026, 3, 14), QTime(18, 0))
                            : QDateTime(QDate(2026, 3, 15), QTime(9, 0))});
        EXPECT_EQ(shouldShowReminders(db, QDate(2026, 3, 14)), c.expected) << c.name;
    }
}

TEST(Reminders, AddEventAndItsRefusals) {
    test::TempStore store;
    Database& db = store.db();
    const QDateTime when(QDate(2026, 3, 20), QTime(15, 30, 5));
    // addEvent returns the new row id, which findEvent reads back.
    const EventOutcome added = addEvent(db, "M1", {when, "领取丢失物品", "雨伞一把"}, "小李");
    ASSERT_TRUE(added) << added.message().toStdString();
    std::optional<MemberEvent> row = findEvent(db, added.value());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cardNumber, "M1");
    EXPECT_EQ(row->remindAt, when);
    EXPECT_EQ(row->kind, "领取丢失物品");
    EXPECT_EQ(row->remark, "雨伞一把");
    EXPECT_EQ(row->operatorName, "小李");
    // txsj is stored as text down to the second.
    EXPECT_EQ(db.scalar("SELECT txsj FROM sjtx WHERE id = ?", {added.value()}).toString(),
              "2026-03-20 15:30:05");

    // An empty remark and an empty card are each refused with their message, and neither adds a
    // row.
    const std::pair<QString, QString> refused[] = {
        {"M1", ""},
        {"", "说明"},
    };
    const QString messages[] = {"说明不能为空！", "没有指定会员！"};
    for (size_t i = 0; i < std::size(refused); ++i) {
        const EventOutcome outcome =
            addEvent(db, refused[i].first, {when, "欠款未付", refused[i].second}, "小李");
        EXPECT_EQ(outcome.message(), messages[i]);
    }
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sjtx").toInt(), 1);
}

TEST(Reminders, EditAndDeleteEvents) {
    test::TempStore store;
    Database& db = store.db();
    const QDateTime first(QDate(2026, 3, 14), QTime(9, 0));
    const qint64 a = addEvent(db, "M1", {first, "欠款未付", "欠50元"}, "admin").value();
    const qint64 b = addEvent(db, "M2", {first, "欠款未付", "欠20元"}, "admin").value();
    const qint64 c = addEvent(db, "M1", {first, "积分兑换提醒", "兑换毛巾"}, "admin").value();

    const QDateTime later(QDate(2026, 4, 1), QTime(10, 15));
    // The update replaces time, kind, remark and operator but keeps the card.
    EventOutcome edited = updateEvent(db, a, {later, "领取丢失物品", "取回钥匙"}, "小王");
    ASSERT_TRUE(edited);
    std::optional<MemberEvent> row = findEvent(db, a);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->cardNumber, "M1");
    EXPECT_EQ(row->remindAt, later);
    EXPECT_EQ(row->kind, "领取丢失物品");
    EXPECT_EQ(row->remark, "取回钥匙");
    EXPECT_EQ(row->operatorName, "小王");
    EXPECT_EQ(findEvent(db, b)->remark, "欠20元"); // others untouched

    // An empty remark is refused and the row keeps its earlier values.
    EXPECT_EQ(updateEvent(db, a, {later, "欠款未付", ""}, "小王").message(), "说明不能为空！");
    EXPECT_EQ(findEvent(db, a)->kind, "领取丢失物品");

    // Deleting reports true once and false for an id already gone, and the other events stay.
    EXPECT_TRUE(deleteMemberEvent(db, a));
    EXPECT_FALSE(findEvent(db, a));
    EXPECT_FALSE(deleteMemberEvent(db, a));
    EXPECT_TRUE(findEvent(db, b));
    EXPECT_TRUE(findEvent(db, c));

    // An event deleted meanwhile is not reported as saved, nor brought back.
    EXPECT_EQ(updateEvent(db, a, {later, "欠款未付", "x"}, "小王").message(), "没有指定事件记录！");
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sjtx").toInt(), 2);
}
