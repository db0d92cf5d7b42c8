/*
 * Hands the URL to Qt's desktop services and returns whether opening succeeded.
 */
#include "DocumentOpener.h"

#include <QDesktopServices>

namespace norvex {

bool SystemDocumentOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace norvex
