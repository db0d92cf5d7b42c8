/*
 * Holds the fixed table of skins, each a style sheet under ":/skins/" in the resources with its
 * menu caption, and applies one by reading its sheet and setting it on the whole application.
 */
#include "Skins.h"

#include <QApplication>
#include <QFile>

namespace norvex {

const std::array<Skin, kSkinCount>& skinTable() {
    static const std::array<Skin, kSkinCount> table = {{
        {"def.qss", "默认皮肤"},      {"lsjd.qss", "蓝色经典"},   {"skinh.qss", "蓝色世界"},
        {"elegance.qss", "橘银绕体"}, {"enjoy.qss", "灰色享受"},  {"hlong.qss", "酷酷灰色"},
        {"homestead.qss", "XP绿色"},  {"hy.qss", "灰银世界"},     {"longhorn.qss", "Longhorn"},
        {"ql.qss", "浅蓝地带"},       {"pixos.qss", "Pixos界面"}, {"royale.qss", "Royale"},
        {"storm.qss", "Storm"},       {"aero.qss", "Aero"},       {"hl.qss", "灰蓝界面"},
        {"black.qss", "灰黑界面"},    {"compact.qss", "Compact"}, {"darkroyale.qss", "Dark Royale"},
        {"dogmax.qss", "Dogmax"},     {"dhl.qss", "淡灰蓝"},
    }};
    return table;
}

bool applySkin(int index) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a QApplication, for instance in a core-only run, there are no widgets to style.
    if (!app) {
        return false;
    }
    // An out-of-range index counts as success and leaves the current style sheet in place.
    if (index < 0 || index >= kSkinCount) {
        return true;
    }
    QFile sheet(QStringLiteral(":/skins/") + QString::fromLatin1(skinTable()[index].file));
    if (!sheet.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The sheet is read as UTF-8 and replaces any sheet set before.
    app->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

} // namespace norvex
