#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace norvex {

// The refusals of a file that cannot be read at all, shown as they are.
inline constexpr const char* kImportFileUnreadable = "无法读取文件！";
inline constexpr const char* kImportFileDamaged = "文件已损坏或不是有效的表格文件！";
inline constexpr const char* kImportFileUnsupported = "只能导入 .xlsx、.xls 或 .csv 文件！";
inline constexpr const char* kImportFileProtected = "文件有密码保护，无法读取！";

// The cells of a file's first sheet as texts. Row i of `rows` is row i + 1 of the file (a
// quoted line break in a CSV cell stays within its row); empty rows are kept, so the numbers
// shown to the operator are the ones the spreadsheet shows. Numbers read as plain decimals,
// dates as "yyyy-MM-dd" (with " HH:mm:ss" when the cell holds a time of day).
struct ImportTable {
    QString fileName; // without the folder, for the operation log
    QList<QStringList> rows;
};

struct ImportTableRead {
    ImportTable table;
    QString error; // empty when read

    bool ok() const { return error.isEmpty(); }
};

// Reads a .xlsx, .xls or .csv file, chosen by the name's extension in any case.
ImportTableRead readImportFile(const QString& path);

ImportTableRead readCsvFile(const QString& path);
ImportTableRead readXlsxFile(const QString& path);
ImportTableRead readXlsFile(const QString& path);

// The rows of CSV bytes: comma separated, quotes with doubled quotes and line breaks inside,
// CRLF or LF, an optional UTF-8 byte order mark. Valid UTF-8 is read as UTF-8, anything else
// as GB18030 (which covers GBK).
QList<QStringList> parseCsv(const QByteArray& bytes);
QString decodeCsvText(const QByteArray& bytes);

// A spreadsheet number as the text of its cell: plain decimal, no exponent, no binary noise.
QString spreadsheetNumberText(double value);
// A spreadsheet date serial (days since 1899-12-30, or since 1904-01-01 in 1904 mode) as
// "yyyy-MM-dd", with " HH:mm:ss" when it has a time of day; empty when out of range.
QString spreadsheetDateText(double serial, bool from1904 = false);

} // namespace norvex
