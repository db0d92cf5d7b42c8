#pragma once

#include <QString>

namespace norvex {

class Settings;

// The delivered value of "ppath": the data folder's photo folder.
inline constexpr const char* kDefaultPhotoFolderSetting = "defpath";

// The photo folder, always ending with "/". "defpath" (or no value) means the data folder's
// "photo/"; "defpath" is replaced by that folder in the setting the first time it is met.
QString resolvePhotoFolder(Settings& settings, const QString& dataFolder);

// Stores a folder chosen by the operator, with a final "/", and returns it as stored.
QString storePhotoFolder(Settings& settings, const QString& folder);

// True when the card number can name a file directly inside the photo folder: no separator,
// no "." or "..", no control character, not too long for a file name.
bool isSafePhotoName(const QString& cardNumber);

// folder + card number + ".bmp"; empty when the card number is not a safe file name.
QString photoFilePath(const QString& folder, const QString& cardNumber);

} // namespace norvex
