#pragma once

#include "core/import/ImportTable.h"
#include "core/store/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace norvex {

// A row of the file that will not be stored, with its row number as the spreadsheet shows it.
struct RefusedRow {
    int row = 0; // 1-based
    QString reason;
};

// Strict readings of a cell, blanks around it ignored: the whole text must be the value. An
// amount is a plain decimal ("12", "-3.5", ".5"; at most six decimals); a whole number has no
// decimals or only zeros after the point ("12.0", as a spreadsheet number may read); a date is
// year-month-day with "-" or "/" and may carry a time of day, which is dropped.
std::optional<Money> strictAmount(const QString& text);
std::optional<qint64> strictWholeNumber(const QString& text);
std::optional<QDate> strictDate(const QString& text);

// The cell in a 0-based column, trimmed; empty when the column is not chosen (-1) or the row is
// shorter.
QString cellAt(const QStringList& row, int column);

// Whether every cell of the row is blank: such rows are skipped without a word.
bool isBlankRow(const QStringList& row);

// The file rows the import looks at: every row but the blank ones and, when the file has one,
// the header; each with its 1-based row number. At most `limit` rows when it is not negative.
struct NumberedRow {
    int row;
    const QStringList* cells;
};
std::vector<NumberedRow> dataRows(const ImportTable& table, bool headerRow, int limit = -1);

// The column whose header, trimmed, is one of the names; -1 when none is.
int findHeaderColumn(const QStringList& header, const QStringList& names);

} // namespace norvex
