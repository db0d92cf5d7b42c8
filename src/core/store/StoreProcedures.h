#pragma once

#include <QString>

namespace norvex {

class Database;

// Discount of a level in percent; 100 when there is no such level.
float levelDiscount(const Database& db, const QString& levelName);

// Removes one consumption and its detail lines, nothing else (returns against it stay).
void deleteConsumption(Database& db, qint64 consumptionId);

} // namespace norvex
