/*
 * Tests importing members and goods from files through ImportWindow, opened both from the member
 * list and goods screens and on its own. Each screen's showImportWindow hook is replaced by drive,
 * which shows the window and runs the test's steps on it. That way file choice, column matching,
 * the preview, refused rows and the confirm prompt are checked while the window is open, and the
 * screen's lists afterwards. The test prompter supplies file paths and yes answers from its
 * queues. Further cases cover columns matched by hand, an operator lacking the right, and a file
 * of the wrong type.
 */
#include "Counter.h"
#include "Widgets.h"

#include "core/catalogue/Goods.h"
#include "core/members/Member.h"
#include "core/members/Registration.h"
#include "ui/catalogue/GoodsWindow.h"
#include "ui/console/MemberListArea.h"
#include "ui/import/ImportWindow.h"
#include "ui/widgets/ReportList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace norvex;

namespace {

using Kind = test::TestPrompter::Kind;

// A member file as a shop may keep it: a blank line, a bad balance, a column the import has
// no field for.
const QByteArray kMemberCsv = "卡号,姓名,性别,余额,生日\r\n"
                              "2001,甲,男,10,1990-01-01\r\n"
                              "2002,乙,女,十元,\r\n"
                              ",,,,\r\n"
                              "2003,丙,,5.5,\r\n";

// Writes bytes to a file in dir and returns its path. A failed open or a short write ends the
// whole run through qFatal.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// The goods spreadsheet sits in the folder named by the NORVEX_IMPORT_FIXTURES macro, set when the
// test is built.
QString goodsFixture() {
    return QDir(QStringLiteral(NORVEX_IMPORT_FIXTURES)).filePath(QStringLiteral("goods.xlsx"));
}

const ReportTable& listOf(const QWidget& parent, const char* name) {
    return test::child<ReportList>(parent, name)->table();
}

// The file column chosen for a field, read from the combo box cboField followed by the field's
// index.
QString comboText(const QWidget& parent, int field) {
    return test::child<QComboBox>(parent, QStringLiteral("cboField%1").arg(field))->currentText();
}

// Picks a file column for a field by its text; a column missing from the combo fails the check.
void chooseColumn(const QWidget& parent, int field, const QString& column) {
    auto* combo = test::child<QComboBox>(parent, QStringLiteral("cboField%1").arg(field));
    const int index = combo->findText(column);
    QVERIFY2(index >= 0, qPrintable(column));
    combo->setCurrentIndex(index);
}

// Column c of every row, empty for a row too short to have it.
QStringList column(const ReportTable& table, int c) {
    QStringList cells;
    for (const QStringList& row : table.rows) {
        cells << row.value(c);
    }
    return cells;
}

qint64 count(Database& db, const char* sql) {
    return db.scalar(sql).toLongLong();
}

// Runs `steps` on the import window the screen opens, shown as the operator would see it.
ShowDialog drive(std::function<void(QDialog&)> steps, int* opened) {
    // The hook counts each opening, shows the window, runs the steps and then rejects it, so the
    // window always ends closed.
    return [steps, opened](QDialog& window) {
        ++*opened;
        window.show();
        steps(window);
        window.reject();
    };
}

} // namespace

