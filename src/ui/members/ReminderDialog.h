#pragma once

#include "ui/CardRouting.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace norvex {

class AppContext;

// Adds an event to the member being served, or changes one of the member's events. The caller
// names the member (add) or the event (edit), calls SetMode, shows it modally, and refreshes the
// member panel when IsOK is true.
class ReminderDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReminderDialog(AppContext& ctx, QWidget* parent = nullptr);

    // The card number of the member being served; used by an add.
    void SetMember(const QString& cardNumber) { memberId_ = cardNumber; }
    // The event selected in the member panel's event list; set it before SetMode(false).
    void SetEventID(qint64 id) { eventId_ = id; }
    // true: add (the default); false: edit the event given by SetEventID, whose values are shown.
    void SetMode(bool add);

    bool IsOK = false;

    QDateTimeEdit* dtTime;
    QComboBox* comLx;
    QLineEdit* txtPs;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

private:
    void save();

    AppContext& ctx_;
    CardTargetScope cardScope_;
    bool add_ = true;
    QString memberId_;
    qint64 eventId_ = 0;
};

} // namespace norvex
