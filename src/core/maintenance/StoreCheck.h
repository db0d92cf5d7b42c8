#pragma once

#include <QString>
#include <QStringList>

namespace norvex {

class Database;

// One disagreement found by the consistency check, in words for the shop's operator.
struct StoreDifference {
    QString cardNumber; // empty for a fault of the file itself
    QString text;
};

// Checks, for every member, that the ledger adds up to the balance and the points and ends on
// them, and that the records add up to the balance (opening + credited recharges - stored-value
// payments + returns to stored value - transfers out + transfers in); then the engine's own
// integrity check. Reads only.
QList<StoreDifference> checkStore(const Database& db);

} // namespace norvex