class ImportScreensTest : public QObject {
    Q_OBJECT

private slots:
    void memberFileRefusesItsBadRowWritesOnlyOnConfirmAndTheListShowsTheNewMembers() {
        test::Counter c;
        MemberListArea area(c.ctx);
        area.show();
        area.enter();
        const QString path = writeFile(c.dir, "members.csv", kMemberCsv);
        // Imported members are expected at the store's first level name.
        const QString firstLevel = levelNames(c.ctx.store()).value(0);
        // Counted beforehand, so a declined import can be shown to write neither a member nor a
        // log row.
        const qint64 members = count(c.ctx.store(), "SELECT count(*) FROM mber");
        const qint64 logs = count(c.ctx.store(), "SELECT count(*) FROM syslog");
        int opened = 0;

        area.showImportWindow = drive(
            [&](QDialog& w) {
                QCOMPARE(w.windowTitle(), QStringLiteral("导入会员"));
                c.prompter.texts.enqueue(path);
                test::click(w, "cmdChoose");
                QCOMPARE(c.prompter.last().kind, Kind::OpenFile);

                // Fields found by the file's headers; the ones it lacks stay unmapped.
                QCOMPARE(comboText(w, 0), QStringLiteral("卡号"));
                QCOMPARE(comboText(w, 1), QStringLiteral("姓名"));
                QCOMPARE(comboText(w, 2), QStringLiteral("性别"));
                // Field 3 finds no header of its own and stays unmapped.
                QCOMPARE(comboText(w, 3), QStringLiteral("（不导入）"));
                QCOMPARE(comboText(w, 5), QStringLiteral("余额"));
                QVERIFY(test::child<QCheckBox>(w, "chkHeader")->isChecked());

                // The preview: good rows as stored, the bad one as the file has it.
                const ReportTable preview = listOf(w, "lvPreview");
                QCOMPARE(preview.headers.first(), QStringLiteral("行号"));
                // Three rows: the blank line ,,,, is dropped without counting as an error.
                QCOMPARE(preview.rows.size(), 3);
                // Rows carry the numbers the spreadsheet shows, with the header as row 1: 2001 is
                // row 2, 2002 row 3, and 2003 row 5 after blank row 4.
                QCOMPARE(preview.rows[0], QStringList({"2", "2001", "甲", "男", "", firstLevel,
                                                       "10", "0", "", "", "有效"}));
                QCOMPARE(preview.rows[1].first(), QStringLiteral("3"));
                QCOMPARE(preview.rows[1].last(), QStringLiteral("余额不是有效的金额！"));
                // The bad row keeps its balance as written, 十元, with the reason in its last cell.
                QCOMPARE(preview.rows[1][6], QStringLiteral("十元"));
                // An empty sex is shown as 未知, and 5.5 stays as written.
                QCOMPARE(preview.rows[2].mid(0, 4), QStringList({"5", "2003", "丙", "未知"}));
                QCOMPARE(preview.rows[2][6], QStringLiteral("5.5"));

                // Every refused row of the file, by the row number the spreadsheet shows.
                QCOMPARE(listOf(w, "lvRefused").rows,
                         QList<QStringList>({{"3", "余额不是有效的金额！"}}));
                QVERIFY(test::child<QLabel>(w, "lblResult")
                            ->text()
                            .contains(QStringLiteral("有效 2 条，有误 1 条")));

                // Declined: nothing is written.
                c.prompter.clear();
                test::click(w, "cmdImport");
                // Only the question is shown, counting 2 good rows and 1 bad one.
                QCOMPARE(c.prompter.shown.size(), 1);
                QCOMPARE(c.prompter.last().kind, Kind::Question);
                QCOMPARE(c.prompter.last().text,
                         QStringLiteral("导入 2 条有效记录？1 条有误的记录不导入。"));
                QCOMPARE(count(c.ctx.store(), "SELECT count(*) FROM mber"), members);
                QCOMPARE(count(c.ctx.store(), "SELECT count(*) FROM syslog"), logs);

                // Confirmed: the good rows only, in one go, and the operator is told.
                c.prompter.clear();
                // Queues the yes for the next question.
                c.prompter.yesNo.enqueue(true);
                test::click(w, "cmdImport");
                QCOMPARE(c.prompter.last().kind, Kind::Message);
                QCOMPARE(c.prompter.last().text,
                         QStringLiteral("导入完成，共导入 2 条记录，1 条有误的记录未导入。"));
            },
            &opened);
        test::click(area, "btnImport");
        QCOMPARE(opened, 1);

        // Two members more, 2001 and 2003; 2002 with its bad balance is not stored.
        QCOMPARE(count(c.ctx.store(), "SELECT count(*) FROM mber"), members + 2);
        QVERIFY(!findMember(c.ctx.store(), "2002"));
        QCOMPARE(findMember(c.ctx.store(), "2003")->balance.toString(), QStringLiteral("5.5"));
        // The member list on the screen now holds the new cards.
        const QStringList cards = column(area.lvMber->table(), 0);
        QVERIFY2(cards.contains("2001") && cards.contains("2003"), qPrintable(cards.join(',')));
    }

