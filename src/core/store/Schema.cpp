/*
 * Builds, upgrades and opens the member store's schema, both in the embedded store file and on the
 * shared server. openStore opens a file, refuses a newer version or a foreign file, creates the
 * schema on an empty store and otherwise runs the upgrade steps in order. openSharedStore does the
 * same on the server inside one transaction, but refuses any older version instead of upgrading
 * it. createSchema picks the embedded scripts (with the day-totals triggers expanded by
 * dayTotalsSql) or the server's forms rewritten by sharedTables and sharedIndexes, then seeds the
 * settings, a default level, the admin operator and the walk-in member. kUpgrades holds one script
 * per version step, and a compile-time check keeps its length tied to kSchemaVersion.
 */
#include "Schema.h"

#include "Database.h"
#include "Operators.h"
#include "Settings.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <iterator>

namespace norvex {

// The environment variable wins only when it is set and non-empty; an empty value counts as unset
// and the built-in key is used.
QByteArray storeKey() {
    const QByteArray fromEnv = qgetenv("NORVEX_STORE_KEY");
    return fromEnv.isEmpty() ? QByteArray(kDefaultStoreKey) : fromEnv;
}

// Every change of a member's balance or points, written by the posting that made it.
static const char* const kLedgerTable = R"sql(
CREATE TABLE ledger (
    id INTEGER PRIMARY KEY AUTOINCREMENT, createtime TEXT, MberID TEXT, kind TEXT,
    record_id INTEGER DEFAULT 0, related_card TEXT, czy TEXT, balance_change REAL DEFAULT 0,
    points_change INTEGER DEFAULT 0, balance_after REAL DEFAULT 0, points_after INTEGER DEFAULT 0);
CREATE INDEX ledger_member ON ledger(MberID, createtime, id);
CREATE INDEX ledger_time ON ledger(createtime);
)sql";

// Per-day sums of consumptions and returns for the turnover report, kept by triggers in the
// transaction of every posting, return and deletion. Amounts are whole cents; a row whose
// amounts are not, or whose time is not in the store's form, counts in `odd`, and a report
// over such a day adds the rows themselves. DAY, CENTS and ODD are written out in plain SQL by
// dayTotalsSchema(), so any client of the file (the stock engine shell too) keeps the totals.
static const char* const kDayTotalsTemplate = R"sql(
CREATE TABLE day_totals (
    day TEXT PRIMARY KEY, sales INTEGER NOT NULL DEFAULT 0,
    stored_cents INTEGER NOT NULL DEFAULT 0, cash_cents INTEGER NOT NULL DEFAULT 0,
    sales_magnitude INTEGER NOT NULL DEFAULT 0, returns INTEGER NOT NULL DEFAULT 0,
    returned_stored_cents INTEGER NOT NULL DEFAULT 0,
    returned_cash_cents INTEGER NOT NULL DEFAULT 0,
    returns_magnitude INTEGER NOT NULL DEFAULT 0, odd INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TRIGGER day_totals_con_ins AFTER INSERT ON con BEGIN
    ADD_SALE(new, 1)
END;
CREATE TRIGGER day_totals_con_del AFTER DELETE ON con BEGIN
    ADD_SALE(old, -1)
END;
CREATE TRIGGER day_totals_con_upd AFTER UPDATE OF createtime, czkfk, xjfk ON con BEGIN
    ADD_SALE(old, -1)
    ADD_SALE(new, 1)
END;
CREATE TRIGGER day_totals_thjl_ins AFTER INSERT ON thjl BEGIN
    ADD_RETURN(new, 1)
END;
CREATE TRIGGER day_totals_thjl_del AFTER DELETE ON thjl BEGIN
    ADD_RETURN(old, -1)
END;
CREATE TRIGGER day_totals_thjl_upd AFTER UPDATE OF createtime, je, thfs ON thjl BEGIN
    ADD_RETURN(old, -1)
    ADD_RETURN(new, 1)
END;
)sql";

// A row's part of its day, times the sign: the day's row is made first when there is none.
static const char* const kAddSale = R"sql(
    INSERT OR IGNORE INTO day_totals(day) VALUES (DAY(@R.createtime));
    UPDATE day_totals SET sales = sales + @S, stored_cents = stored_cents + @S * CENTS(@R.czkfk),
        cash_cents = cash_cents + @S * CENTS(@R.xjfk),
        sales_magnitude = sales_magnitude + @S * (abs(CENTS(@R.czkfk)) + abs(CENTS(@R.xjfk))),
        odd = odd + @S * ODD(@R.createtime, @R.czkfk, @R.xjfk)
    WHERE day = DAY(@R.createtime);)sql";
