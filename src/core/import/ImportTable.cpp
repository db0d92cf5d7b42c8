/*
 * Reads an import file into an ImportTable of texts, choosing the reader by the file's extension.
 * It also holds the CSV reader and the conversions of spreadsheet numbers and date serials that
 * the spreadsheet readers share, so each format yields the same cell text. CSV bytes are first
 * decoded to text, then split into rows and cells by a small state machine. On failure the
 * result's error holds one of the refusal messages and its table is left empty.
 */
#include "ImportTable.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace norvex {

namespace {

// Only the error is set; the table stays empty with no file name.
ImportTableRead failed(const char* text) {
    ImportTableRead read;
    read.error = QString::fromUtf8(text);
    return read;
}

} // namespace

ImportTableRead readImportFile(const QString& path) {
    // The suffix is lower-cased, so "DATA.CSV" is read as CSV. A name with no extension, or any
    // other extension, is unsupported.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv")) {
        return readCsvFile(path);
    }
    if (suffix == QLatin1String("xlsx")) {
        return readXlsxFile(path);
    }
    if (suffix == QLatin1String("xls")) {
        return readXlsFile(path);
    }
    return failed(kImportFileUnsupported);
}

QString decodeCsvText(const QByteArray& bytes) {
    QByteArrayView data(bytes);
    // The byte order mark is cut so that it cannot become the first character of the first header
    // cell, where it would stop findHeaderColumn from matching that header.
    if (data.startsWith("\xEF\xBB\xBF")) {
        data = data.sliced(3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // The decoder's error covers the whole buffer, so one invalid sequence anywhere sends the
    // entire file to GB18030.
    if (!utf8.hasError()) {
        return text;
    }
    // Spreadsheets saved on a Chinese system write the shop's code page; GB18030 is its superset.
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        return gb.decode(data);
    }
    // Used only when this Qt build has no GB18030 codec.
    return QString::fromLocal8Bit(data);
}

QList<QStringList> parseCsv(const QByteArray& bytes) {
    const QString text = decodeCsvText(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;     // inside a quoted cell
    bool rowStarted = false; // anything read since the last line end
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted cell stands for one quote character.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++i;
                } else {
                    // Closing the quote leaves the cell open: text after it, as in "a"b, is
                    // appended, giving ab.
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only at the start of a cell; elsewhere, as in ab"c, it is
        // kept as a plain character.
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            quoted = true;
            rowStarted = true;
        } else if (c == QLatin1Char(',')) {
            row.append(cell);
            cell.clear();
            rowStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as a single line end, so it adds no empty row; a lone CR also ends a
            // row.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            // An empty line still becomes a row holding one empty cell, which keeps later row
            // numbers in step with the file.
            row.append(cell);
            cell.clear();
            rows.append(row);
            row.clear();
            rowStarted = false;
        } else {
            cell += c;
            rowStarted = true;
        }
    }
    // Keeps a last line that has no line break. A file ending in a line break adds no empty row
    // here, because both the flag and the cell are clear at that point.
    if (rowStarted || !cell.isEmpty()) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

ImportTableRead readCsvFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failed(kImportFileUnreadable);
    }
    ImportTableRead read;
    read.table.fileName = QFileInfo(path).fileName();
    read.table.rows = parseCsv(file.readAll());
    return read;
}

QString spreadsheetNumberText(double value) {
    // NaN and infinities read as an empty cell.
    if (!std::isfinite(value)) {
        return QString();
    }
    // Fifteen significant digits drop the noise of binary fractions (0.1 + 0.2).
    QString text = QString::number(value, 'g', 15);
    // The 'g' form switches to an exponent for large or tiny values: 1e20 gives "1e+20", which is
    // rewritten with fixed notation. For magnitudes of at least 1 no decimals are kept; below 1,
    // fifteen decimals are written and their trailing zeros trimmed, so 1e-7 becomes "0.0000001".
    if (text.contains(QLatin1Char('e'))) {
        const int decimals = std::abs(value) >= 1 ? 0 : 15;
        text = QString::number(value, 'f', decimals);
        // Zeros are trimmed only after a point, so the zeros of a whole number such as 100 are
        // kept.
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0'))) {
                text.chop(1);
            }
            if (text.endsWith(QLatin1Char('.'))) {
                text.chop(1);
            }
        }
    }
    return text;
}

QString spreadsheetDateText(double serial, bool from1904) {
    // A serial outside this range gives an empty text rather than a date.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0) {
        return QString();
    }
    const QDate base = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Rounding to whole seconds absorbs binary noise: a serial a hair below a whole day lands
    // exactly on midnight and reads as a plain date. Serial 1.5 is 129600 seconds, one day and
    // twelve hours after the base, so its text carries 12:00:00.
    const qint64 seconds = std::llround(serial * 86400.0);
    // UTC, so no daylight-saving change can shift the clock time.
    const QDateTime t = QDateTime(base, QTime(0, 0), Qt::UTC).addSecs(seconds);
    if (t.time() == QTime(0, 0)) {
        return t.date().toString(Qt::ISODate);
    }
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace norvex