    void columnsMatchedByHandFeedThePreview() {
        test::Counter c;
        const QString path = writeFile(c.dir, "old.csv",
                                       "编码,名字,钱\n"
                                       "K1,老王,12.5\n");
        ImportWindow w(c.ctx, ImportKind::Members);
        w.show();
        c.prompter.texts.enqueue(path);
        test::click(w, "cmdChoose");

        // Headers the import does not know: the first row is taken for data until told.
        auto* header = test::child<QCheckBox>(w, "chkHeader");
        // The headers 编码, 名字 and 钱 match no field, so the header box stays unticked and the first
        // line counts as data, giving two preview rows.
        QVERIFY(!header->isChecked());
        QCOMPARE(comboText(w, 0), QStringLiteral("（不导入）"));
        QCOMPARE(listOf(w, "lvPreview").rows.size(), 2);

        // Ticking the header drops that line. Mapping by hand then fills the preview with one row,
        // numbered 2.
        header->setChecked(true);
        chooseColumn(w, 0, "编码");
        chooseColumn(w, 1, "名字");
        chooseColumn(w, 5, "钱");
        const ReportTable preview = listOf(w, "lvPreview");
        QCOMPARE(preview.rows.size(), 1);
        QCOMPARE(preview.rows[0].mid(0, 3), QStringList({"2", "K1", "老王"}));
        QCOMPARE(preview.rows[0][6], QStringLiteral("12.5"));
        QCOMPARE(preview.rows[0].last(), QStringLiteral("有效"));

        c.prompter.yesNo.enqueue(true);
        test::click(w, "cmdImport");
        // importedCount gives the rows written: here the single member K1.
        QCOMPARE(w.importedCount(), 1);
        QCOMPARE(findMember(c.ctx.store(), "K1")->name, QStringLiteral("老王"));
    }

    void goodsFromASpreadsheetAreStoredWithTheirNewCategory() {
        test::Counter c;
        GoodsWindow screen(c.ctx);
        screen.show();
        int opened = 0;
        screen.showImportWindow = drive(
            [&](QDialog& w) {
                QCOMPARE(w.windowTitle(), QStringLiteral("导入商品"));
                c.prompter.texts.enqueue(goodsFixture());
                test::click(w, "cmdChoose");
                // The spreadsheet's own headers map fields 0 and 4 by name.
                QCOMPARE(comboText(w, 0), QStringLiteral("商品编号"));
                QCOMPARE(comboText(w, 4), QStringLiteral("售价"));
                // Preview index 2 is spreadsheet row 4, because the refused row 3 keeps its place
                // in the preview.
                QCOMPARE(listOf(w, "lvPreview").rows[2],
                         QStringList({"4", "6901234567890", "矿泉水", "饮料", "0.8", "1.5", "100",
                                      "有效"}));
                QCOMPARE(listOf(w, "lvRefused").rows,
                         QList<QStringList>({{"3", "售价不是有效的金额！"}}));
                c.prompter.yesNo.enqueue(true);
                test::click(w, "cmdImport");
                QCOMPARE(c.prompter.last().text,
                         QStringLiteral("导入完成，共导入 2 条记录，1 条有误的记录未导入。"));
            },
            &opened);
        test::click(screen, "btnImport");
        QCOMPARE(opened, 1);

        // G1 is stored with its sale price of 3.5; G2 is not stored.
        QCOMPARE(findGoods(c.ctx.store(), "G1")->salePrice, 3.5);
        QVERIFY(!findGoods(c.ctx.store(), "G2"));
        auto* goods = test::child<QTreeWidget>(screen, "lvSp");
        QStringList codes;
        for (int i = 0; i < goods->topLevelItemCount(); ++i) {
            codes << goods->topLevelItem(i)->text(0);
        }
        QVERIFY2(codes.contains("G1") && codes.contains("6901234567890"),
                 qPrintable(codes.join(',')));
        // The file's category 饮料 appears exactly once in the category list, and 零食 not at all.
        auto* categories = test::child<QListWidget>(screen, "Lb");
        QCOMPARE(categories->findItems(QStringLiteral("饮料"), Qt::MatchExactly).size(), 1);
        QVERIFY(categories->findItems(QStringLiteral("零食"), Qt::MatchExactly).isEmpty());
    }

