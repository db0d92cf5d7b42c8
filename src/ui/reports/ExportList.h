#pragma once

#include "core/reports/ReportTable.h"

#include <QString>

class QAbstractButton;
class QWidget;

namespace norvex {

class AppContext;
class ReportList;

// Writes a report list to a spreadsheet file and shows it (export mode), or writes the work copy
// and previews the list, which prints only from the preview's print action (print mode). Needs
// right 8. Every refusal and failure is told to the operator; the result says whether the
// workbook was shown (export mode) or the list printed (print mode).
bool exportReport(AppContext& ctx, QWidget* parent, const ReportTable& table, const QString& title,
                  bool printMode);
bool exportReport(AppContext& ctx, QWidget* parent, const ReportList* list, const QString& title,
                  bool printMode);

// A report's export and print buttons, each running exportReport on the list with its title.
void connectExportButtons(AppContext& ctx, QWidget* parent, QAbstractButton* excel,
                          QAbstractButton* print, const ReportList* list, const QString& title);

} // namespace norvex