// A non-zero thfs puts the return's amount in the stored-value column and a zero thfs puts it in
// the cash column; either way it adds to returns_magnitude. The oddness check passes 0 as the
// second amount, which is always whole, so only the time and je can make a return odd.
static const char* const kAddReturn = R"sql(
    INSERT OR IGNORE INTO day_totals(day) VALUES (DAY(@R.createtime));
    UPDATE day_totals SET returns = returns + @S,
        returned_stored_cents = returned_stored_cents
            + @S * (CASE WHEN @R.thfs <> 0 THEN CENTS(@R.je) ELSE 0 END),
        returned_cash_cents = returned_cash_cents
            + @S * (CASE WHEN @R.thfs <> 0 THEN 0 ELSE CENTS(@R.je) END),
        returns_magnitude = returns_magnitude + @S * abs(CENTS(@R.je)),
        odd = odd + @S * ODD(@R.createtime, @R.je, 0)
    WHERE day = DAY(@R.createtime);)sql";

// Fills the table from the rows a store already holds (an upgrade).
static const char* const kDayTotalsFill = R"sql(
INSERT INTO day_totals(day, sales, stored_cents, cash_cents, sales_magnitude, returns,
                       returned_stored_cents, returned_cash_cents, returns_magnitude, odd)
SELECT day, sum(sales), sum(stored), sum(cash), sum(sm), sum(returns), sum(rs), sum(rc), sum(rm),
       sum(odd)
FROM (SELECT DAY(createtime) AS day, 1 AS sales, CENTS(czkfk) AS stored, CENTS(xjfk) AS cash,
             abs(CENTS(czkfk)) + abs(CENTS(xjfk)) AS sm, 0 AS returns, 0 AS rs, 0 AS rc,
             0 AS rm, ODD(createtime, czkfk, xjfk) AS odd FROM con
      UNION ALL
      SELECT DAY(createtime), 0, 0, 0, 0, 1, CASE WHEN thfs <> 0 THEN CENTS(je) ELSE 0 END,
             CASE WHEN thfs <> 0 THEN 0 ELSE CENTS(je) END, abs(CENTS(je)),
             ODD(createtime, je, 0) FROM thjl)
GROUP BY day;
)sql";

// Writes out DAY(t), CENTS(x) and ODD(t, a, b) of the day totals' statements. Arguments are
// column names or numbers.
static QString dayTotalsSql(const char* text) {
    // The ADD_SALE and ADD_RETURN calls are expanded first, because their bodies contain the DAY,
    // CENTS and ODD calls that the regex passes below then write out. For example, "ADD_SALE(old,
    // -1)" becomes kAddSale with @R read as old and @S read as -1. All eight name, row and sign
    // combinations are tried; a combination that is absent from the text replaces nothing.
    QString sql = QString::fromLatin1(text);
    for (const auto& [name, body] : {std::pair{"ADD_SALE", kAddSale}, {"ADD_RETURN", kAddReturn}}) {
        for (const char* row : {"new", "old"}) {
            for (const char* sign : {"1", "-1"}) {
                QString expanded = QString::fromLatin1(body);
                expanded.replace(QStringLiteral("@R"), QLatin1String(row))
                    .replace(QStringLiteral("@S"), QLatin1String(sign));
                sql.replace(QStringLiteral("%1(%2, %3)")
                                .arg(QLatin1String(name), QLatin1String(row), QLatin1String(sign)),
                            expanded.trimmed());
            }
        }
    }
    // One argument: a column reference such as new.czkfk or a bare number such as 0, matched as
    // word characters and dots.
    const QString arg = QStringLiteral("([\\w.]+)");
    // Whole cents as the report's own rule tells them (beyond floating noise), within the
    // amount limit; CENTS counts only those, so no sum can overflow.
    const QString whole =
        QStringLiteral("(typeof(%1) IN ('integer', 'real', 'null') AND abs(coalesce(%1, 0)) < 1e9 "
                       "AND abs(coalesce(%1, 0) * 100 - round(coalesce(%1, 0) * 100)) <= 5e-5)");
    // The whole test's %1 occurs several times and QString::arg fills every occurrence. Worked
    // examples: 12.34 gives 1234.0, which equals its rounding, so it is whole; 12.345 gives
    // 1234.5, off by 0.5, so it is not whole; 2e9 fails the limit; a text value fails typeof; null
    // counts as 0 and so is whole. ODD becomes 1 when the time is null or not of the form
    // "YYYY-MM-DD hh:mm:ss", or when either amount is not whole.
    static const QRegularExpression odd(QStringLiteral("ODD\\(%1, %1, %1\\)").arg(arg));
    sql.replace(odd, QStringLiteral("(\\1 IS NULL OR \\1 NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-"
                                    "[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' OR NOT %1 OR "
                                    "NOT %2)")
                         .arg(whole.arg(QStringLiteral("\\2")), whole.arg(QStringLiteral("\\3"))));
    // CENTS(x) becomes the rounded amount times 100 as an integer when x is whole, and 0
    // otherwise. For example, 12.34 gives 1234, while 12.345 gives 0, and that row is counted
    // through ODD instead.
    static const QRegularExpression cents(QStringLiteral("CENTS\\(%1\\)").arg(arg));
    sql.replace(cents, QStringLiteral("(CASE WHEN %1 THEN CAST(round(coalesce(\\1, 0) * 100) AS "
                                      "INTEGER) ELSE 0 END)")
                           .arg(whole.arg(QStringLiteral("\\1"))));
    // The day is the first ten characters of the time, its date part in the store's form; a null
    // time falls on the empty day ''.
    static const QRegularExpression day(QStringLiteral("DAY\\(%1\\)").arg(arg));
    sql.replace(day, QStringLiteral("coalesce(substr(\\1, 1, 10), '')"));
    return sql;
}

