#pragma once

#include "core/reports/ReportTable.h"

#include <QImage>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace norvex {

class AppContext;
class ReportList;

// Writes a report list to a spreadsheet file and shows it (export mode), or writes the work copy
// and previews the list, which prints only from the preview's print action (print mode). Needs
// right 8. Every refusal and failure is told to the operator; the result says whether the
// workbook was shown (export mode) or the list printed (print mode). The totals row goes with the
// rows; a chart, when given, goes into the workbook below the list and onto the printout after it.
// The printout is headed by the shop name, the table's period and the time of printing.
bool exportReport(AppContext& ctx, QWidget* parent, const ReportTable& table, const QString& title,
                  bool printMode, const QImage& chart = {});
bool exportReport(AppContext& ctx, QWidget* parent, const ReportList* list, const QString& title,
                  bool printMode, const QImage& chart = {});

// A report's export and print buttons, each running exportReport on the list with its title and
// the chart drawn by `chart` at the time, if given.
void connectExportButtons(AppContext& ctx, QWidget* parent, QAbstractButton* excel,
                          QAbstractButton* print, const ReportList* list, const QString& title,
                          std::function<QImage()> chart = {});

} // namespace norvex
