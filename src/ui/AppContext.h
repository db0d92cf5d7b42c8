#pragma once

#include "core/Clock.h"
#include "core/Session.h"
#include "core/store/DataFolder.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Rights.h"
#include "core/store/Settings.h"
#include "devices/Devices.h"
#include "ui/CardRouting.h"
#include "ui/Notices.h"
#include "ui/Prompter.h"

#include <memory>

namespace norvex {

class CardReader;
class MemberSearchIndex;
class BusyNotice;

// Everything a screen needs, handed to it through its constructor.
class AppContext {
public:
    AppContext(QString dataFolder, QByteArray storeKey, Clock& clock, Prompter& prompter);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // Opens (or creates) the store in the data folder. Throws StoreError.
    void openStore();
    bool hasStore() const { return store_ != nullptr; }
    // Throws StoreError when no store is open (e.g. after a failed restore).
    Database& store();
    void closeStore();

    InstanceLock::Outcome acquireInstanceLock() { return instanceLock_.acquire(); }

    Session& session() { return session_; }
    const Session& session() const { return session_; }
    const Clock& clock() const { return clock_; }
    Prompter& prompter() { return prompter_; }
    Devices& devices() { return devices_; }
    CardRouter& cardRouter() { return cardRouter_; }
    // What was just posted; the console shows it on its status line.
    Notices& notices() { return notices_; }
    // Puts a reader in place (the simulated one until a real one connects) and routes its cards.
    void setReader(std::unique_ptr<CardReader> reader);
    QString dataFolder() const { return dataFolder_; }
    QByteArray storeKey() const { return storeKey_; }
    QString storePath() const;
    // The shared store this machine is set to use; empty for the store file.
    QString sharedStoreUrl() const;

    Settings settings() { return Settings(store()); }
    // The counter's member search, kept in memory for the life of the store connection. Opening
    // the store starts loading it on a worker thread; until that is adopted, searches ask the
    // store.
    MemberSearchIndex& memberSearch();
    // True from opening the store until the background load of the member search is handled.
    bool memberSearchLoading() const;
    Operators operators() { return Operators(store()); }

    // The busy notice "正在执行..." shown before slow work; closed by whoever finishes it.
    void showBusy(const QString& text = QStringLiteral("正在载入..."));
    void closeBusy();
    BusyNotice* busyNotice() const { return busy_; }

    // The house refusal for an operation the operator has no right to.
    void denyMessage(QWidget* parent) {
        prompter_.warn(parent, QString::fromUtf8(kNoRightMessage));
    }

private:
    struct MemberSearchLoad;
    void startMemberSearchLoad();
    void finishMemberSearchLoad();
    // Asks a running load to stop and waits for it: its connection is closed when this returns.
    void stopMemberSearchLoad();

    QString dataFolder_;
    QString sharedUrl_; // of the store open now
    QByteArray storeKey_;
    Clock& clock_;
    Prompter& prompter_;
    Devices devices_;
    Session session_;
    CardRouter cardRouter_{*this};
    Notices notices_;
    std::unique_ptr<Database> store_;
    std::unique_ptr<MemberSearchIndex> memberSearch_;
    std::unique_ptr<MemberSearchLoad> memberSearchLoad_;
    InstanceLock instanceLock_{dataFolder_};
    BusyNotice* busy_ = nullptr;
};

} // namespace norvex
