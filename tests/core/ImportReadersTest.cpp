/*
 * Checks the readers that turn import files into a table of text cells. These are parseCsv on raw
 * bytes, and the number and date text made from spreadsheet cells. They also include
 * readImportFile on the fixture files and on broken, missing and unsupported files. Last come the
 * strict parsers that later decide whether a cell is a valid amount, whole number or date. Rows
 * are compared as whole lists of QString, so every cell, empty ones included, must match.
 */
#include "ImportFixtures.h"
#include "TempStore.h"

#include "core/import/ImportRows.h"
#include "core/import/ImportTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace norvex;

namespace {

QString fixture(const char* name) {
    return test::importFixture(name);
}

// Builds expected rows from UTF-8 literals, which keeps the Chinese cells in the tables below
// readable.
QList<QStringList> rowsOf(std::initializer_list<std::initializer_list<const char*>> rows) {
    QList<QStringList> out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const char* cell : row) {
            cells << QString::fromUtf8(cell);
        }
        out << cells;
    }
    return out;
}

// The cells that matter of a row, blanks at its end ignored.
QStringList trimmedRow(QStringList row) {
    // Lets one expectation hold whether a format pads a row with empty trailing cells or not.
    // Empty cells inside the row are kept.
    while (!row.isEmpty() && row.constLast().isEmpty()) {
        row.removeLast();
    }
    return row;
}

} // namespace

struct CsvCase {
    const char* name;
    QByteArray bytes;
    QList<QStringList> rows;
};

