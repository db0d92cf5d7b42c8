#pragma once

#include "core/store/Operators.h"
#include <QString>

namespace norvex {

class Database;
class Settings;
struct Session;

// The shop's general settings ("其它设置") as the settings screen shows and saves them: the
// texts as the fields hold them, the switches as ticks.
struct ShopSettings {
    bool printReceipt = false;     // "boolprint"
    QString printer;               // "printer"
    QString copies;                // "dyfs", as typed
    QString title1;                // "bt1"
    QString title2;                // "bt2"
    QString footer1;               // "jz1"
    QString footer2;               // "jz2"
    QString shopName;              // "fdmc"
    bool sellBeyondStock = false;  // "kc"
    QString drawerPort;            // "qxdk"
    QString birthdayDays;          // "txtian"
    QString decimals;              // "xiaoshu"
    QString yuanPerPoint;          // "yuan"
    bool smsOnRecharge = false;    // "czsendm"
    bool smsOnConsumption = false; // "xfsendm"
};

ShopSettings readShopSettings(const Settings& settings);

// The number fields as they are stored: a field whose leading number is 0 (empty or not a
// number) becomes "0"; the points rate and the birthday window become their leading number;
// copies stay as typed unless the text is no number at all past its start ("3份"), in which
// case they become the whole number they start with, so the next start can read them.
ShopSettings normalizeShopSettings(ShopSettings values);

// Writes every key in one transaction, then refreshes the process-wide values (Decimals,
// ReceiptPrinter, ReceiptTitle1/2, ReceiptFooter1/2, ReceiptCopies, DrawerPort, YuanPerPoint).
// Returns the values as stored. Throws StoreError; the session is untouched then.
ShopSettings saveShopSettings(Database& db, const Operator& actor, const ShopSettings& values,
                              Session& session);

// The card reader settings ("卡操作参数设置").
enum class CardKind { IcCard = 0, MagneticStripe = 1 };

struct CardSettings {
    CardKind kind = CardKind::MagneticStripe; // "klx"; a new kind counts from the next start
    QString port;                             // "ckh"
    QString baudRate;                         // "bt"
    QString password;                         // "icpwd"
};

inline const QString kIcPasswordRefusal =
    QStringLiteral("IC卡密码必须是12位字符组成，且每位字符只能使用0-9和A-F！");

// Exactly 12 characters, each 0-9, a-f or A-F.
bool isValidIcPassword(const QString& password);

CardSettings readCardSettings(const Settings& settings);

struct CardSettingsSave {
    QString refusal; // empty when saved
    CardSettings stored;
};

// With an IC card the password must pass isValidIcPassword and is stored in upper case; with
// magnetic stripe cards it is stored as it is. A port or baud rate whose leading number is 0
// is stored as "0". Nothing is written on a refusal.
CardSettingsSave saveCardSettings(Database& db, const Operator& actor, CardSettings values);

} // namespace norvex
