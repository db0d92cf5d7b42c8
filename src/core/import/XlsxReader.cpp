/*
 * Reads the first worksheet of an .xlsx package into an ImportTable: minizip opens the zip package
 * and QXmlStreamReader streams each XML part. The workbook part and its relationships give the
 * first sheet's part and the 1904 flag. The shared strings part gives the texts of string cells,
 * and the styles part tells which style indices show dates. The sheet is streamed last, because
 * each cell may need all three. A missing strings or styles part is read as empty, while a missing
 * sheet or malformed sheet XML reports the file as damaged.
 */
#include "ImportTable.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <optional>

namespace norvex {

namespace {

// The package, closed however the reading ends.
class Package {
public:
    // unzOpen64 yields null when the file is not a zip, which isOpen reports.
    explicit Package(const QString& path) : zip_(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Package() {
        if (zip_) {
            unzClose(zip_);
        }
    }
    // Copying is forbidden so that two objects never close the same zip.
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;
    bool isOpen() const { return zip_ != nullptr; }

    // One part, or nothing when it is missing or cannot be inflated.
    std::optional<QByteArray> read(const QString& name) {
        // 2: names compared without regard to case.
        if (unzLocateFile(zip_, name.toUtf8().constData(), 2) != UNZ_OK ||
            unzOpenCurrentFile(zip_) != UNZ_OK) {
            return std::nullopt;
        }
        QByteArray bytes;
        char buffer[65536];
        int n = 0;
        // Reads in 64 KiB chunks until 0 (end of part) or a negative value (error), which the
        // check after the loop refuses.
        while ((n = unzReadCurrentFile(zip_, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, n);
        }
        // Closing checks the part's checksum once it was read to its end.
        if (unzCloseCurrentFile(zip_) != UNZ_OK || n < 0) {
            return std::nullopt;
        }
        return bytes;
    }

private:
    unzFile zip_;
};

bool isElement(const QXmlStreamReader& xml, QLatin1StringView name) {
    return xml.isStartElement() && xml.name() == name;
}

// The text of every <si>: plain <t>, or the <t> of its runs; phonetic guides (<rPh>) are not text.
QStringList sharedStrings(const QByteArray& bytes) {
    QStringList strings;
    QXmlStreamReader xml(bytes);
    QString current;
    // Counts nested phonetic guides, so any <t> inside one is left out of the text.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("si")) {
                // Runs of rich text append their <t> elements: an <si> with runs "ab" and "cd"
                // gives "abcd".
                current.clear();
            } else if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t") && phonetic == 0) {
                current += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("si")) {
                // Appended even when empty, so each string's index stays equal to the position of
                // its <si>, which is what an "s" cell refers to.
                strings.append(current);
            } else if (xml.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    return strings;
}

// Whether a number format shows a date: the built-in date formats, or a format code with a
// year or day part outside quoted text, escapes and bracketed sections.
bool isDateFormat(int id, const QString& code) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
        return true;
    }
    if (code.isEmpty()) {
        return false;
    }
    bool inQuote = false;
    bool inBracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (inQuote) {
            // Quoted text, bracketed sections and escaped characters are skipped: "0.00" days"",
            // "[Red]0" and "0\d" contain a d but are not dates.
            inQuote = c != QLatin1Char('"');
        } else if (inBracket) {
            inBracket = c != QLatin1Char(']');
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('[')) {
            inBracket = true;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else {
            const QChar lower = c.toLower();
            // Only y and d count, so a pure time format such as h:mm is not a date, and its cells
            // are read as plain numbers.
            if (lower == QLatin1Char('y') || lower == QLatin1Char('d')) {
                return true;
            }
        }
    }
    return false;
}

// Which cell styles (the index of <xf> in <cellXfs>) show dates.
QSet<int> dateStyles(const QByteArray& bytes) {
    QHash<int, QString> customFormats;
    QSet<int> dates;
    QXmlStreamReader xml(bytes);
    bool inCellXfs = false;
    // Counts only the <xf> elements inside <cellXfs>; those in other sections are not cell styles
    // and would shift the indices.
    int xfIndex = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (isElement(xml, QLatin1String("numFmt"))) {
            customFormats.insert(xml.attributes().value("numFmtId").toInt(),
                                 xml.attributes().value("formatCode").toString());
        } else if (isElement(xml, QLatin1String("cellXfs"))) {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (inCellXfs && isElement(xml, QLatin1String("xf"))) {
            const int id = xml.attributes().value("numFmtId").toInt();
            // The custom format must already have been read, which holds when <numFmts> precedes
            // <cellXfs> in the part. An id that is neither built-in nor custom is not a date.
            if (isDateFormat(id, customFormats.value(id))) {
                dates.insert(xfIndex);
            }
            ++xfIndex;
        }
    }
    return dates;
}

// The first sheet's part name and whether the workbook counts dates from 1904.
struct WorkbookInfo {
    QString firstSheet;
    bool date1904 = false;
};

WorkbookInfo workbookInfo(Package& zip) {
    WorkbookInfo info;
    QString relationId;
    if (const auto workbook = zip.read(QStringLiteral("xl/workbook.xml"))) {
        QXmlStreamReader xml(*workbook);
        while (!xml.atEnd()) {
            xml.readNext();
            if (isElement(xml, QLatin1String("workbookPr"))) {
                const auto v = xml.attributes().value("date1904");
                info.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (isElement(xml, QLatin1String("sheet")) && relationId.isEmpty()) {
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    // The local name is compared, so the namespaced r:id matches.
                    if (a.name() == QLatin1String("id")) {
                        relationId = a.value().toString();
                    }
                }
            }
        }
    }
    if (const auto rels = zip.read(QStringLiteral("xl/_rels/workbook.xml.rels"));
        rels && !relationId.isEmpty()) {
        QXmlStreamReader xml(*rels);
        while (!xml.atEnd()) {
            xml.readNext();
            if (isElement(xml, QLatin1String("Relationship")) &&
                xml.attributes().value("Id") == relationId) {
                const QString target = xml.attributes().value("Target").toString();
                // An absolute target loses its leading slash; a relative one is taken relative to
                // xl/, so "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
                info.firstSheet = target.startsWith(QLatin1Char('/'))
                                      ? target.mid(1)
                                      : QStringLiteral("xl/") + target;
            }
        }
    }
    if (info.firstSheet.isEmpty()) {
        info.firstSheet = QStringLiteral("xl/worksheets/sheet1.xml");
    }
    return info;
}

// The 0-based column of a cell reference such as "AB12"; -1 when it has no letters.
int columnOf(QStringView reference) {
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        // Base 26 with A as 1: "AB12" gives 1, then 1 × 26 + 2 = 28, and 27 after the final minus
        // one. Reading stops at the first non-letter.
        column = column * 26 + (reference.at(i).toUpper().unicode() - 'A' + 1);
    }
    return i == 0 ? -1 : column - 1;
}

} // namespace

