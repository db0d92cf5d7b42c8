/*
 * Shows the built-in help page in a text browser that does not follow links itself. follow() keeps
 * qrc links inside the browser and hands links of any other scheme to the opener; without an
 * opener those links are dropped.
 */
#include "HelpWindow.h"

#include "devices/opener/DocumentOpener.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace norvex {

const QUrl HelpWindow::kPage(QStringLiteral("qrc:/help/index.html"));

HelpWindow::HelpWindow(DocumentOpener* opener, QWidget* parent) : QDialog(parent), opener_(opener) {
    setObjectName("FrmHelp");
    setWindowTitle(QStringLiteral("软件帮助"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    txtHelp = new QTextBrowser(this);
    txtHelp->setObjectName("txtHelp");
    txtHelp->setOpenLinks(false); // every link goes through follow()
    txtHelp->setSource(kPage);
    connect(txtHelp, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtHelp);
    resize(760, 600); // fits 1024×768
}

void HelpWindow::follow(const QUrl& link) {
    // Resolving against the current page turns a relative link such as "#top" into
    // qrc:/help/index.html#top, whose scheme then matches kPage.
    const QUrl target = txtHelp->source().resolved(link);
    if (target.scheme() == kPage.scheme()) {
        txtHelp->setSource(target); // a page or an anchor of the built-in help
    } else if (opener_) {
        opener_->open(target);
    }
}

} // namespace norvex
