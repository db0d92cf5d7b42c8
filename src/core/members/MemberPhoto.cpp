/*
 * Keeps the photo folder in the "ppath" setting and turns card numbers into photo file paths
 * inside it. Both the resolved and the stored folder end with "/". photoFilePath returns an empty
 * path for any card number that isSafePhotoName rejects.
 */
#include "MemberPhoto.h"

#include "core/store/Settings.h"

#include <QDir>

namespace norvex {

namespace {

const QString kPhotoSetting = QStringLiteral("ppath");

QString withFinalSeparator(const QString& folder) {
    // Only '/' counts as a final separator.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString resolvePhotoFolder(Settings& settings, const QString& dataFolder) {
    const QString stored = settings.readSetting(kPhotoSetting);
    if (!stored.isEmpty() && stored != QLatin1String(kDefaultPhotoFolderSetting)) {
        return withFinalSeparator(stored);
    }
    const QString folder = withFinalSeparator(QDir::cleanPath(dataFolder + "/photo"));
    // An empty setting falls back without being written; only the default marker is rewritten.
    if (stored == QLatin1String(kDefaultPhotoFolderSetting)) {
        settings.writeSetting(kPhotoSetting, folder);
    }
    return folder;
}

QString storePhotoFolder(Settings& settings, const QString& folder) {
    const QString stored = withFinalSeparator(folder);
    settings.writeSetting(kPhotoSetting, stored);
    return stored;
}

bool isSafePhotoName(const QString& cardNumber) {
    if (cardNumber.isEmpty() || cardNumber == QLatin1String(".") ||
        cardNumber == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : cardNumber) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c.category() == QChar::Other_Control) {
            return false;
        }
    }
    // File names are limited to 255 bytes, and ".bmp" follows the card number.
    return cardNumber.toUtf8().size() + 4 <= 255;
}

QString photoFilePath(const QString& folder, const QString& cardNumber) {
    if (!isSafePhotoName(cardNumber)) {
        return QString();
    }
    return withFinalSeparator(folder) + cardNumber + QStringLiteral(".bmp");
}

} // namespace norvex
