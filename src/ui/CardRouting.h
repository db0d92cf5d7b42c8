#pragma once

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>

namespace norvex {

class AppContext;

// Where a card number read by the IC reader goes; 0 drops the read.
enum CardTargetCode : int {
    kCardNowhere = 0,
    kCardConsoleSearch = 1, // console consumption area: search
    kCardMemberList = 2,    // console member list: query
    kCardRegistration = 3,  // registration: card number only
    kCardTransfer = 4,      // transfer: find
    kCardConsumptionReport = 5,
    kCardConsumptionReport2 = 6,
    kCardPointsQuery = 7,
    kCardTransferOut = 8,
    kCardTransferIn = 9,
    kCardReturnRecords = 10,
    kCardRechargeRecords = 11,
    kCardBalanceQuery = 12,
    kCardIntroducer = 13,
    kCardLossReport = 14,
    kCardLedger = 15, // balance and points ledger: card number
};

// The card number of a read: its last 12 characters.
QString cardNumberFromData(const QString& data);

// Delivers each card read to the field and action registered for the current CardTarget.
class CardRouter {
public:
    explicit CardRouter(AppContext& ctx) : ctx_(ctx) {}

    struct Destination {
        QPointer<QLineEdit> field;
        std::function<void()> action; // runs after the field is filled; may be empty
    };

    void handleCardRead(qint16 status, const QString& data);

    Destination destination(int code) const { return destinations_.value(code); }
    void setDestination(int code, Destination d) { destinations_.insert(code, std::move(d)); }

private:
    AppContext& ctx_;
    QHash<int, Destination> destinations_;
};

// Whether a screen records the target it replaces in SavedCardTarget (most do) or only keeps
// its own copy (a picker opened from a screen that waits for a card itself).
enum class SavedTarget { Record, Keep };

// Held by a screen while it is open: sets CardTarget to its code (with its field and action)
// and puts the previous target back when the screen closes.
class CardTargetScope {
public:
    CardTargetScope(AppContext& ctx, int code, QLineEdit* field = nullptr,
                    std::function<void()> action = {}, SavedTarget saved = SavedTarget::Record);
    ~CardTargetScope();
    CardTargetScope(const CardTargetScope&) = delete;
    CardTargetScope& operator=(const CardTargetScope&) = delete;

private:
    AppContext& ctx_;
    int code_;
    int previous_;
    CardRouter::Destination previousDestination_;
};

// Lets a card read waiting in the event queue be handled now, before store work starts.
void restartReader(AppContext& ctx);

} // namespace norvex
