#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace norvex {

class Database;
class Statement;

// One member row (mber).
struct Member {
    QString id; // card number
    QString name;
    int sex = 0; // 0 unknown, 1 male, 2 female
    QString lv;  // level name
    QString tel;
    QString zjlx;   // identity document type
    QString zjhm;   // identity document number
    QString pwd;    // password hash; empty when the member has none
    QDateTime csny; // birthday; null when not given
    bool booljzrq = false;
    QDateTime jzrq; // expiry date, meaningful when booljzrq
    QString jsr;    // introducer's card number
    QString addr;
    QString qq;
    QString fx;
    QString photo;
    QString ps;
    double ye = 0; // balance
    double csje = 0;
    qint32 csjf = 0;
    qint32 jf = 0;
    int st = 0; // 0 usable, anything else not
    double ljxfje = 0;
    int ljxfcs = 0;
    double ljczje = 0;
    QDateTime createtime;

    bool usable() const { return st == 0; }
};

// The member of the current row of a "SELECT * FROM mber ..." statement.
Member memberFromRow(const Statement& row);
std::optional<Member> findMember(Database& db, const QString& cardNumber);

} // namespace norvex
