#pragma once

#include <QDate>
#include <QtGlobal>

namespace norvex {

class Database;

// A year of a busy shop, made up from a seed: the same options always give the same rows.
struct GeneratorOptions {
    quint64 seed = 1;
    qint64 members = 1000;
    // Record counts as multiples of the member count.
    double consumptionsPerMember = 1.0;
    double rechargesPerMember = 0.25;
    double returnsPerMember = 0.01;
    int goods = 200;
    int categories = 10;
    QDate firstDay = QDate(2025, 1, 1); // records and registrations span the year from here
};

// Fills a fresh store (as made by openStore) with levels, goods, members, consumptions with
// their detail lines, recharges and returns. The change log of the member search is left as it
// was: its index loads the members themselves.
void generateStore(Database& db, const GeneratorOptions& options);

} // namespace norvex
