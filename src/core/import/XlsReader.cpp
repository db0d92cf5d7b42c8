/*
 * Reads the first worksheet of a binary .xls workbook with FreeXL into an ImportTable. XlsHandle
 * owns the FreeXL handle, so every early return closes it. The reader checks that the file is
 * readable, opens it, refuses password-protected files, selects sheet 0 and then reads every cell
 * within the sheet's stated dimensions, turning each into text with cellText. A failed cell read
 * discards the rows read so far and reports the file as damaged.
 */
#include "ImportTable.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace norvex {

namespace {

// Closes the workbook however the reading ends.
class XlsHandle {
public:
    ~XlsHandle() {
        if (handle_) {
            freexl_close(handle_);
        }
    }
    // Hands the handle's slot to freexl_open, which fills it; the destructor then closes whatever
    // was opened.
    const void** out() { return &handle_; }
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

// Integers become decimal digits and doubles go through the shared number text. Texts, dates and
// times are taken as the UTF-8 strings FreeXL supplies. Any other type, such as an empty cell,
// gives an empty text.
QString cellText(const FreeXL_CellValue& cell) {
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return spreadsheetNumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_DATETIME: {
        // Written as "yyyy-mm-dd hh:mm:ss"; a date at midnight is a plain date.
        QString text = QString::fromUtf8(cell.value.text_value);
        if (text.endsWith(QLatin1String(" 00:00:00"))) {
            // Nine characters are exactly " 00:00:00".
            text.chop(9);
        }
        return text;
    }
    default:
        return QString();
    }
}

} // namespace

ImportTableRead readXlsFile(const QString& path) {
    ImportTableRead read;
    if (!QFileInfo(path).isReadable()) {
        read.error = QString::fromUtf8(kImportFileUnreadable);
        return read;
    }
    XlsHandle xls;
    if (freexl_open(QFile::encodeName(path).constData(), xls.out()) != FREEXL_OK) {
        read.error = QString::fromUtf8(kImportFileDamaged);
        return read;
    }
    unsigned int password = 0;
    if (freexl_get_info(xls.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        read.error = QString::fromUtf8(kImportFileProtected);
        return read;
    }
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_select_active_worksheet(xls.get(), 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.get(), &rowCount, &columnCount) != FREEXL_OK) {
        read.error = QString::fromUtf8(kImportFileDamaged);
        return read;
    }
    read.table.rows.reserve(rowCount);
    for (unsigned int r = 0; r < rowCount; ++r) {
        QStringList row;
        row.reserve(columnCount);
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(xls.get(), r, c, &cell) != FREEXL_OK) {
                read.error = QString::fromUtf8(kImportFileDamaged);
                read.table.rows.clear();
                return read;
            }
            row.append(cellText(cell));
        }
        // Trailing empty cells are dropped, so a row only reaches its last filled cell. A wholly
        // empty row becomes an empty list but is kept, so row numbers still match the sheet.
        while (!row.isEmpty() && row.constLast().isEmpty()) {
            row.removeLast();
        }
        read.table.rows.append(row);
    }
    // The file name is set only once every cell has been read.
    read.table.fileName = QFileInfo(path).fileName();
    return read;
}

} // namespace norvex
