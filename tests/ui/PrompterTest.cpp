/*
 * Table-driven test of startFolder, which picks where a folder chooser opens. It takes the
 * caller's folder if that exists as a folder, otherwise the last chosen one, otherwise the data
 * folder. Rows name folders relatively, and the test maps them into a fresh temporary directory.
 */
#include "ui/Prompter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvex;

class PrompterTest : public QObject {
    Q_OBJECT
private slots:
    void folderChooserStartsInAnExistingFolder_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        // "given", "last" and "data" stand for existing folders, "gone" for a missing one.
        QTest::newRow("caller's folder first") << "given"
                                               << "last"
                                               << "given";
        // The trailing slash is dropped from the returned path.
        QTest::newRow("caller's folder with a trailing slash") << "given/"
                                                               << ""
                                                               << "given";
        QTest::newRow("missing caller's folder: last chosen") << "gone"
                                                              << "last"
                                                              << "last";
        QTest::newRow("no caller's folder: last chosen") << ""
                                                         << "last"
                                                         << "last";
        QTest::newRow("nothing yet: data folder") << ""
                                                  << ""
                                                  << "data";
        QTest::newRow("all missing: data folder") << "gone"
                                                  << "gone"
                                                  << "data";
        // "file" exists but is a regular file, so with no last folder the data folder is used.
        QTest::newRow("a file is no folder") << "file"
                                             << ""
                                             << "data";
    }
    void folderChooserStartsInAnExistingFolder() {
        QFETCH(QString, given);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        // "gone" is never created, so it stays missing in every row.
        for (const char* name : {"given", "last", "data"}) {
            QVERIFY(root.mkdir(name));
        }
        QFile file(root.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty name stays an empty string rather than becoming the root path, so rows with no
        // folder pass nothing.
        const auto at = [&](const QString& name) {
            return name.isEmpty() ? QString() : root.path() + "/" + name;
        };
        // Paths are compared as text, so the result must be root + "/" + expected exactly, with no
        // trailing slash.
        QCOMPARE(startFolder(at(given), at(last), at("data")), at(expected));
    }
};

// No widgets are shown, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(PrompterTest)
#include "PrompterTest.moc"