// The embedded engine's tables. sharedTables rewrites this same text for the server, so a column
// added here reaches both engines. Tables without an integer key, such as mber, are ordered and
// found by the engine's own rowid.
static const char* const kTables = R"sql(
CREATE TABLE mber (
    id TEXT NOT NULL, name TEXT, sex INTEGER DEFAULT 0, lv TEXT, tel TEXT, zjlx TEXT, zjhm TEXT,
    pwd TEXT, csny TEXT, booljzrq INTEGER DEFAULT 0, jzrq TEXT, jsr TEXT, addr TEXT, qq TEXT,
    fx TEXT, photo TEXT DEFAULT '', ps TEXT, ye REAL DEFAULT 0, csje REAL DEFAULT 0,
    csjf INTEGER DEFAULT 0, jf INTEGER DEFAULT 0, st INTEGER DEFAULT 0, ljxfje REAL DEFAULT 0,
    ljxfcs INTEGER DEFAULT 0, ljczje REAL DEFAULT 0, createtime TEXT);
CREATE TABLE con (
    id INTEGER PRIMARY KEY AUTOINCREMENT, MberID TEXT, boolsp INTEGER DEFAULT 0,
    czkfk REAL DEFAULT 0, xjfk REAL DEFAULT 0, jf INTEGER DEFAULT 0, createtime TEXT, czy TEXT,
    ps TEXT);
CREATE TABLE xiangxi (
    conid INTEGER, spid TEXT, spmc TEXT, dj REAL, zk REAL, zhdj REAL, sl REAL, jf REAL, je REAL);
CREATE TABLE czjl (
    id INTEGER PRIMARY KEY AUTOINCREMENT, MberID TEXT, ssje REAL DEFAULT 0, czje REAL DEFAULT 0,
    mbername TEXT, mberlb TEXT, yhsm TEXT, czy TEXT, createtime TEXT, ps TEXT);
CREATE TABLE sjtx (
    id INTEGER PRIMARY KEY AUTOINCREMENT, MberID TEXT, txsj TEXT, lx TEXT, ps TEXT, czy TEXT);
CREATE TABLE dhjl (
    id INTEGER PRIMARY KEY AUTOINCREMENT, MberID TEXT, mbername TEXT, mberlb TEXT,
    jf INTEGER DEFAULT 0, czy TEXT, createtime TEXT, ps TEXT);
CREATE TABLE thjl (
    conid INTEGER, MberID TEXT, mbername TEXT, mberlb TEXT, je REAL DEFAULT 0,
    thfs INTEGER DEFAULT 0, czy TEXT, createtime TEXT, ps TEXT);
CREATE TABLE zzjl (
    zcid TEXT, zcname TEXT, zclv TEXT, zrid TEXT, zrname TEXT, zrlv TEXT, je REAL DEFAULT 0,
    czy TEXT, createtime TEXT, ps TEXT);
CREATE TABLE lv (
    name TEXT NOT NULL, csje REAL DEFAULT 0, csjf INTEGER DEFAULT 0, zk REAL DEFAULT 100,
    czbl INTEGER DEFAULT 0, jf INTEGER DEFAULT 0);
CREATE TABLE czy (name TEXT NOT NULL, pwd TEXT, per TEXT);
CREATE TABLE sp (
    spid TEXT NOT NULL, name TEXT, lb TEXT, dw TEXT, jj REAL DEFAULT 0, sj REAL DEFAULT 0,
    jf INTEGER DEFAULT 0, zt INTEGER DEFAULT 1, kc REAL DEFAULT 0);
CREATE TABLE splb (name TEXT NOT NULL);
CREATE TABLE spdz (spid TEXT, lv TEXT, zkl REAL);
CREATE TABLE czgz (shangxian REAL, xiaxian REAL, je REAL);
CREATE TABLE jbjl (
    czy TEXT, logintime TEXT, jbtime TEXT, yyje REAL DEFAULT 0, ssxj REAL DEFAULT 0,
    czje REAL DEFAULT 0, thfhxj REAL DEFAULT 0, thfhcz REAL DEFAULT 0);
