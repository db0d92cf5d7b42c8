/*
 * Tests drive AdvancedSearchDialog only through its named child widgets, inside a test::Counter
 * context whose store and prompter each test checks. The dialog's captions, combo contents and
 * focus handling are compared directly. The data-driven test fills the criteria, clicks OK and
 * compares three things: the MemberQuery emitted once through searchChosen, the one kept in
 * value(), and the ids runMemberQuery then finds among five added members. The remaining tests
 * check two things: while the dialog is open the session's card target is kCardNowhere and card
 * reads are dropped, and Close gives no query and no signal.
 */
#include "Counter.h"
#include "Rows.h"
#include "Widgets.h"

#include "core/members/AdvancedSearch.h"
#include "devices/reader/CardReader.h"
#include "ui/CardRouting.h"
#include "ui/members/AdvancedSearchDialog.h"

#include <QApplication>
#include <QtTest>

using namespace norvex;
using test::child;

namespace {

// Keeps the order runMemberQuery returned, so comparing with a row's found list also checks order;
// members {C1, C2} give ["C1", "C2"].
QStringList ids(const std::vector<Member>& members) {
    QStringList out;
    for (const Member& m : members) {
        out << m.id;
    }
    return out;
}

} // namespace

class AdvancedSearchScreenTest : public QObject {
    Q_OBJECT

    void addMember(Database& db, const QString& id, const QString& name, const QString& tel,
                   int sex, const QString& zjlx, int st = 0) {
        // Each document number is "Z" plus the id, so C'4 gets ZC'4, which the "document number"
        // row searches for; st defaults to 0 and only D5 is added with 2.
        test::addMember(db, id,
                        {{"name", name},
                         {"tel", tel},
                         {"zjhm", "Z" + id},
                         {"sex", sex},
                         {"zjlx", zjlx},
                         {"st", st}});
    }

private slots:
    // The four text criteria pair chkX0..3 with txtX0..3 in the order card, name, phone, document
    // number; the blanks inside the captions are part of the expected text.
    void showsItsControlsWithTheirTexts() {
        test::Counter counter;
        AdvancedSearchDialog screen(counter.ctx);
        QCOMPARE(screen.windowTitle(), QStringLiteral("高级查询"));
        const QStringList captions = {QStringLiteral("卡    号："), QStringLiteral("姓    名："),
                                      QStringLiteral("联系电话："), QStringLiteral("证件号码：")};
        for (int i = 0; i < 4; ++i) {
            const QByteArray name = "chkX" + QByteArray::number(i);
            QCOMPARE(child<QCheckBox>(screen, name.constData())->text(), captions[i]);
            QVERIFY(!child<QCheckBox>(screen, name.constData())->isChecked());
            QVERIFY(child<QLineEdit>(screen, ("txtX" + QByteArray::number(i)).constData()));
        }
        QCOMPARE(child<QCheckBox>(screen, "chkSex")->text(), QStringLiteral("性    别："));
        QCOMPARE(child<QCheckBox>(screen, "chkZjlx")->text(), QStringLiteral("证件类型："));
        auto* sex = child<QComboBox>(screen, "comSex");
        // The sex combo's index matches the stored sex: the rows below pick index 1 to find C1
        // (sex 1) and index 0 to find C3 (sex 0).
        QCOMPARE(sex->currentText(), QStringLiteral("未知"));
        QCOMPARE(sex->count(), 3);
        QCOMPARE(sex->itemText(2), QStringLiteral("女"));
        auto* zjlx = child<QComboBox>(screen, "comZjlx");
        QStringList types;
        for (int i = 0; i < zjlx->count(); ++i) {
            types << zjlx->itemText(i);
        }
        QCOMPARE(types, (QStringList{"身份证", "暂住证", "军官证", "学生证", "驾驶证", "其它"}));
        QCOMPARE(child<QPushButton>(screen, "cmdOK")->text(), QStringLiteral("确定(&O)"));
        QCOMPARE(child<QPushButton>(screen, "cmdClose")->text(), QStringLiteral("关闭(&C)"));
    }

