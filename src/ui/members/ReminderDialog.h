#pragma once

#include "core/members/Reminders.h"
#include "ui/CardRouting.h"

#include "ui/widgets/ResultDialog.h"
#include <QComboBox>
#include <QDateTimeEdit>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace norvex {

class AppContext;

// Adds an event to the member being served, or changes one of the member's events, and reports
// what it stored; the caller then refreshes the member panel.
class ReminderDialog : public ResultDialog<EventInput> {
    Q_OBJECT
public:
    // A new event of the member with this card number.
    struct NewEvent {
        QString memberId;
    };
    // The event selected in the member panel's event list, whose values are shown.
    struct ExistingEvent {
        qint64 id = 0;
    };

    ReminderDialog(AppContext& ctx, const NewEvent& event, QWidget* parent = nullptr);
    ReminderDialog(AppContext& ctx, const ExistingEvent& event, QWidget* parent = nullptr);

    // Shows the screen modally; nothing when it was cancelled.
    static std::optional<EventInput> run(AppContext& ctx, const NewEvent& event, QWidget* parent);
    static std::optional<EventInput> run(AppContext& ctx, const ExistingEvent& event,
                                         QWidget* parent);

private:
    ReminderDialog(AppContext& ctx, QWidget* parent);
    void loadEvent();
    void save();

    AppContext& ctx_;
    CardTargetScope cardScope_;
    bool add_ = true;
    QString memberId_;
    qint64 eventId_ = 0;

    QDateTimeEdit* dtTime;
    QComboBox* comLx;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
