/*
 * Keeps operator accounts in the czy table (name, pwd hash, per permission string) through the
 * Database handle, and appends syslog rows. Passwords are stored as libsodium pwhash strings.
 * hashPassword and verifyPassword both call ensureSodium first. verifyPassword is also what
 * authenticate and changePassword use to check a typed password.
 */
#include "Operators.h"

#include "Database.h"

#include <QDateTime>

#include <sodium.h>

namespace norvex {

namespace {

void ensureSodium() {
    // The function-local static means sodium_init runs once. Its result is kept, so after a failed
    // start every later call throws again.
    static const int ready = sodium_init();
    if (ready < 0) {
        throw StoreError(QStringLiteral("密码库初始化失败"));
    }
}

} // namespace

QString hashPassword(const QString& password) {
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive limits bound both CPU and memory. The output string carries its own salt and
    // parameters, so verify needs nothing else.
    if (crypto_pwhash_str(out, utf8.constData(), utf8.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw StoreError(QStringLiteral("内存不足，无法保存密码"));
    }
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& stored, const QString& typed) {
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    // An empty value, or one too long to fit the hash buffer with its terminator, is refused
    // before libsodium reads it.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), utf8.size()) == 0;
}

bool memberPasswordMatches(const QString& stored, const QString& typed) {
    // An empty stored value opens only for an empty entry. Otherwise the value is treated as a
    // hash.
    return stored.isEmpty() ? typed.isEmpty() : verifyPassword(stored, typed);
}

bool hasPermission(const QString& permissions, int n) {
    // For "1101": n = 3 gives false, n = 1 gives true, and n = 5 or n = 0 gives true.
    if (n < 1 || n > permissions.size()) {
        return true;
    }
    return permissions.at(n - 1) != QLatin1Char('0');
}

QStringList Operators::names() const {
    QStringList result;
    Statement s = db_.query("SELECT name FROM czy ORDER BY rowid");
    while (s.next()) {
        result << s.text("name");
    }
    return result;
}

std::optional<Operator> Operators::authenticate(const QString& name,
                                                const QString& password) const {
    Statement s = db_.query("SELECT name, pwd, per FROM czy WHERE name = ?", {name});
    // An unknown name and a wrong password both give nullopt, so the caller cannot tell them
    // apart.
    if (!s.next() || !verifyPassword(s.text("pwd"), password)) {
        return std::nullopt;
    }
    return Operator{s.text("name"), s.text("per")};
}

PasswordChange Operators::changePassword(const QString& name, const QString& oldPassword,
                                         const QString& newPassword) {
    Statement s = db_.query("SELECT pwd FROM czy WHERE name = ?", {name});
    if (!s.next()) {
        return PasswordChange::NoSuchOperator;
    }
    if (!verifyPassword(s.text("pwd"), oldPassword)) {
        return PasswordChange::WrongOldPassword;
    }
    // The new hash is written only after the old password verified. Each change produces a fresh
    // salted hash.
    db_.execute("UPDATE czy SET pwd = ? WHERE name = ?", {hashPassword(newPassword), name});
    return PasswordChange::Changed;
}

bool Operators::add(const QString& name, const QString& password, const QString& permissions) {
    // A valid scalar result means a row with this name exists. The check and the insert are two
    // separate statements.
    if (db_.scalar("SELECT 1 FROM czy WHERE name = ?", {name}).isValid()) {
        return false;
    }
    db_.execute("INSERT INTO czy(name, pwd, per) VALUES (?, ?, ?)",
                {name, hashPassword(password), permissions});
    return true;
}

void writeLog(Database& db, const QString& operatorName, const QString& type,
              const QString& content, const QDateTime& now) {
    db.execute("INSERT INTO syslog(czy, czlx, cznr, createtime) VALUES (?, ?, ?, ?)",
               {operatorName, type, content, now});
}

} // namespace norvex
