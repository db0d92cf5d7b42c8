#pragma once

#include "ui/CardRouting.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace norvex {

class AppContext;

// Birthdays within the reminder window and member events due today. Filled once when built;
// card reads are dropped while it is open; closing it stores the start-up choice ("showtx").
class RemindersWindow : public QDialog {
    Q_OBJECT
public:
    explicit RemindersWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Console start: builds and shows the window modally only when "showtx" is on and there is
    // a birthday or an event to remind of; otherwise nothing is read beyond that.
    static void showAtStartup(AppContext& ctx, QWidget* parent = nullptr);

    // The start-up rule on a loaded window: chkShow ticked and a row in either list.
    bool wantedAtStartup() const;

    void done(int result) override;

private:
    void load();
    void showBirthdays();
    void showEvents();

    AppContext& ctx_;
    CardTargetScope cardScope_;

    QPushButton* cmdSr;
    QPushButton* cmdSj;
    QTreeWidget* lvSr;
    QTreeWidget* lvSj;
    QCheckBox* chkShow;
};

} // namespace norvex
