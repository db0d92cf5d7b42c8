#pragma once

#include "core/store/Amount.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace norvex {

class Settings;

// The process-wide values: copied from the settings at start-up and login, read everywhere.
struct Session {
    QString storePath;

    // From the settings at start-up.
    int decimals = 0;
    int cardMode = 0;
    QString receiptPrinter;
    QString receiptTitle1;
    QString receiptTitle2;
    QString receiptFooter1;
    QString receiptFooter2;
    int receiptCopies = 0;
    QString drawerPort;
    int skinIndex = 0;

    // From a successful login.
    QString currentOperator;
    QString currentPermissions;
    QDateTime loginTime;
    double yuanPerPoint = 0;

    // Which screen a card read by the IC reader goes to (0: dropped), and the code to put back
    // when that screen closes. See ui/CardRouting.h for the codes.
    int cardTarget = 0;
    int savedCardTarget = 0;

    // True while the matching counter dialog is open, so a hot key cannot open it twice.
    bool rechargeOpen = false;
    bool goodsSaleOpen = false;
    bool directSaleOpen = false;
    bool redeemOpen = false;
    // Set by the exit dialog once the operator confirmed leaving the program.
    bool exitConfirmed = false;

    // The SMS gateway account logged in for this run of the program; empty when none.
    QString smsAccount;
    QString smsPassword;

    // Reads the start-up values; a value that cannot be converted stays 0 and its failure is
    // described in the returned list.
    QStringList loadStartupValues(const Settings& settings);
    // Records the operator and the login time; "yuan" that is not a number means no points.
    void recordLogin(const Operator& op, const QDateTime& now, const Settings& settings);

    bool hasPermission(int n) const { return norvex::hasPermission(currentPermissions, n); }
    // The logged-in operator, as the core's operations take their actor.
    Operator actor() const { return {currentOperator, currentPermissions}; }
    double roundAmount(double x) const { return norvex::roundAmount(x, decimals); }
    Money roundAmount(const Money& x) const { return norvex::roundAmount(x, decimals); }
};

} // namespace norvex
