/*
 * Lists the printer names Qt's print system reports as available.
 */
#include "SystemPrinterList.h"

#include <QPrinterInfo>

namespace norvex {

// Asks QPrinterInfo on each call, so a printer added or removed since the last call shows up.
QStringList SystemPrinterList::printers() const {
    return QPrinterInfo::availablePrinterNames();
}

} // namespace norvex