    void anOperatorWithoutTheRightCannotImport_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<QString>("table");
        // Adding members is right 1, the catalogue right 4.
        QTest::newRow("members") << int(ImportKind::Members) << "011111111111"
                                 << "mber";
        QTest::newRow("goods") << int(ImportKind::Goods) << "111011111111"
                               << "sp";
    }

    void anOperatorWithoutTheRightCannotImport() {
        QFETCH(int, kind);
        QFETCH(QString, permissions);
        QFETCH(QString, table);
        test::Counter c(permissions);
        const auto importKind = ImportKind(kind);
        int opened = 0;
        // A hook that only counts, so any window opened through the disabled button would show up.
        const ShowDialog never = [&opened](QDialog&) { ++opened; };
        if (importKind == ImportKind::Members) {
            MemberListArea area(c.ctx);
            area.show();
            area.enter();
            area.showImportWindow = never;
            QVERIFY(!area.btnImport->isEnabled());
        } else {
            GoodsWindow screen(c.ctx);
            screen.show();
            screen.showImportWindow = never;
            QVERIFY(!test::child<QPushButton>(screen, "btnImport")->isEnabled());
        }
        QCOMPARE(opened, 0);

        // Should the window be reached all the same, the store refuses the write.
        const QString path = importKind == ImportKind::Members
                                 ? writeFile(c.dir, "members.csv", kMemberCsv)
                                 : goodsFixture();
        const QString countRows = QStringLiteral("SELECT count(*) FROM %1").arg(table);
        const qint64 before = c.ctx.store().scalar(countRows).toLongLong();
        // Built directly, past the disabled button, to reach the store's own refusal.
        ImportWindow w(c.ctx, importKind);
        w.show();
        c.prompter.texts.enqueue(path);
        test::click(w, "cmdChoose");
        c.prompter.clear();
        c.prompter.yesNo.enqueue(true);
        test::click(w, "cmdImport");
        // Even with the import confirmed, the permission message is shown and the table keeps its
        // row count.
        QCOMPARE(c.prompter.last().text, QStringLiteral("您没有权限执行此操作！"));
        QCOMPARE(w.importedCount(), 0);
        QCOMPARE(c.ctx.store().scalar(countRows).toLongLong(), before);
    }

    void aFileThatCannotBeReadIsToldAndLeavesNothingToImport() {
        test::Counter c;
        ImportWindow w(c.ctx, ImportKind::Members);
        w.show();
        // The content is the valid member CSV, yet the file is refused for its .txt name.
        c.prompter.texts.enqueue(writeFile(c.dir, "members.txt", kMemberCsv));
        test::click(w, "cmdChoose");
        QCOMPARE(c.prompter.last().kind, Kind::Message);
        QCOMPARE(c.prompter.last().text, QStringLiteral("只能导入 .xlsx、.xls 或 .csv 文件！"));
        // Import stays disabled and the preview empty, so nothing can be written.
        QVERIFY(!test::child<QPushButton>(w, "cmdImport")->isEnabled());
        QVERIFY(listOf(w, "lvPreview").rows.isEmpty());
    }
};

QTEST_MAIN(ImportScreensTest)
#include "ImportScreensTest.moc"
