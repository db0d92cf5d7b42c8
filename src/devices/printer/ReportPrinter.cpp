#include "devices/printer/ReportPrinter.h"

namespace norvex {

// Out of line so the interface's type information lives in one object file; the Qt printer
// needs Widgets and stands with the screens (ui/reports/QtReportPrinter).
ReportPrinter::~ReportPrinter() = default;

} // namespace norvex
