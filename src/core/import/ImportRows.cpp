/*
 * Turns the text cells of an import table into checked values and numbered data rows. Each strict
 * reader matches the whole trimmed cell against a regular expression before converting, so a stray
 * character refuses the cell rather than letting part of it be read. cellAt and findHeaderColumn
 * map chosen columns to cells. dataRows yields the rows the importer walks; they point into the
 * table itself, so the table must outlive the returned vector and stay unchanged while it is used.
 */
#include "ImportRows.h"

#include <QRegularExpression>
#include <QTime>

namespace norvex {

std::optional<Money> strictAmount(const QString& text) {
    // Digits with an optional point and up to six decimals, or a point with one to six decimals:
    // "7.", "+0.25" and ".5" pass, while "1e3", "1,000" and a lone "." do not.
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d+(\\.\\d{0,6})?|\\.\\d{1,6})$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    // Parsing saturates far beyond the ceiling, so an absurd figure stays out of range.
    return Money::parse(trimmed);
}

std::optional<qint64> strictWholeNumber(const QString& text) {
    // At most eighteen digits, so toLongLong cannot overflow qint64. After the digits only a point
    // and zeros may follow: "12.00" gives 12, while "12.5" and "1,2" are refused.
    static const QRegularExpression pattern(QStringLiteral("^([+-]?\\d{1,18})(\\.0*)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QDate> strictDate(const QString& text) {
    // The back reference \2 demands the same separator twice, so a year-month/day mix is refused.
    // The optional time needs hours and minutes; seconds may be left out.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})"
                       "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Out-of-range parts, such as month 13 or day 30 of February, give an invalid QDate and refuse
    // the cell.
    const QDate date(match.captured(1).toInt(), match.captured(3).toInt(),
                     match.captured(4).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    // The time is only checked, never returned: hour 25 or minute 61 refuses the cell, while a
    // valid time is dropped and only the day is kept.
    if (!match.captured(5).isEmpty() &&
        !QTime(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(7).toInt())
             .isValid()) {
        return std::nullopt;
    }
    return date;
}

QString cellAt(const QStringList& row, int column) {
    if (column < 0 || column >= row.size()) {
        return QString();
    }
    return row.at(column).trimmed();
}

bool isBlankRow(const QStringList& row) {
    for (const QString& cell : row) {
        if (!cell.trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

std::vector<NumberedRow> dataRows(const ImportTable& table, bool headerRow, int limit) {
    std::vector<NumberedRow> rows;
    // Without a header row there is nothing to skip, so skipping starts as done.
    bool headerSkipped = !headerRow;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        // The limit counts data rows only; blank and header rows do not use it up, and a limit of
        // 0 yields nothing.
        if (limit >= 0 && qsizetype(rows.size()) >= limit) {
            break;
        }
        const QStringList& cells = table.rows.at(i);
        if (isBlankRow(cells)) {
            continue;
        }
        // The header is the first row with anything in it, wherever blank rows put it.
        if (!headerSkipped) {
            headerSkipped = true;
            continue;
        }
        // i is 0-based, so the first file row is numbered 1.
        rows.push_back({int(i + 1), &cells});
    }
    return rows;
}

int findHeaderColumn(const QStringList& header, const QStringList& names) {
    for (qsizetype i = 0; i < header.size(); ++i) {
        // Only the header cell is trimmed, and names must match exactly. The leftmost matching
        // column wins, whatever the order of names.
        if (names.contains(header.at(i).trimmed())) {
            return int(i);
        }
    }
    return -1;
}

} // namespace norvex
