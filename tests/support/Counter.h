#pragma once

#include "TempStore.h"
#include "TestPrompter.h"

#include "core/Clock.h"
#include "core/store/StoreLocation.h"
#include "ui/AppContext.h"

#include <QTemporaryDir>

#include <stdexcept>

namespace norvex::test {

// A counter with a fresh store (copied from the test run's template) in its own data folder and an
// operator logged in; the settings given are written before the start-up values are read.
struct Counter {
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(9, 0, 0))};
    TestPrompter prompter;
    AppContext ctx{dir.path(), "ui-test-key", clock, prompter};

    explicit Counter(const QString& permissions = "111111111111",
                     std::initializer_list<std::pair<const char*, QString>> settings = {}) {
        seedStore(dir.path(), "ui-test-key", clock.now());
        start(permissions, settings);
    }

    // A counter whose data folder's store.conf names the shared store at `url`.
    struct OnSharedStore {
        QString url;
    };
    explicit Counter(const OnSharedStore& shared) {
        if (const QString refused = writeSharedStoreUrl(dir.path(), shared.url);
            !refused.isEmpty()) {
            throw std::runtime_error(refused.toStdString());
        }
        start("111111111111", {});
    }

private:
    void start(const QString& permissions,
               std::initializer_list<std::pair<const char*, QString>> settings) {
        ctx.openStore();
        for (const auto& [key, value] : settings) {
            ctx.settings().writeSetting(key, value);
        }
        ctx.session().loadStartupValues(ctx.settings());
        ctx.session().recordLogin({"admin", permissions}, clock.now(), ctx.settings());
    }
};

} // namespace norvex::test
