#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvex {

class Database;

inline constexpr const char* kNewOperatorPermissions = "111011101000";

// Salted, slow hash for storing a password; verifyPassword checks a typed one against it.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& stored, const QString& typed);
// A member's password: one without a password is opened by an empty entry only.
bool memberPasswordMatches(const QString& stored, const QString& typed);

// True unless position n (1-based) of the permission string is "0"; a position past the end
// of the string grants the right.
bool hasPermission(const QString& permissions, int n);

struct Operator {
    QString name;
    QString permissions;
};

enum class PasswordChange { Changed, WrongOldPassword, NoSuchOperator };

class Operators {
public:
    explicit Operators(Database& db) : db_(db) {}

    // All operator names in store order.
    QStringList names() const;
    // The operator when the name exists exactly and the password matches exactly.
    std::optional<Operator> authenticate(const QString& name, const QString& password) const;
    PasswordChange changePassword(const QString& name, const QString& oldPassword,
                                  const QString& newPassword);
    // Adds an operator; false when the name is taken.
    bool add(const QString& name, const QString& password,
             const QString& permissions = kNewOperatorPermissions);

private:
    Database& db_;
};

// Appends one system log row.
void writeLog(Database& db, const QString& operatorName, const QString& type,
              const QString& content, const QDateTime& now);

} // namespace norvex
