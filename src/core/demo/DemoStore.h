#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace norvex {

class Database;

// What a demo store holds, for the message that announces it.
struct DemoSummary {
    int members = 0; // registered, the walk-in member not counted
    int goods = 0;
    int sales = 0; // goods sales and plain amounts
    int recharges = 0;
    int returns = 0;
    int transfers = 0;
};

// A shop's last month ("演示数据"): levels, goods in four categories, recharge rules and the
// members' business day by day up to `now`, all posted through the counter's own operations, so
// every balance and every point agrees with its records. The same `now` always gives the same
// store. `db` is a fresh store as openStore makes it.
DemoSummary fillDemoStore(Database& db, const QDateTime& now);

// Creates a demo store at `path`, which must not exist yet. It is built in a work file beside
// it and moved in place only when complete, so a failure leaves no store behind. Throws
// StoreError.
DemoSummary createDemoStore(const QString& path, const QByteArray& key, const QDateTime& now);

// "演示数据已生成：200 位会员，30 种商品，……"
QString demoSummaryText(const DemoSummary& summary);

} // namespace norvex
