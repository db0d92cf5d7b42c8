#include "core/Version.h"
#include "core/demo/DemoStore.h"
#include "core/store/DataFolder.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"
#include "core/store/StoreKey.h"
#include "devices/camera/QtCamera.h"
#include "devices/drawer/CashDrawer.h"
#include "devices/opener/DocumentOpener.h"
#include "devices/reader/SerialCardReader.h"
#include "devices/sms/SmsGateway.h"
#include "ui/AppContext.h"
#include "ui/Prompter.h"
#include "ui/console/LoginWindow.h"
#include "ui/reports/QtReportPrinter.h"
#include "ui/widgets/QtReceiptPrinter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <sys/stat.h>

#include <iostream>
#include <optional>

namespace {

void say(const QString& text) {
    std::cout << text.toStdString() << std::endl;
}

void complain(const QString& text) {
    std::cerr << text.toStdString() << std::endl;
}

// Qt's own words (buttons, dialogs, the command line's help) in Chinese too.
void speakChinese(QTranslator& qtTranslator) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTranslator);
    }
}

// The data folder held against a running program or a second command; says why when it is not.
bool holdFolder(norvex::InstanceLock& lock, const QString& folder) {
    if (lock.acquire() == norvex::InstanceLock::Outcome::Acquired) {
        return true;
    }
    complain(QStringLiteral("数据文件夹 %1 正被使用或不能写入，未做任何更改。").arg(folder));
    return false;
}

// --init: the empty store a first start would make, for scripts and installers.
int initStore(const QString& folder) {
    const QString path = folder + "/" + norvex::kStoreFileName;
    if (QFileInfo::exists(path)) {
        say(QStringLiteral("存储文件已经存在：%1，未做任何更改。").arg(path));
        return 0;
    }
    norvex::InstanceLock lock(folder);
    if (!holdFolder(lock, folder)) {
        return 1;
    }
    try {
        norvex::openStore(path, norvex::storeKey(), norvex::SystemClock().now());
    } catch (const norvex::StoreError& e) {
        complain(e.message());
        return 1;
    }
    say(QStringLiteral("已创建空白存储文件：%1").arg(path));
    if (norvex::isDeliveredStoreKey(norvex::storeKey())) {
        say(norvex::deliveredKeyNotice());
    }
    return 0;
}

// --demo: the demo store, never over an existing one.
int makeDemo(const QString& folder) {
    const QString path = folder + "/" + norvex::kStoreFileName;
    if (QFileInfo::exists(path)) {
        complain(
            QStringLiteral("存储文件已经存在：%1，不能生成演示数据，未做任何更改。").arg(path));
        return 1;
    }
    norvex::InstanceLock lock(folder);
    if (!holdFolder(lock, folder)) {
        return 1;
    }
    try {
        say(norvex::demoSummaryText(
            norvex::createDemoStore(path, norvex::storeKey(), norvex::SystemClock().now())));
    } catch (const norvex::StoreError& e) {
        complain(e.message());
        return 1;
    }
    say(QStringLiteral("存储文件：%1").arg(path));
    return 0;
}

// Reads the command line without a display. Returns the exit code when the program is done
// with it (help, version, --init, --demo, a mistake); nothing when the screens should start.
std::optional<int> runCommandLine(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("norvex");
    QCoreApplication::setApplicationVersion(QString::fromLatin1(norvex::kVersion));
    QTranslator qtTranslator;
    speakChinese(qtTranslator);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Norvex会员管理系统"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(
        "data-dir",
        QStringLiteral("数据文件夹（默认取环境变量 NORVEX_DATA_DIR，否则 %1）。")
            .arg("~/.local/share/norvex"),
        QStringLiteral("文件夹"));
    const QCommandLineOption init(
        "init", QStringLiteral("数据文件夹中没有存储文件时创建空白存储，然后退出。"));
    const QCommandLineOption demo(
        "demo", QStringLiteral("在数据文件夹中生成演示数据，然后退出；已有存储文件时拒绝。"));
    parser.addOptions({dataDir, init, demo});

    if (!parser.parse(QCoreApplication::arguments())) {
        complain(parser.errorText());
        complain(QStringLiteral("用 norvex --help 查看可用的选项。"));
        return 2;
    }
    if (parser.isSet(help) || parser.isSet("help-all")) {
        say(parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        say(QStringLiteral("norvex %1").arg(QString::fromLatin1(norvex::kVersion)));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        complain(QStringLiteral("不认识的参数：%1").arg(parser.positionalArguments().join(' ')));
        return 2;
    }
    if (parser.isSet(init) && parser.isSet(demo)) {
        complain(QStringLiteral("--init 和 --demo 只能选一个。"));
        return 2;
    }
    // The option wins over the environment; the rest of the program reads the environment.
    if (parser.isSet(dataDir)) {
        qputenv("NORVEX_DATA_DIR", QDir(parser.value(dataDir)).absolutePath().toLocal8Bit());
    }
    if (parser.isSet(init)) {
        return initStore(norvex::dataFolder());
    }
    if (parser.isSet(demo)) {
        return makeDemo(norvex::dataFolder());
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    // Second line behind the modes the core sets: nothing written here is readable by others.
    umask(077);
    if (const std::optional<int> done = runCommandLine(argc, argv)) {
        return *done;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("norvex");
    QApplication::setApplicationVersion(QString::fromLatin1(norvex::kVersion));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/norvex.svg")));
    // No display name: the platform would append it to every window title ("提…" on a small box).

    QTranslator qtTranslator;
    speakChinese(qtTranslator);

    norvex::SystemClock clock;
    norvex::QtPrompter prompter(norvex::dataFolder());
    norvex::AppContext ctx(norvex::dataFolder(), norvex::storeKey(), clock, prompter);
    ctx.devices().camera = std::make_unique<norvex::QtCamera>();
    ctx.devices().drawer = std::make_unique<norvex::PortCashDrawer>();
    ctx.devices().opener = std::make_unique<norvex::SystemDocumentOpener>();
    ctx.devices().receiptPrinter = std::make_unique<norvex::QtReceiptPrinter>();
    ctx.devices().reportPrinter = std::make_unique<norvex::QtReportPrinter>(prompter);
    ctx.devices().sms = std::make_unique<norvex::HttpSmsGateway>();
    norvex::LoginWindow login(ctx);

    if (!login.startUp()) {
        return 0;
    }
    // In IC card mode the reader on the serial port replaces the simulated one; the console
    // connects it.
    if (ctx.session().cardMode == 0) {
        ctx.setReader(std::make_unique<norvex::SerialCardReader>());
    }
    login.show();
    return QApplication::exec();
}
