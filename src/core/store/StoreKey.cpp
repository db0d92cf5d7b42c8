/*
 * Decides whether text may become the new store key and recognizes the delivered key, which
 * deliveredKeyNotice warns the operator about.
 */
#include "StoreKey.h"

#include "Schema.h"

namespace norvex {

QString newStoreKeyProblem(const QString& key) {
    // Whitespace-only text is refused as well as empty text.
    if (key.trimmed().isEmpty()) {
        return QStringLiteral("新密钥不能为空，也不能只有空格。");
    }
    // Characters, not bytes: a Chinese character counts once.
    if (key.toUcs4().size() < kMinStoreKeyLength) {
        return QStringLiteral("新密钥至少要有 %1 个字符。").arg(kMinStoreKeyLength);
    }
    // The key is compared as UTF-8 bytes, the form isDeliveredStoreKey takes.
    if (isDeliveredStoreKey(key.toUtf8())) {
        return QStringLiteral("新密钥不能与程序自带的默认密钥相同。");
    }
    return {};
}

bool isDeliveredStoreKey(const QByteArray& key) {
    // An exact byte comparison, with no trimming or case folding.
    return key == QByteArray(kDefaultStoreKey);
}

QString deliveredKeyNotice() {
    return QStringLiteral(
        "存储文件目前只由程序自带的默认密钥保护，知道这个密钥的人都能读出全部会员资料。\n"
        "更换密钥的方法：先退出本程序，运行 norvex-rekey 设置新密钥，"
        "然后把环境变量 NORVEX_STORE_KEY 设为新密钥，再启动本程序。");
}

} // namespace norvex
