/*
 * Tests how CardTargetScope routes reads from the SimulatedCardReader. A scope sets the session's
 * card target, the field that receives the card number and an optional callback. A nested scope
 * saves the outer target in savedCardTarget and restores it when it ends. A delivered read puts
 * the last twelve characters into the field, runs the callback once and records signal 10 on the
 * reader. Reads under kCardNowhere or presented with 0 as the second argument reach nothing.
 */
#include "TestPrompter.h"

#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

class CardRoutingTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Each test builds its own AppContext on this folder and clock without opening a store.
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0))};
    test::TestPrompter prompter;

    // The cast relies on the context's devices holding a SimulatedCardReader here.
    SimulatedCardReader& reader(AppContext& ctx) {
        return static_cast<SimulatedCardReader&>(*ctx.devices().reader);
    }

private slots:
    void deliversTheLastTwelveCharactersToTheWaitingField_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("delivered");
        // 18 characters in, the last twelve delivered: "ABCDEF123456789012" becomes
        // "123456789012".
        QTest::newRow("long") << "ABCDEF123456789012"
                              << "123456789012";
        QTest::newRow("exact") << "123456789012"
                               << "123456789012";
        // Data shorter than twelve characters is delivered whole.
        QTest::newRow("short") << "12345"
                               << "12345";
    }
    void deliversTheLastTwelveCharactersToTheWaitingField() {
        QFETCH(QString, data);
        QFETCH(QString, delivered);
        AppContext ctx(dir.path(), "k", clock, prompter);
        QLineEdit field;
        int searches = 0;
        CardTargetScope scope(ctx, kCardConsoleSearch, &field, [&] { ++searches; });
        reader(ctx).presentCard(data);
        QCOMPARE(field.text(), delivered);
        QCOMPARE(searches, 1);
        // Each delivered read records one signal 10 and leaves reading enabled.
        QCOMPARE(reader(ctx).signals_, QList<qint32>{10});
        QVERIFY(reader(ctx).readingEnabled);
    }

    void dropsReadsWithoutTargetOrCardNumber() {
        AppContext ctx(dir.path(), "k", clock, prompter);
        QLineEdit console;
        int searches = 0;
        CardTargetScope consoleScope(ctx, kCardConsoleSearch, &console, [&] { ++searches; });
        {
            // The dialog's scope parks the console target; its read fills nothing and records no
            // signal.
            CardTargetScope dialog(ctx, kCardNowhere); // e.g. a transaction dialog
            QCOMPARE(ctx.session().savedCardTarget, int(kCardConsoleSearch));
            reader(ctx).presentCard("111122223333");
            QVERIFY(console.text().isEmpty());
            QVERIFY(reader(ctx).signals_.isEmpty());
        }
        QCOMPARE(ctx.session().cardTarget, int(kCardConsoleSearch));
        // With 0 as the second argument the read is dropped even though the console is the target
        // again.
        reader(ctx).presentCard("111122223333", 0);
        QVERIFY(console.text().isEmpty());
        QVERIFY(reader(ctx).readingEnabled);
        QCOMPARE(searches, 0);
    }

    void aNestedScreenGetsTheCardAndTheConsoleGetsItBackAfter() {
        AppContext ctx(dir.path(), "k", clock, prompter);
        QLineEdit console;
        int searches = 0;
        CardTargetScope consoleScope(ctx, kCardConsoleSearch, &console, [&] { ++searches; });
        {
            QLineEdit registration;
            // A scope with no callback still receives the card number.
            CardTargetScope scope(ctx, kCardRegistration, &registration);
            reader(ctx).presentCard("000011112222");
            QCOMPARE(registration.text(), QString("000011112222"));
            QVERIFY(console.text().isEmpty());
        }
        // After the inner scope ends, the console gets the next read and starts one search.
        reader(ctx).presentCard("999988887777");
        QCOMPARE(console.text(), QString("999988887777"));
        QCOMPARE(searches, 1);
    }
};

QTEST_MAIN(CardRoutingTest)
#include "CardRoutingTest.moc"
