#include "AppContext.h"

#include "core/members/MemberSearch.h"
#include "core/store/Schema.h"
#include "core/store/StoreLocation.h"
#include "devices/reader/CardReader.h"
#include "ui/console/BusyNotice.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stop_token>

namespace norvex {

namespace {

// What a background load of the member search hands back: the members, or why it failed.
struct LoadedMembers {
    std::optional<MemberSearchIndex::Snapshot> snapshot;
    QString failure;
};

// Runs on a worker thread, on a connection of its own that is opened, read and closed there:
// to the store file at `path`, or to the shared store `url` when there is one.
LoadedMembers loadMembers(const QString& path, const QString& url, const QByteArray& key,
                          std::stop_token stop) {
    LoadedMembers loaded;
    if (stop.stop_requested()) {
        return loaded;
    }
    try {
        const std::unique_ptr<Database> db =
            url.isEmpty() ? Database::open(path, key) : Database::connect(url);
        if (!db->isShared()) {
            // One pass over the members: a small page cache, so the load does not keep a
            // second copy of the members' pages beside the counter's connection.
            db->executeScript(QStringLiteral("PRAGMA cache_size = -8192"));
        }
        loaded.snapshot = MemberSearchIndex::loadSnapshot(*db, stop);
    } catch (const StoreError& e) {
        loaded.failure = e.message() + QStringLiteral(" (") + e.detail() + QStringLiteral(")");
    } catch (const std::exception& e) { // out of memory, most likely
        loaded.failure = QString::fromLocal8Bit(e.what());
    }
    return loaded;
}

} // namespace

struct AppContext::MemberSearchLoad {
    std::stop_source stop;
    QFutureWatcher<LoadedMembers> watcher;
    bool handled = false;
};

QString AppContext::storePath() const {
    return dataFolder_ + QStringLiteral("/") + QString::fromLatin1(kStoreFileName);
}

QString AppContext::sharedStoreUrl() const {
    return norvex::sharedStoreUrl(dataFolder_);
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

bool AppContext::memberSearchLoading() const {
    return memberSearchLoad_ && !memberSearchLoad_->handled;
}

void AppContext::closeStore() {
    // A restore swaps the file once the last connection is closed, the load's among them.
    stopMemberSearchLoad();
    memberSearch_.reset();
    store_.reset();
}

void AppContext::openStore() {
    stopMemberSearchLoad();
    memberSearch_.reset();
    sharedUrl_ = norvex::sharedStoreUrl(dataFolder_);
    if (sharedUrl_.isEmpty()) {
        session_.storePath = storePath();
        store_ = norvex::openStore(session_.storePath, storeKey_, clock_.now());
    } else {
        store_ = norvex::openSharedStore(sharedUrl_, clock_.now());
        store_->setMachineSettingsFile(dataFolder_ + QStringLiteral("/machine.conf"));
        session_.storePath = store_->path();
    }
    // Loaded while the operator logs in, so the counter's first search does not wait for it.
    memberSearch_ = std::make_unique<MemberSearchIndex>(*store_);
    memberSearch_->setBuildOnSearch(false);
    startMemberSearchLoad();
}

void AppContext::startMemberSearchLoad() {
    memberSearchLoad_ = std::make_unique<MemberSearchLoad>();
    QFutureWatcher<LoadedMembers>& watcher = memberSearchLoad_->watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &watcher,
                     [this] { finishMemberSearchLoad(); });
    watcher.setFuture(QtConcurrent::run(loadMembers, storePath(), sharedUrl_, storeKey_,
                                        memberSearchLoad_->stop.get_token()));
}

// On the GUI thread. A load for a store closed since then never gets here: stopping it deletes
// the watcher, and the finish not yet delivered with it.
void AppContext::finishMemberSearchLoad() {
    MemberSearchLoad& load = *memberSearchLoad_;
    load.handled = true;
    LoadedMembers loaded = load.watcher.future().takeResult();
    if (!memberSearch_) {
        return;
    }
    if (!loaded.snapshot) {
        qWarning("norvex member search: loading in the background failed, the next search "
                 "loads instead: %s",
                 qUtf8Printable(loaded.failure));
        memberSearch_->setBuildOnSearch(true);
        return;
    }
    if (!memberSearch_->isBuilt()) {
        memberSearch_->adopt(std::move(*loaded.snapshot));
    }
}

void AppContext::stopMemberSearchLoad() {
    if (!memberSearchLoad_) {
        return;
    }
    // A handled load has finished, and taking its result left nothing to wait for.
    if (!memberSearchLoad_->handled) {
        memberSearchLoad_->stop.request_stop();
        memberSearchLoad_->watcher.waitForFinished();
    }
    memberSearchLoad_.reset();
}

AppContext::AppContext(QString dataFolder, QByteArray storeKey, Clock& clock, Prompter& prompter)
    : dataFolder_(std::move(dataFolder)), storeKey_(std::move(storeKey)), clock_(clock),
      prompter_(prompter) {
    setReader(std::move(devices_.reader));
}

AppContext::~AppContext() {
    stopMemberSearchLoad();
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
