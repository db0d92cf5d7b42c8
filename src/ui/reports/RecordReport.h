#pragma once

#include "core/reports/ReportTable.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace norvex {

class AppContext;
class CardTargetScope;
class ReportList;

// The shared frame of the record query screens: filters above, the report list lvTb, the busy
// panel picShow and the export/print (cmdExcel, cmdPrint) and close (cmdClose) buttons below. A
// screen adds its filters to `filters`, names its search, and hands its query to runSearch. The
// list ends in a "合计" row of the columns the screen names.
class RecordReport : public QDialog {
    Q_OBJECT
public:
    ~RecordReport() override;

protected:
    struct Frame {
        const char* objectName;
        QString title;
        QString exportTitle; // empty: no export and print buttons
        bool closeButton = true;
        QStringList totalled = {}; // columns summed into the "合计" row
    };
    RecordReport(AppContext& ctx, QWidget* parent, Frame frame);

    // Holds the reader target for as long as the screen is open; the previous one comes back
    // as it closes.
    void waitForCards(int code, QLineEdit* field = nullptr, std::function<void()> action = {});

    // A row "caption 从 [start] 到 [end]" of date pickers set to today.
    void addDateRange(const QString& caption, QDateEdit*& start, QDateEdit*& end,
                      const char* startName = "dtStart", const char* endName = "dtEnd");
    // A drop-down list with "不限" first, then the given names, "不限" selected.
    QComboBox* addChoice(const QString& caption, const char* name, const QStringList& names);
    QLineEdit* addField(const QString& caption, const char* name);
    // The search buttons sit in the filter area, right of the last filter row.
    void addSearchButtons(QList<QPushButton*> buttons);

    // Clears the list, disables the search buttons and shows the busy panel while `query`
    // runs; a store failure is shown as an error box, leaves the list empty and gives false.
    // The rows get their totals and the period searched: `period`, else the date range's days.
    bool runSearch(const std::function<ReportTable()>& query, const QString& period = {});

    // "不限" reads as no filter.
    static QString choice(const QComboBox* box);
    QStringList operatorNames();
    QStringList levels();

    void done(int result) override;

    AppContext& ctx_;
    QGridLayout* filters;
    ReportList* lvTb;
    QList<QPushButton*> searchButtons_;

private:
    void exportList(bool printMode);

    QString exportTitle_;
    QStringList totalled_;
    QDateEdit* rangeStart_ = nullptr;
    QDateEdit* rangeEnd_ = nullptr;
    QLabel* picShow;
    std::unique_ptr<CardTargetScope> cardTarget_;
};

} // namespace norvex
