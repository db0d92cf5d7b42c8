#pragma once

// Writes that fail inside the store part way through an operation, as a failing disk or server
// would, on either engine.

#include "core/store/Database.h"

#include <QString>

namespace norvex::test {

// From now on the store refuses `event` ("BEFORE INSERT ON con", "BEFORE UPDATE OF lv ON mber")
// on every row for which `condition` holds (SQL over NEW or OLD and the store; empty: every
// row), until stopFailing(db, name). The server's trigger condition cannot hold a query, so
// there the condition is tested inside the trigger's function.
inline void failWrites(Database& db, const QString& name, const QString& event,
                       const QString& condition = {}) {
    if (db.isShared()) {
        const QString when = condition.isEmpty() ? QStringLiteral("true") : condition;
        db.executeScript(
            QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "IF %2 THEN RAISE EXCEPTION 'write failed on purpose'; END IF; "
                           "RETURN COALESCE(NEW, OLD); END $$; "
                           "CREATE TRIGGER %1 %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                .arg(name, when, event));
        return;
    }
    const QString when = condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition;
    db.executeScript(QStringLiteral("CREATE TEMP TRIGGER %1 %2 %3 BEGIN "
                                    "SELECT RAISE(ABORT, 'write failed on purpose'); END")
                         .arg(name, event, when));
}

// Lets the writes failWrites(db, name, ...) refused through again.
inline void stopFailing(Database& db, const QString& name) {
    db.executeScript(db.isShared() ? QStringLiteral("DROP FUNCTION %1() CASCADE").arg(name)
                                   : QStringLiteral("DROP TRIGGER %1").arg(name));
}

} // namespace norvex::test
