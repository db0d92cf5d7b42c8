/*
 * Builds the busy notice and the start splash through one shared setup. The setup titles the
 * window and makes it a tool window that stays above others, with a title bar but no window
 * buttons. It then centres a single label in the window.
 */
#include "BusyNotice.h"

#include <QVBoxLayout>

namespace norvex {

namespace {

// Returns the label so its owner can change the message later; the 260 pixel minimum width keeps a
// short message from producing a narrow window.
QLabel* setUpNotice(QWidget* window, const QString& caption, const QString& labelName,
                    const QString& text) {
    window->setWindowTitle(caption);
    window->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::CustomizeWindowHint);
    auto* label = new QLabel(text, window);
    label->setObjectName(labelName);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(label);
    return label;
}

} // namespace

BusyNotice::BusyNotice(QWidget* parent) : QWidget(parent) {
    setObjectName("frmS");
    lblShow =
        setUpNotice(this, QStringLiteral("正在执行..."), "lblShow", QStringLiteral("正在载入..."));
}

StartSplash::StartSplash(QWidget* parent) : QWidget(parent) {
    setObjectName("frmStart");
    Label1 = setUpNotice(this, QStringLiteral("正在连接服务器..."), "Label1",
                         QStringLiteral("正在启动..."));
}

} // namespace norvex
