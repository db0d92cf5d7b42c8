#include "AppContext.h"

#include "core/members/MemberSearch.h"
#include "core/store/Schema.h"
#include "devices/reader/CardReader.h"
#include "ui/console/BusyNotice.h"

#include <QCoreApplication>

namespace norvex {

QString AppContext::storePath() const {
    return dataFolder_ + QStringLiteral("/") + QString::fromLatin1(kStoreFileName);
}

Database& AppContext::store() {
    if (!store_) {
        throw StoreError(QStringLiteral("存储文件没有打开。"));
    }
    return *store_;
}

MemberSearchIndex& AppContext::memberSearch() {
    if (!memberSearch_) {
        memberSearch_ = std::make_unique<MemberSearchIndex>(store());
    }
    return *memberSearch_;
}

void AppContext::closeStore() {
    memberSearch_.reset();
    store_.reset();
}

void AppContext::openStore() {
    memberSearch_.reset();
    session_.storePath = storePath();
    store_ = norvex::openStore(session_.storePath, storeKey_, clock_.now());
}

AppContext::AppContext(QString dataFolder, QByteArray storeKey, Clock& clock, Prompter& prompter)
    : dataFolder_(std::move(dataFolder)), storeKey_(std::move(storeKey)), clock_(clock),
      prompter_(prompter) {
    setReader(std::move(devices_.reader));
}

AppContext::~AppContext() {
    closeBusy();
}

void AppContext::setReader(std::unique_ptr<CardReader> reader) {
    devices_.reader = std::move(reader);
    QObject::connect(
        devices_.reader.get(), &CardReader::cardRead, devices_.reader.get(),
        [this](qint16 status, const QString& data) { cardRouter_.handleCardRead(status, data); });
}

void AppContext::showBusy(const QString& text) {
    if (!busy_) {
        busy_ = new BusyNotice();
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