    void tickingACriterionPutsTheFocusIntoItsBox() {
        test::Counter counter;
        AdvancedSearchDialog screen(counter.ctx);
        screen.show();
        // Focus can only be checked once the window is active, so the test waits for that before
        // clicking.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        for (int i = 0; i < 4; ++i) {
            auto* box = child<QLineEdit>(screen, ("txtX" + QByteArray::number(i)).constData());
            // Focus is moved to Close before each click, so a focus change can only come from
            // ticking the box.
            child<QPushButton>(screen, "cmdClose")->setFocus();
            child<QCheckBox>(screen, ("chkX" + QByteArray::number(i)).constData())->click();
            QCOMPARE(QApplication::focusWidget(), box);
        }
        // Unticking leaves the focus where it is.
        child<QPushButton>(screen, "cmdClose")->setFocus();
        // chkX1 was ticked by the loop at i = 1, so this click unticks it.
        child<QCheckBox>(screen, "chkX1")->click();
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(screen, "cmdClose"));
    }

    void searchesWithTheTickedCriteriaOnly_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("texts"); // txtX0..3
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("zjlx");
        QTest::addColumn<QStringList>("found");
        const QStringList none = {"", "", "", ""};
        // Nothing is ticked, so the C1 text, sex 1 and 学生证 are all ignored. Every member without
        // st 2 is listed, among them 000000000000, which the store held before this test added its
        // own.
        QTest::newRow("nothing ticked lists usable members")
            << QStringList{} << QStringList{"C1", "", "", ""} << 1 << QStringLiteral("学生证")
            << QStringList{"000000000000", "C1", "C2", "C3", "C'4"};
        QTest::newRow("card and male")
            << QStringList{"chkX0", "chkSex"} << QStringList{"C1", "", "", ""} << 1 << QString()
            << QStringList{"C1"};
        QTest::newRow("card of a female, male asked")
            << QStringList{"chkX0", "chkSex"} << QStringList{"C2", "", "", ""} << 1 << QString()
            << QStringList{};
        // All four text boxes are ticked but empty; the rows expect such a criterion to be left
        // out, not to match empty fields.
        QTest::newRow("ticked but empty adds nothing")
            << QStringList{"chkX0", "chkX1", "chkX2", "chkX3"} << none << 0 << QString()
            << QStringList{"000000000000", "C1", "C2", "C3", "C'4"};
        // The blank is not trimmed, so "张三 " finds nobody, while the next row's "张三" finds C1 and
        // C2 but not D5.
        QTest::newRow("name with a trailing blank")
            << QStringList{"chkX1"} << QStringList{"", QStringLiteral("张三 "), "", ""} << 0
            << QString() << QStringList{};
        QTest::newRow("name") << QStringList{"chkX1"}
                              << QStringList{"", QStringLiteral("张三"), "", ""} << 0 << QString()
                              << QStringList{"C1", "C2"};
        QTest::newRow("phone") << QStringList{"chkX2"} << QStringList{"", "", "139", ""} << 0
                               << QString() << QStringList{"C3"};
        // The apostrophe in ZC'4 must reach the store as part of the value; the row finds exactly
        // C'4.
        QTest::newRow("document number") << QStringList{"chkX3"} << QStringList{"", "", "", "ZC'4"}
                                         << 0 << QString() << QStringList{"C'4"};
        QTest::newRow("document type") << QStringList{"chkZjlx"} << none << 0
                                       << QStringLiteral("学生证") << QStringList{"C2", "C'4"};
        // The type box is ticked but given an empty type; the row expects no narrowing at all.
        QTest::newRow("document type ticked but empty")
            << QStringList{"chkZjlx"} << none << 0 << QString()
            << QStringList{"000000000000", "C1", "C2", "C3", "C'4"};
        // Unlike an empty text, index 0 (未知) is a real sex value and narrows the result to members
        // stored with sex 0.
        QTest::newRow("sex unknown is a criterion too")
            << QStringList{"chkSex"} << none << 0 << QString() << QStringList{"000000000000", "C3"};
        QTest::newRow("apostrophe in card")
            << QStringList{"chkX0"} << QStringList{"C'4", "", "", ""} << 0 << QString()
            << QStringList{"C'4"};
        // D5 is added with st 2 and is not found even by its own card number.
        QTest::newRow("disabled member by card")
            << QStringList{"chkX0"} << QStringList{"D5", "", "", ""} << 0 << QString()
            << QStringList{};
    }
    void searchesWithTheTickedCriteriaOnly() {
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, texts);
        QFETCH(int, sex);
        QFETCH(QString, zjlx);
        QFETCH(QStringList, found);

        test::Counter counter;
        Database& db = counter.ctx.store();
        addMember(db, "C1", QStringLiteral("张三"), "138", 1, QStringLiteral("身份证"));
        addMember(db, "C2", QStringLiteral("张三"), "138", 2, QStringLiteral("学生证"));
        addMember(db, "C3", QStringLiteral("李四"), "139", 0, QStringLiteral("身份证"));
        addMember(db, "C'4", QStringLiteral("王五"), "137", 2, QStringLiteral("学生证"));
        // The last argument is st; 2 keeps D5 out of every result above.
        addMember(db, "D5", QStringLiteral("张三"), "138", 1, QStringLiteral("身份证"), 2);

        AdvancedSearchDialog screen(counter.ctx);
        int signalled = 0;
        MemberQuery sent;
        // The handler counts emissions and copies the query, so the test can check there is
        // exactly one and that it equals value().
        connect(&screen, &AdvancedSearchDialog::searchChosen, this, [&](const MemberQuery& q) {
            ++signalled;
            sent = q;
        });
        screen.show();
        // Texts and combo choices are set first and boxes are ticked last; ticking a text
        // criterion moves the focus into its box.
        for (int i = 0; i < 4; ++i) {
            child<QLineEdit>(screen, ("txtX" + QByteArray::number(i)).constData())
                ->setText(texts[i]);
        }
        child<QComboBox>(screen, "comSex")->setCurrentIndex(sex);
        child<QComboBox>(screen, "comZjlx")->setCurrentText(zjlx);
        for (const QString& name : ticked) {
            child<QCheckBox>(screen, name)->setChecked(true);
        }
        child<QPushButton>(screen, "cmdOK")->click();

        // After OK the dialog is hidden and holds a query; the emitted copy must match it, and no
        // prompt may have been shown.
        QVERIFY(screen.value());
        QVERIFY(!screen.isVisible());
        QCOMPARE(signalled, 1);
        QCOMPARE(sent, *screen.value());
        QCOMPARE(ids(runMemberQuery(db, *screen.value(), 0, 32)), found);
        QVERIFY(counter.prompter.empty());
    }

    void cardReadsAreDroppedWhileOpenAndTheTargetComesBackOnClose() {
        test::Counter counter;
        auto& reader = static_cast<SimulatedCardReader&>(*counter.ctx.devices().reader);
        QLineEdit memberList;
        int queries = 0;
        // The console scope routes reads to memberList and counts each search it starts; the
        // dialog opened inside it must take that route away.
        CardTargetScope console(counter.ctx, kCardMemberList, &memberList, [&] { ++queries; });
        // Each button closes the dialog once; both must hand the card target back, and only OK
        // leaves a value.
        for (const char* button : {"cmdOK", "cmdClose"}) {
            AdvancedSearchDialog screen(counter.ctx);
            screen.show();
            // Opening the dialog parks the current target in savedCardTarget and sets cardTarget
            // to kCardNowhere.
            QCOMPARE(counter.ctx.session().cardTarget, int(kCardNowhere));
            QCOMPARE(counter.ctx.session().savedCardTarget, int(kCardMemberList));
            // A read while the dialog is open reaches neither the list nor the search callback.
            reader.presentCard("123456789012");
            QVERIFY(memberList.text().isEmpty());
            QCOMPARE(queries, 0);
            child<QPushButton>(screen, button)->click();
            QCOMPARE(counter.ctx.session().cardTarget, int(kCardMemberList));
            QCOMPARE(screen.value().has_value(), QByteArray(button) == "cmdOK");
        }
        // With both dialogs closed, one read fills memberList and starts exactly one search.
        reader.presentCard("123456789012");
        QCOMPARE(memberList.text(), QString("123456789012"));
        QCOMPARE(queries, 1);
    }

    // A ticked criterion with text is still discarded when Close is used: no value, no signal.
    void closingSearchesNothing() {
        test::Counter counter;
        AdvancedSearchDialog screen(counter.ctx);
        int signalled = 0;
        connect(&screen, &AdvancedSearchDialog::searchChosen, this, [&] { ++signalled; });
        screen.show();
        child<QCheckBox>(screen, "chkX0")->setChecked(true);
        child<QLineEdit>(screen, "txtX0")->setText("C1");
        child<QPushButton>(screen, "cmdClose")->click();
        QVERIFY(!screen.value());
        QVERIFY(!screen.isVisible());
        QCOMPARE(signalled, 0);
    }
};

QTEST_MAIN(AdvancedSearchScreenTest)
#include "AdvancedSearchScreenTest.moc"