CREATE TABLE syslog (czy TEXT, czlx TEXT, cznr TEXT, createtime TEXT);
CREATE TABLE sysinfo (infokey TEXT NOT NULL, keyvalue TEXT);

-- Every change of a member's card number, name or phone, for the in-memory search index.
CREATE TABLE mber_change (seq INTEGER PRIMARY KEY AUTOINCREMENT, oldid TEXT, newid TEXT);
)sql";

// Embedded only; the server keeps the same feed with nv_mber_change. An insert logs a null oldid,
// a delete logs a null newid, and a change of id, name or tel logs both ids.
static const char* const kChangeTriggers = R"sql(
CREATE TRIGGER mber_change_ins AFTER INSERT ON mber
    BEGIN INSERT INTO mber_change(oldid, newid) VALUES (NULL, new.id); END;
CREATE TRIGGER mber_change_upd AFTER UPDATE OF id, name, tel ON mber
    BEGIN INSERT INTO mber_change(oldid, newid) VALUES (old.id, new.id); END;
CREATE TRIGGER mber_change_del AFTER DELETE ON mber
    BEGIN INSERT INTO mber_change(oldid, newid) VALUES (old.id, NULL); END;
)sql";

// Indexes for the lookups, per-member record lists and date-range reports of the screens.
// Report ranges and a member's record lists use covering indexes: a table page decrypted per
// row is far slower than reading the index alone.
static const char* const kIndexes = R"sql(
CREATE UNIQUE INDEX mber_id ON mber(id);
CREATE INDEX mber_tel ON mber(tel);
CREATE INDEX mber_name ON mber(name);
CREATE INDEX mber_lv ON mber(lv);
CREATE INDEX mber_birthday ON mber(substr(csny, 6, 5), id, name, sex, lv);
CREATE INDEX con_member ON con(MberID, createtime, czkfk, xjfk, jf, czy, ps);
CREATE INDEX con_time ON con(createtime, id, czkfk, xjfk, czy, MberID, boolsp, jf, ps);
CREATE INDEX xiangxi_conid ON xiangxi(conid, spid, spmc, sl, je);
CREATE INDEX czjl_member ON czjl(MberID, createtime, ssje, czje, yhsm, czy, ps);
CREATE INDEX czjl_time ON czjl(createtime, ssje, czje, czy, MberID);
CREATE INDEX sjtx_member ON sjtx(MberID);
CREATE INDEX sjtx_txsj ON sjtx(txsj);
CREATE INDEX dhjl_member ON dhjl(MberID, createtime, jf, ps, czy);
CREATE INDEX dhjl_time ON dhjl(createtime);
CREATE INDEX thjl_conid ON thjl(conid);
CREATE INDEX thjl_member ON thjl(MberID);
CREATE INDEX thjl_time ON thjl(createtime, je, thfs, czy);
CREATE INDEX zzjl_out ON zzjl(zcid);
CREATE INDEX zzjl_in ON zzjl(zrid);
CREATE INDEX zzjl_time ON zzjl(createtime);
CREATE UNIQUE INDEX lv_name ON lv(name);
CREATE UNIQUE INDEX czy_name ON czy(name);
CREATE UNIQUE INDEX sp_spid ON sp(spid);
CREATE INDEX sp_lb ON sp(lb);
CREATE UNIQUE INDEX splb_name ON splb(name);
CREATE INDEX spdz_spid_lv ON spdz(spid, lv);
CREATE INDEX jbjl_time ON jbjl(jbtime);
CREATE INDEX jbjl_login ON jbjl(logintime);
CREATE INDEX syslog_time ON syslog(createtime);
CREATE UNIQUE INDEX sysinfo_key ON sysinfo(infokey);
)sql";

// What each version adds to a store of the version before it; kept in step with kIndexes.
static const char* const kUpgrades[] = {
    // 1 -> 2: goods statistics read the detail lines from the index alone; handovers by login.
    R"sql(
DROP INDEX xiangxi_conid;
CREATE INDEX xiangxi_conid ON xiangxi(conid, spid, spmc, sl, je);
CREATE INDEX jbjl_login ON jbjl(logintime);
)sql",
    // 2 -> 3: the balance ledger; each member opens it with today's balance and points.
    kLedgerTable,
    // 3 -> 4: the per-day totals (made and filled below); no query reads goods lines by code
    // or members by when they registered; consumptions of a range come in (time, id) order
    // with every column the day's records show.
    "DROP INDEX IF EXISTS xiangxi_spid; DROP INDEX IF EXISTS mber_createtime; "
    "DROP INDEX con_time; "
    "CREATE INDEX con_time ON con(createtime, id, czkfk, xjfk, czy, MberID, boolsp, jf, ps);",
};
// kUpgrades[v - 1] takes a store from version v to v + 1, starting at version 1. Adding a version
// without its script therefore fails to compile. With three scripts, kSchemaVersion is 4.
static_assert(std::size(kUpgrades) == kSchemaVersion - 1);

