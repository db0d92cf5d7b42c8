/*
 * Two small store operations: looking up a level's discount, and removing one consumption together
 * with its detail lines.
 */
#include "StoreProcedures.h"

#include "Database.h"

namespace norvex {

float levelDiscount(const Database& db, const QString& levelName) {
    Statement s = db.query("SELECT zk FROM lv WHERE name = ?", {levelName});
    // zk is read as a real and narrowed to float.
    return s.next() ? float(s.real("zk")) : 100.0f;
}

void deleteConsumption(Database& db, qint64 consumptionId) {
    // Both deletes take effect together at commit.
    Transaction tx(db);
    db.execute("DELETE FROM con WHERE id = ?", {consumptionId});
    db.execute("DELETE FROM xiangxi WHERE conid = ?", {consumptionId});
    tx.commit();
}

} // namespace norvex