ImportTableRead readXlsxFile(const QString& path) {
    ImportTableRead read;
    if (!QFileInfo(path).isReadable()) {
        read.error = QString::fromUtf8(kImportFileUnreadable);
        return read;
    }
    Package zip(path);
    if (!zip.isOpen()) {
        read.error = QString::fromUtf8(kImportFileDamaged);
        return read;
    }
    const WorkbookInfo info = workbookInfo(zip);
    const QStringList strings =
        sharedStrings(zip.read(QStringLiteral("xl/sharedStrings.xml")).value_or(QByteArray()));
    const QSet<int> dates =
        dateStyles(zip.read(QStringLiteral("xl/styles.xml")).value_or(QByteArray()));
    const std::optional<QByteArray> sheet = zip.read(info.firstSheet);
    if (!sheet) {
        read.error = QString::fromUtf8(kImportFileDamaged);
        return read;
    }

    QList<QStringList>& rows = read.table.rows;
    QXmlStreamReader xml(*sheet);
    QStringList* row = nullptr;
    int nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (isElement(xml, QLatin1String("row"))) {
            const int number = xml.attributes().value("r").toInt();
            // The r attribute is 1-based; a row without one goes after the last row seen.
            const qsizetype index = number > 0 ? number - 1 : rows.size();
            // Gaps are filled with empty rows, so index i stays row i + 1 of the sheet.
            while (rows.size() <= index) {
                rows.append(QStringList());
            }
            // The pointer is taken after any appends. Rows grow only in this branch, which resets
            // the pointer, so it stays valid for the row's cells.
            row = &rows[index];
            nextColumn = 0;
        } else if (isElement(xml, QLatin1String("c")) && row) {
            const QXmlStreamAttributes a = xml.attributes();
            const int referenced = columnOf(a.value("r"));
            // A cell without a reference follows the previous cell of the same row.
            const int column = referenced >= 0 ? referenced : nextColumn;
            nextColumn = column + 1;
            const QString type = a.value("t").toString();
            const int style = a.value("s").toInt();
            QString value;
            QString inlineText;
            // Reads to the cell's end: <v> holds the value, and inline <t> runs are concatenated
            // with phonetic guides skipped.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
                if (isElement(xml, QLatin1String("v"))) {
                    value = xml.readElementText();
                } else if (isElement(xml, QLatin1String("t"))) {
                    inlineText += xml.readElementText();
                } else if (isElement(xml, QLatin1String("rPh"))) {
                    xml.skipCurrentElement();
                }
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                // An index that is not a number, or is outside the shared strings, gives an empty
                // cell.
                text = ok && index >= 0 && index < strings.size() ? strings.at(index) : QString();
            } else if (type == QLatin1String("inlineStr")) {
                text = inlineText;
            } else if (type == QLatin1String("str") || type == QLatin1String("e") ||
                       type == QLatin1String("d")) {
                // Formula strings, error codes and ISO date cells already hold their text in <v>.
                text = value;
            } else if (type == QLatin1String("b")) {
                text =
                    value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (!ok) {
                    text = value;
                } else if (dates.contains(style)) {
                    text = spreadsheetDateText(number, info.date1904);
                } else {
                    text = spreadsheetNumberText(number);
                }
            }
            // Missing cells to the left are filled with empty texts, so the column index matches
            // the sheet.
            while (row->size() <= column) {
                row->append(QString());
            }
            (*row)[column] = text;
        }
    }
    // A parse error anywhere in the sheet discards every row read so far, so a partial table is
    // never returned.
    if (xml.hasError()) {
        read.error = QString::fromUtf8(kImportFileDamaged);
        read.table.rows.clear();
        return read;
    }
    read.table.fileName = QFileInfo(path).fileName();
    return read;
}

} // namespace norvex
