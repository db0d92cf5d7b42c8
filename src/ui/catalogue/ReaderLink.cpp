/*
 * Connects the card reader held in the app context, using the key, port and baud rate read from
 * the settings. Each step is written to the status label and repainted at once. After a successful
 * connect it installs one linkLost handler that shows the connect button again.
 */
#include "ReaderLink.h"

#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace norvex {

namespace {

// Shows a step at once: connecting holds the event loop while the reader answers.
void showStatus(QLabel* statusPanel, const QString& text) {
    statusPanel->setText(text);
    statusPanel->repaint();
}

} // namespace

bool connectReader(AppContext& ctx, QLabel* statusPanel, QPushButton* connectButton) {
    CardReader* reader = ctx.devices().reader.get();
    const QString failed = QStringLiteral("IC卡刷卡器连接失败！");
    if (!reader) {
        showStatus(statusPanel, failed);
        return false;
    }
    reader->readerMode = 2;
    showStatus(statusPanel, QStringLiteral("正在从服务器上获取IC卡密码..."));
    QString key, port, baudRate;
    // The settings are read under runGuarded, with the button's window as the parent for any error
    // shown. A failed read stops before the reader gets its key or port.
    const bool read = runGuarded(ctx, connectButton->window(), [&] {
        const Settings settings = ctx.settings();
        key = settings.readSetting("icpwd");
        port = settings.readSetting("ckh");
        baudRate = settings.readSetting("bt");
    });
    if (!read) {
        showStatus(statusPanel, failed);
        return false;
    }
    reader->cardKey = key;
    showStatus(statusPanel, QStringLiteral("正在连接IC卡刷卡器..."));
    // A port or baud rate that settingInteger cannot turn into a number becomes 0 and is passed on
    // as 0.
    reader->portNumber = settingInteger(port).value_or(0);
    reader->baudRate = settingInteger(baudRate).value_or(0);

    if (!reader->connectLink()) {
        showStatus(statusPanel, failed);
        // On failure the connect button is shown so the operator can try again.
        connectButton->setVisible(true);
        return false;
    }
    showStatus(statusPanel, QStringLiteral("IC卡刷卡器连接成功。"));
    connectButton->setVisible(false);
    reader->signal(10);

    // One watcher per reader and button, however often the operator connects again.
    QObject::disconnect(reader, &CardReader::linkLost, connectButton, nullptr);
    // QPointer skips the handler if the label was deleted before the link was lost. The connection
    // itself ends when connectButton is destroyed.
    QPointer<QLabel> panel(statusPanel);
    QObject::connect(reader, &CardReader::linkLost, connectButton, [panel, connectButton] {
        if (panel) {
            readerLinkLost(panel, connectButton);
        }
    });
    return true;
}

void readerLinkLost(QLabel* statusPanel, QPushButton* connectButton) {
    connectButton->setVisible(true);
    statusPanel->setText(QStringLiteral("IC卡刷卡器连接已断开。"));
}

} // namespace norvex