// The steps, their extra statements and the new version number all run under one transaction and
// are committed together at the end.
static void upgradeSchema(Database& db, int version, const QDateTime& now) {
    Transaction tx(db);
    for (int v = version; v < kSchemaVersion; ++v) {
        db.executeScript(kUpgrades[v - 1]);
        // Once the ledger exists, each member gets an opening entry with its current balance,
        // rounded to six decimals, and its points, under the kind passed here. The entries are
        // added in rowid order, so ledger ids follow the members' order.
        if (v + 1 == 3) {
            db.execute("INSERT INTO ledger(createtime, MberID, kind, record_id, czy, "
                       "balance_change, points_change, balance_after, points_after) "
                       "SELECT ?, id, ?, 0, '', round(ye, 6), jf, round(ye, 6), jf FROM mber "
                       "ORDER BY rowid",
                       {now, QStringLiteral("期初")});
        }
        // The 3 -> 4 script only drops and rebuilds indexes. The day_totals table, its triggers
        // and the fill from the existing con and thjl rows are run here, with the fill after the
        // table exists.
        if (v + 1 == 4) {
            db.executeScript(dayTotalsSql(kDayTotalsTemplate));
            db.executeScript(dayTotalsSql(kDayTotalsFill));
        }
    }
    // The version is set once, after every step. Worked example: a store at version 2 runs
    // kUpgrades[1] (the ledger) and its opening entries, then kUpgrades[2] and the day totals, and
    // is marked 4.
    db.executeScript(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    tx.commit();
}

// ---- The shared store's own schema ----

// The same tables on the server: amounts exact with six decimals, 64-bit integers, and a rowid
// column on every table, as the operations order and find rows by it.
static QString sharedTables(const char* text) {
    // A keyed table gets an identity id plus a stored rowid column equal to it, so queries by
    // rowid find the same row as by id. These two replacements must come before the INTEGER
    // rewrite, which would otherwise stop the phrase from matching.
    QString sql = QString::fromLatin1(text);
    sql.replace(QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"),
                QStringLiteral("id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "rowid BIGINT GENERATED ALWAYS AS (id) STORED"));
    sql.replace(QStringLiteral("seq INTEGER PRIMARY KEY AUTOINCREMENT"),
                QStringLiteral("seq BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                               "rowid BIGINT GENERATED ALWAYS AS (seq) STORED"));
    // The word boundaries keep these rewrites to whole type names: REAL becomes NUMERIC(20, 6) and
    // INTEGER becomes BIGINT.
    sql.replace(QRegularExpression(QStringLiteral("\\bREAL\\b")), QStringLiteral("NUMERIC(20, 6)"));
    sql.replace(QRegularExpression(QStringLiteral("\\bINTEGER\\b")), QStringLiteral("BIGINT"));
    // The non-greedy match ends each table at its first ");". A body's ")," (as in NUMERIC(20,
    // 6),) does not end the match.
    static const QRegularExpression table(QStringLiteral("CREATE TABLE (\\w+) \\((.*?)\\);"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype from = 0;
    for (auto it = table.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Text between tables, such as kLedgerTable's CREATE INDEX lines, is copied through
        // unchanged.
        out += QStringView(sql).mid(from, m.capturedStart() - from);
        QString body = m.captured(2);
        // Tables without a key (mber, xiangxi, thjl and others) get their own identity rowid.
        // Tables already rewritten above contain "rowid" and are left as they are.
        if (!body.contains(QStringLiteral("rowid"))) {
            body += QStringLiteral(", rowid BIGINT GENERATED BY DEFAULT AS IDENTITY");
        }
        out += QStringLiteral("CREATE TABLE %1 (%2);").arg(m.captured(1), body);
        from = m.capturedEnd();
    }
    out += QStringView(sql).mid(from);
    return out;
}

// The per-day totals and the member change feed, kept by the server's triggers with the same
// rules as the store file's.
static const char* const kSharedTriggers = R"sql(
CREATE TABLE store_meta (name TEXT PRIMARY KEY, value BIGINT);
INSERT INTO store_meta(name, value) VALUES ('version', 0);
CREATE TABLE day_totals (
    day TEXT PRIMARY KEY, sales BIGINT NOT NULL DEFAULT 0,
    stored_cents BIGINT NOT NULL DEFAULT 0, cash_cents BIGINT NOT NULL DEFAULT 0,
    sales_magnitude BIGINT NOT NULL DEFAULT 0, returns BIGINT NOT NULL DEFAULT 0,
    returned_stored_cents BIGINT NOT NULL DEFAULT 0,
    returned_cash_cents BIGINT NOT NULL DEFAULT 0,
    returns_magnitude BIGINT NOT NULL DEFAULT 0, odd BIGINT NOT NULL DEFAULT 0);
CREATE FUNCTION nv_whole(x NUMERIC) RETURNS BOOLEAN IMMUTABLE LANGUAGE sql AS
    $$ SELECT abs(coalesce(x, 0)) < 1e9 AND coalesce(x, 0) * 100 = round(coalesce(x, 0) * 100) $$;
CREATE FUNCTION nv_cents(x NUMERIC) RETURNS BIGINT IMMUTABLE LANGUAGE sql AS
    $$ SELECT CASE WHEN nv_whole(x) THEN round(coalesce(x, 0) * 100)::BIGINT ELSE 0 END $$;
CREATE FUNCTION nv_odd(t TEXT, a NUMERIC, b NUMERIC) RETURNS BIGINT IMMUTABLE LANGUAGE sql AS
    $$ SELECT CASE WHEN t IS NULL
                     OR t !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$'
                     OR NOT nv_whole(a) OR NOT nv_whole(b) THEN 1 ELSE 0 END $$;
CREATE FUNCTION nv_add_day(t TEXT, s BIGINT, n_sales BIGINT, stored BIGINT, cash BIGINT,
                           n_returns BIGINT, rstored BIGINT, rcash BIGINT, rmag BIGINT,
                           n_odd BIGINT)
    RETURNS VOID LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO day_totals AS d(day, sales, stored_cents, cash_cents, sales_magnitude, returns,
                                returned_stored_cents, returned_cash_cents, returns_magnitude, odd)
    VALUES (coalesce(substr(t, 1, 10), ''), s * n_sales, s * stored, s * cash,
            s * (abs(stored) + abs(cash)), s * n_returns, s * rstored, s * rcash, s * rmag,
            s * n_odd)
    ON CONFLICT (day) DO UPDATE SET sales = d.sales + excluded.sales,
        stored_cents = d.stored_cents + excluded.stored_cents,
        cash_cents = d.cash_cents + excluded.cash_cents,
        sales_magnitude = d.sales_magnitude + excluded.sales_magnitude,
        returns = d.returns + excluded.returns,
        returned_stored_cents = d.returned_stored_cents + excluded.returned_stored_cents,
        returned_cash_cents = d.returned_cash_cents + excluded.returned_cash_cents,
        returns_magnitude = d.returns_magnitude + excluded.returns_magnitude,
        odd = d.odd + excluded.odd;
END $$;
CREATE FUNCTION nv_con_totals() RETURNS TRIGGER LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM nv_add_day(OLD.createtime, -1, 1, nv_cents(OLD.czkfk), nv_cents(OLD.xjfk),
                           0, 0, 0, 0, nv_odd(OLD.createtime, OLD.czkfk, OLD.xjfk));
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM nv_add_day(NEW.createtime, 1, 1, nv_cents(NEW.czkfk), nv_cents(NEW.xjfk),
                           0, 0, 0, 0, nv_odd(NEW.createtime, NEW.czkfk, NEW.xjfk));
    END IF;
    RETURN NULL;
END $$;
-- Deferrable, so that postings made alongside each other add to the day's row at their commit
-- and hold it only that long; every other transaction adds at once.
CREATE CONSTRAINT TRIGGER day_totals_con AFTER INSERT OR DELETE OR UPDATE OF createtime, czkfk,
    xjfk ON con DEFERRABLE INITIALLY IMMEDIATE FOR EACH ROW EXECUTE FUNCTION nv_con_totals();
CREATE FUNCTION nv_thjl_totals() RETURNS TRIGGER LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM nv_add_day(OLD.createtime, -1, 0, 0, 0, 1,
                           CASE WHEN OLD.thfs <> 0 THEN nv_cents(OLD.je) ELSE 0 END,
                           CASE WHEN OLD.thfs <> 0 THEN 0 ELSE nv_cents(OLD.je) END,
                           abs(nv_cents(OLD.je)), nv_odd(OLD.createtime, OLD.je, 0));
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM nv_add_day(NEW.createtime, 1, 0, 0, 0, 1,
                           CASE WHEN NEW.thfs <> 0 THEN nv_cents(NEW.je) ELSE 0 END,
                           CASE WHEN NEW.thfs <> 0 THEN 0 ELSE nv_cents(NEW.je) END,
                           abs(nv_cents(NEW.je)), nv_odd(NEW.createtime, NEW.je, 0));
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER day_totals_thjl AFTER INSERT OR DELETE OR UPDATE OF createtime, je, thfs ON thjl
    FOR EACH ROW EXECUTE FUNCTION nv_thjl_totals();
CREATE FUNCTION nv_writers_lock() RETURNS VOID LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_advisory_xact_lock((x'4E56'::BIGINT << 32) | (hashtext(current_database() || '/' ||
        coalesce(current_schema(), ''))::BIGINT & 4294967295));
END $$;
-- A change is numbered under the writers' lock, so changes commit in the order of their numbers
-- and a counter that has read up to one number never misses a lower one committed later.
CREATE FUNCTION nv_mber_change() RETURNS TRIGGER LANGUAGE plpgsql AS $$
BEGIN
    PERFORM nv_writers_lock();
    IF TG_OP = 'INSERT' THEN
        INSERT INTO mber_change(oldid, newid) VALUES (NULL, NEW.id);
    ELSIF TG_OP = 'UPDATE' THEN
        INSERT INTO mber_change(oldid, newid) VALUES (OLD.id, NEW.id);
    ELSE
        INSERT INTO mber_change(oldid, newid) VALUES (OLD.id, NULL);
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER mber_change AFTER INSERT OR DELETE OR UPDATE OF id, name, tel ON mber
    FOR EACH ROW EXECUTE FUNCTION nv_mber_change();
)sql";

// The server reads a table row cheaply, so its indexes hold the keys the queries seek by, not
// every column they read.
static const char* const kSharedIndexes = R"sql(
CREATE UNIQUE INDEX mber_id ON mber(id);
CREATE INDEX mber_tel ON mber(tel);
CREATE INDEX mber_name ON mber(name);
CREATE INDEX mber_lv ON mber(lv);
CREATE INDEX mber_birthday ON mber(substr(csny, 6, 5));
CREATE UNIQUE INDEX mber_rowid ON mber(rowid);
CREATE INDEX con_member ON con(MberID, createtime);
CREATE INDEX con_time ON con(createtime, id);
CREATE INDEX con_id ON con(id);
CREATE INDEX czjl_id ON czjl(id);
CREATE INDEX ledger_id ON ledger(id);
CREATE INDEX xiangxi_conid ON xiangxi(conid);
CREATE INDEX czjl_member ON czjl(MberID, createtime);
CREATE INDEX czjl_time ON czjl(createtime);
CREATE INDEX sjtx_member ON sjtx(MberID);
CREATE INDEX sjtx_txsj ON sjtx(txsj);
CREATE INDEX dhjl_member ON dhjl(MberID, createtime);
CREATE INDEX dhjl_time ON dhjl(createtime);
CREATE INDEX thjl_conid ON thjl(conid);
CREATE INDEX thjl_member ON thjl(MberID);
CREATE INDEX thjl_time ON thjl(createtime);
CREATE INDEX zzjl_out ON zzjl(zcid);
CREATE INDEX zzjl_in ON zzjl(zrid);
CREATE INDEX zzjl_time ON zzjl(createtime);
CREATE UNIQUE INDEX lv_name ON lv(name);
CREATE UNIQUE INDEX czy_name ON czy(name);
CREATE UNIQUE INDEX sp_spid ON sp(spid);
CREATE INDEX sp_lb ON sp(lb);
CREATE UNIQUE INDEX splb_name ON splb(name);
CREATE INDEX spdz_spid_lv ON spdz(spid, lv);
CREATE INDEX jbjl_time ON jbjl(jbtime);
CREATE INDEX jbjl_login ON jbjl(logintime);
CREATE INDEX syslog_time ON syslog(createtime);
CREATE UNIQUE INDEX sysinfo_key ON sysinfo(infokey);
)sql";

// Each key column of the server's indexes keeps nulls first, as the embedded engine orders them,
// so the queries' ORDER BY can still read an index in order.
static QString sharedIndexes(const char* text) {
    // Each line is one CREATE INDEX statement. Its key list, between the first "(" and the last
    // ")", is split only at commas of depth 0, so a key expression keeps its own commas. Example:
    // "CREATE INDEX mber_birthday ON mber(substr(csny, 6, 5));" becomes "... mber(substr(csny, 6,
    // 5) NULLS FIRST);".
    QString out;
    for (const QString& line : QString::fromLatin1(text).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype open = line.indexOf(u'(');
        const qsizetype close = line.lastIndexOf(u')');
        QStringList keys;
        int depth = 0;
        qsizetype start = open + 1;
        for (qsizetype i = open + 1; i <= close; ++i) {
            const QChar c = line[i];
            // The last key has no comma after it and ends at close itself. This branch is checked
            // before the ")" branch, so the closing parenthesis never changes the depth.
            if ((c == u',' && depth == 0) || i == close) {
                keys << line.mid(start, i - start).trimmed() + QStringLiteral(" NULLS FIRST");
                start = i + 1;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                --depth;
            }
        }
        // mid(close) keeps the closing ")" and the ";" after the rewritten keys.
        out += line.left(open + 1) + keys.join(QStringLiteral(", ")) + line.mid(close) + u'\n';
    }
    return out;
}

// Scripts run in dependency order: tables first, then the triggers that write into mber_change and
// day_totals, then indexes. The seed rows go in last, so the walk-in member's insert already fires
// the change trigger and opens the member feed. The embedded totals start empty because con and
// thjl hold no rows yet.
void createSchema(Database& db, const QDateTime& now, const QString& adminHash) {
    Transaction tx(db);
    if (db.isShared()) {
        db.executeScript(sharedTables(kTables));
        db.executeScript(sharedTables(kLedgerTable));
        db.executeScript(kSharedTriggers);
        db.executeScript(sharedIndexes(kSharedIndexes));
    } else {
        db.executeScript(kTables);
        db.executeScript(kChangeTriggers);
        db.executeScript(kLedgerTable);
        db.executeScript(dayTotalsSql(kDayTotalsTemplate));
        db.executeScript(kIndexes);
    }

    // The unique index on infokey already exists here in both branches, so the database rejects a
    // repeated key and the creation with it.
    for (const auto& [key, value] : defaultSettings()) {
        db.execute("INSERT INTO sysinfo(infokey, keyvalue) VALUES (?, ?)", {key, value});
    }
    db.execute("INSERT INTO lv(name, csje, csjf, zk, czbl, jf) VALUES (?, 0, 0, 100, 0, 0)",
               {QString(kDefaultLevelName)});
    // An empty adminHash falls back to the hash of the default password. openSharedStore passes
    // the hash it is given.
    db.execute("INSERT INTO czy(name, pwd, per) VALUES (?, ?, ?)",
               {QString(kAdminName),
                adminHash.isEmpty() ? hashPassword(kAdminDefaultPassword) : adminHash,
                QString(kAdminPermissions)});
    // The walk-in member starts with every balance, points and count at zero, on the default level
    // created just above.
    db.execute("INSERT INTO mber(id, name, sex, lv, photo, ye, csje, csjf, jf, st, ljxfje, ljxfcs, "
               "ljczje, createtime) VALUES (?, ?, 0, ?, '', 0, 0, 0, 0, 0, 0, 0, 0, ?)",
               {QString(kWalkInCardNumber), QString(kWalkInName), QString(kDefaultLevelName), now});
    db.setSchemaVersion(kSchemaVersion);
    tx.commit();
}

// existed is read before Database::open, which may create the file. A missing or zero-size file is
// made fresh, while a non-empty file at version 0 with content is refused as foreign.
std::unique_ptr<Database> openStore(const QString& path, const QByteArray& key,
                                    const QDateTime& now) {
    const bool existed = QFileInfo(path).exists() && QFileInfo(path).size() > 0;
    std::unique_ptr<Database> db = Database::open(path, key);
    const int version = db->schemaVersion();
    // A newer store is refused before anything is written, so an older program never changes a
    // schema it does not know.
    if (version > kSchemaVersion) {
        throw StoreError(
            QStringLiteral("存储文件的版本（%1）比本程序支持的版本（%2）新，请使用新版程序打开。")
                .arg(version)
                .arg(kSchemaVersion));
    }
    if (version == 0) {
        if (existed && !db->isEmpty()) {
            throw StoreError(QStringLiteral("存储文件不是本系统的数据库：%1").arg(path));
        }
        createSchema(*db, now);
    } else if (version < kSchemaVersion) {
        upgradeSchema(*db, version, now);
    }
    return db;
}

} // namespace norvex

namespace norvex {

// Unlike openStore, this path never upgrades: an older shared store is refused, and creation uses
// the admin hash given by the caller.
std::unique_ptr<Database> openSharedStore(const QString& url, const QDateTime& now,
                                          const QString& adminHash) {
    std::unique_ptr<Database> db = Database::connect(url);
    // The writers' lock is held while the store is looked at and made: two counters connecting
    // at once make it once, and the second finds it made.
    Transaction tx(*db);
    // The version is read inside the transaction, so a counter that waited for the other's
    // creation sees the finished version instead of 0.
    const int version = db->schemaVersion();
    if (version > kSchemaVersion) {
        throw StoreError(
            QStringLiteral("共享存储的版本（%1）比本程序支持的版本（%2）新，请使用新版程序。")
                .arg(version)
                .arg(kSchemaVersion));
    }
    if (version == 0) {
        // Version 0 on a database that already holds data means the database belongs to something
        // else, and it is left untouched.
        if (!db->isEmpty()) {
            throw StoreError(
                QStringLiteral("数据库 %1 中已有其他数据，不是本系统的共享存储。").arg(db->path()));
        }
        createSchema(*db, now, adminHash);
    } else if (version < kSchemaVersion) {
        // The error is thrown before commit, so the transaction is never committed and no part of
        // the store is changed.
        throw StoreError(
            QStringLiteral("共享存储的版本（%1）较旧，本程序不能升级它。").arg(version));
    }
    tx.commit();
    return db;
}

} // namespace norvex
