#include "Counter.h"
#include "Widgets.h"

#include "ui/console/ConsoleWindow.h"

#include <QIcon>
#include <QToolButton>
#include <QtTest>

using namespace norvex;

class IconsTest : public QObject {
    Q_OBJECT
private slots:
    // The program's own icon draws from its SVG at the sizes a window manager asks for.
    void programIconDraws() {
        const QIcon icon(QStringLiteral(":/icons/norvex.svg"));
        for (int size : {16, 32, 64, 256}) {
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.width(), size);
            // Transparent corners around an opaque card.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 200);
        }
    }

    // Every report and settings launcher shows a picture of its own.
    void launchersHaveDistinctIcons() {
        test::Counter counter;
        ConsoleWindow console(counter.ctx);
        QList<QImage> seen;
        QStringList names;
        for (int i = 0; i < 11; ++i) {
            names << QStringLiteral("ImgReport%1").arg(i);
        }
        for (int i = 0; i < 9; ++i) {
            names << QStringLiteral("Imgsz%1").arg(i);
        }
        for (const QString& name : names) {
            const QImage image =
                test::child<QToolButton>(console, name)->icon().pixmap(40, 40).toImage();
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(!seen.contains(image), qPrintable(name + " repeats another launcher's icon"));
            seen << image;
        }
    }
};

QTEST_MAIN(IconsTest)
#include "IconsTest.moc"
