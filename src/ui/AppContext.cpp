#include "AppContext.h"

#include "core/store/Schema.h"
#include "ui/console/frmS.h"

#include <QCoreApplication>

namespace norvex {

QString AppContext::storePath() const {
    return dataFolder_ + QStringLiteral("/") + QString::fromLatin1(kStoreFileName);
}

void AppContext::openStore() {
    session_.StorePath = storePath();
    store_ = norvex::openStore(session_.StorePath, storeKey_, clock_.now());
}

} // namespace norvex

namespace norvex {

AppContext::~AppContext() {
    closeBusy();
}

void AppContext::showBusy(const QString& text) {
    if (!busy_) {
        busy_ = new frmS();
    }
    busy_->lblShow->setText(text);
    busy_->show();
    busy_->raise();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void AppContext::closeBusy() {
    delete busy_;
    busy_ = nullptr;
}

} // namespace norvex
