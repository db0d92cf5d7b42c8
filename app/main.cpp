#include "core/store/DataFolder.h"
#include "core/store/Schema.h"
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
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <sys/stat.h>

int main(int argc, char* argv[]) {
    // Second line behind the modes the core sets: nothing written here is readable by others.
    umask(077);
    QApplication app(argc, argv);
    QApplication::setApplicationName("norvex");
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/norvex.svg")));
    // No display name: the platform would append it to every window title ("提…" on a small box).

    // Qt's own buttons and dialogs speak Chinese too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslator);
    }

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