class CsvParsing : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvParsing, GivesTheCellsOfEveryRecord) {
    EXPECT_EQ(parseCsv(GetParam().bytes), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, CsvParsing,
    testing::Values(
        CsvCase{"plain", "a,b\nc,d\n", rowsOf({{"a", "b"}, {"c", "d"}})},
        CsvCase{"crlf_without_last_line_end", "a,b\r\nc,d", rowsOf({{"a", "b"}, {"c", "d"}})},
        CsvCase{"empty_cells_kept", ",x,\n", rowsOf({{"", "x", ""}})},
        CsvCase{"empty_line_keeps_the_numbering", "a\n\nb\n", rowsOf({{"a"}, {""}, {"b"}})},
        CsvCase{"quoted_comma_and_doubled_quote", "\"x, \"\"y\"\"\",z\n",
                rowsOf({{"x, \"y\"", "z"}})},
        CsvCase{"line_breaks_inside_quotes", "\"1\r\n2\",\"3\n4\"\r\nnext\r\n",
                rowsOf({{"1\r\n2", "3\n4"}, {"next"}})},
        CsvCase{"empty_quoted_cell", "\"\",a\n", rowsOf({{"", "a"}})},
        CsvCase{"byte_order_mark_dropped", "\xEF\xBB\xBF\xE5\x8D\xA1,1\n", rowsOf({{"卡", "1"}})},
        CsvCase{"gbk_when_not_utf8", "\xBF\xA8\xBA\xC5,\xD5\xC5\xC8\xFD\n",
                rowsOf({{"卡号", "张三"}})}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpreadsheetNumberCase {
    double value;
    const char* text;
};

class SpreadsheetNumbers : public testing::TestWithParam<SpreadsheetNumberCase> {};

TEST_P(SpreadsheetNumbers, ReadAsPlainDecimals) {
    EXPECT_EQ(spreadsheetNumberText(GetParam().value), QString::fromUtf8(GetParam().text));
}

// Each value must come out as plain decimal text, never in exponent form. An eleven-digit phone
// number stays whole, 1e20 is written out in full, and 0.1 + 0.2 reads as 0.3 rather than with its
// binary noise.
INSTANTIATE_TEST_SUITE_P(Numbers, SpreadsheetNumbers,
                         testing::Values(SpreadsheetNumberCase{13800000001.0, "13800000001"},
                                         SpreadsheetNumberCase{0.1 + 0.2, "0.3"},
                                         SpreadsheetNumberCase{100.5, "100.5"},
                                         SpreadsheetNumberCase{-2.25, "-2.25"},
                                         SpreadsheetNumberCase{1e-7, "0.0000001"},
                                         SpreadsheetNumberCase{1e20, "100000000000000000000"},
                                         SpreadsheetNumberCase{0, "0"}));

TEST(SpreadsheetDates, SerialsBecomeIsoDatesInBothDateSystems) {
    EXPECT_EQ(spreadsheetDateText(46387), "2026-12-31");
    // In the 1900 date system serial 60 is the nonexistent 1900-02-29, so serial 61 is already
    // March 1.
    EXPECT_EQ(spreadsheetDateText(61), "1900-03-01");
    // The fraction is the time of day: 0.75 of 24 hours is 18:00.
    EXPECT_EQ(spreadsheetDateText(46387.75), "2026-12-31 18:00:00");
    // The second argument selects the 1904 date system, whose serial 0 is its first day.
    EXPECT_EQ(spreadsheetDateText(0, true), "1904-01-01");
    // A negative serial gives a null string rather than a date.
    EXPECT_EQ(spreadsheetDateText(-1), QString());
}

// The member fixtures hold one table in four forms; each must read to the same cells.
class MemberFixtures : public testing::TestWithParam<const char*> {};

TEST_P(MemberFixtures, ReadToTheSameCellsInEveryFormat) {
    const ImportTableRead read = readImportFile(fixture(GetParam()));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.table.fileName, QString::fromUtf8(GetParam()));
    const QList<QStringList>& rows = read.table.rows;
    // Ten rows: the header and nine members. Rows here are counted from zero, so rows[6] is the
    // file's seventh line.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(trimmedRow(rows[0]),
              QString::fromUtf8("会员卡号,姓名,性别,联系电话,会员类型,余额,积分,截止日期,备注")
                  .split(QLatin1Char(',')));
    EXPECT_EQ(trimmedRow(rows[1]),
              QString::fromUtf8("1001,张三,男,13800000001,普通会员,100.5,20,2027-12-31,老会员")
                  .split(QLatin1Char(',')));
    EXPECT_EQ(trimmedRow(rows[2]),
              QString::fromUtf8("1002,李四,女,13800000002,金卡,0,0").split(QLatin1Char(',')));
    // A date no calendar has stays text, for the import to refuse.
    EXPECT_EQ(rows[6].value(7), "2027-02-30");
    // A malformed amount is kept as text as well; judging it is left to the import.
    EXPECT_EQ(rows[5].value(5), "12abc");
    EXPECT_EQ(trimmedRow(rows[8]),
              QStringList({"A-1006", QString::fromUtf8("孙八, \"小八\""), "", "", "", "0.3", "7",
                           "", QString::fromUtf8("第一行\n第二行")}));
    // The billion balance reads as whole digits, with no exponent or fraction.
    EXPECT_EQ(rows[9].value(5), "1000000000");
}

INSTANTIATE_TEST_SUITE_P(Formats, MemberFixtures, test::kMemberFixtureFiles, test::fixtureTestName);

TEST(XlsxReader, ReadsInlineAndRichStringsStylesAndTheSheetTheWorkbookNamesFirst) {
    const ImportTableRead read = readImportFile(fixture("parts.xlsx"));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    const QList<QStringList>& rows = read.table.rows;
    ASSERT_EQ(rows.size(), 3);
    // The third header cell is empty, so a blank column between filled ones still keeps its place.
    EXPECT_EQ(rows[0], QStringList({QString::fromUtf8("编号"), QString::fromUtf8("名称"), "",
                                    QString::fromUtf8("价")}));
    EXPECT_TRUE(rows[1].isEmpty()); // the row the sheet leaves out keeps its number
    // Runs joined, the phonetic guide left out; 1904 dates; noise of binary fractions dropped.
    EXPECT_EQ(rows[2], QStringList({"S-01", QString::fromUtf8("可口可乐"), "1904-01-01", "0.3",
                                    "2027-03-16 12:00:00", "TRUE"}));
}

TEST(ImportFiles, UnreadableFilesAreRefusedWithAReason) {
    QTemporaryDir dir;
    const QString notZip = dir.filePath("broken.xlsx");
    const QString notXls = dir.filePath("broken.xls");
    // Both workbook extensions get the same non-workbook text.
    for (const QString& path : {notZip, notXls}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a workbook");
    }
    EXPECT_EQ(readImportFile(notZip).error, QString::fromUtf8(kImportFileDamaged));
    EXPECT_EQ(readImportFile(notXls).error, QString::fromUtf8(kImportFileDamaged));
    EXPECT_EQ(readImportFile(dir.filePath("missing.csv")).error,
              QString::fromUtf8(kImportFileUnreadable));
    // members.txt is never created, yet the reason given is unsupported rather than unreadable, so
    // the extension is judged before the file is opened.
    EXPECT_EQ(readImportFile(dir.filePath("members.txt")).error,
              QString::fromUtf8(kImportFileUnsupported));
    // The extension is read in any case.
    const QString upper = dir.filePath("MEMBERS.XLSX");
    ASSERT_TRUE(QFile::copy(fixture("members.xlsx"), upper));
    // The upper-case copy reads to the same ten rows as the fixture.
    EXPECT_EQ(readImportFile(upper).table.rows.size(), 10);
}

TEST(StrictCells, AmountsWholeNumbersAndDatesMustBeTheWholeText) {
    // Surrounding spaces are trimmed and a leading dot is allowed.
    EXPECT_EQ(strictAmount(" 12.5 "), Money::parse(u"12.5"));
    EXPECT_EQ(strictAmount("-3"), Money::yuan(-3));
    EXPECT_EQ(strictAmount(".5"), Money::parse(u"0.5"));
    // The sixth decimal place is the finest unit, here exactly one unit; a seventh place is
    // refused below.
    EXPECT_EQ(strictAmount("0.000001"), Money::fromUnits(1));
    // Thousands separators, exponents, currency signs and extra dots all fail, since the whole
    // text must be the number.
    for (const char* bad : {"12abc", "1,000", "1e3", "", ".", "1.2.3", "0.0000001", "¥5"}) {
        EXPECT_FALSE(strictAmount(QString::fromUtf8(bad))) << bad;
    }
    // Twenty digits still parse, but the result is over the ceiling, so range is checked apart
    // from syntax.
    EXPECT_FALSE(strictAmount("99999999999999999999")->withinCeiling());

    EXPECT_EQ(strictWholeNumber("20"), 20);
    // Zeros after the point are allowed, while 2.5 below is not a whole number.
    EXPECT_EQ(strictWholeNumber("20.00"), 20);
    EXPECT_EQ(strictWholeNumber("-4"), -4);
    // Besides fractions and text, a value too large for the result is refused.
    for (const char* bad : {"2.5", "abc", "", "1e3", "9999999999999999999"}) {
        EXPECT_FALSE(strictWholeNumber(bad)) << bad;
    }

    EXPECT_EQ(strictDate("2027-12-31"), QDate(2027, 12, 31));
    // Slashes work as well as dashes, single-digit months and days are accepted, and a valid time
    // after the date is dropped.
    EXPECT_EQ(strictDate("2027/1/5"), QDate(2027, 1, 5));
    EXPECT_EQ(strictDate("2027-12-31 18:30:00"), QDate(2027, 12, 31));
    // Impossible days, months or times, day-first order, mixed separators, no separators and
    // trailing text are all refused.
    for (const char* bad : {"2027-02-30", "2027-13-01", "2027-12-31 25:00", "31/12/2027",
                            "2027-12/31", "20271231", "2027-12-31x", "明年"}) {
        EXPECT_FALSE(strictDate(QString::fromUtf8(bad))) << bad;
    }
}
