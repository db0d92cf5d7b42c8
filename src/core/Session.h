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
    QString StorePath;

    // From the settings at start-up.
    int Decimals = 0;
    int CardMode = 0;
    QString ReceiptPrinter;
    QString ReceiptTitle1;
    QString ReceiptTitle2;
    QString ReceiptFooter1;
    QString ReceiptFooter2;
    int ReceiptCopies = 0;
    QString DrawerPort;
    int SkinIndex = 0;

    // From a successful login.
    QString CurrentOperator;
    QString CurrentPermissions;
    QDateTime LoginTime;
    double YuanPerPoint = 0;

    // Which screen a card read by the IC reader goes to (0: dropped), and the code to put back
    // when that screen closes. See ui/CardRouting.h for the codes.
    int CardTarget = 0;
    int SavedCardTarget = 0;

    // True while the matching counter dialog is open, so a hot key cannot open it twice.
    bool RechargeOpen = false;
    bool GoodsSaleOpen = false;
    bool DirectSaleOpen = false;
    bool RedeemOpen = false;
    // Set by the exit dialog once the operator confirmed leaving the program.
    bool ExitConfirmed = false;

    // The SMS gateway account logged in for this run of the program; empty when none.
    QString SmsAccount;
    QString SmsPassword;

    // Reads the start-up values; a value that cannot be converted stays 0 and its failure is
    // described in the returned list.
    QStringList loadStartupValues(const Settings& settings);
    // Records the operator and the login time; "yuan" that is not a number means no points.
    void recordLogin(const Operator& op, const QDateTime& now, const Settings& settings);

    bool HasPermission(int n) const { return norvex::HasPermission(CurrentPermissions, n); }
    // The logged-in operator, as the core's operations take their actor.
    Operator actor() const { return {CurrentOperator, CurrentPermissions}; }
    double RoundAmount(double x) const { return norvex::RoundAmount(x, Decimals); }
    Money RoundAmount(const Money& x) const { return norvex::RoundAmount(x, Decimals); }
};

} // namespace norvex
