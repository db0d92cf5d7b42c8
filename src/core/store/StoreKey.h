#pragma once

#include <QByteArray>
#include <QString>

namespace norvex {

// A new store key has at least this many characters.
inline constexpr int kMinStoreKeyLength = 8;

// Empty text when the key may protect the store; otherwise why not, for the operator.
QString newStoreKeyProblem(const QString& key);

// True while the store is protected only by the key delivered with the program.
bool isDeliveredStoreKey(const QByteArray& key);

// What an operator who maintains the program is told while the delivered key is in use.
QString deliveredKeyNotice();

} // namespace norvex
