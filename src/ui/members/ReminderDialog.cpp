/*
 * Edits one member event: its time, kind and remark. Both public constructors delegate to the
 * private one that builds the form. The NewEvent one records the member's id, while the
 * ExistingEvent one switches to update mode and loads the stored event. save writes through
 * addEvent or updateEvent and sets the entered values as the result only when the store accepts
 * them. cardScope_ points card reads at kCardNowhere for as long as the dialog lives.
 */
#include "ReminderDialog.h"

#include "core/members/Reminders.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

ReminderDialog::ReminderDialog(AppContext& ctx, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx), cardScope_(ctx, kCardNowhere) {
    setObjectName("FrmAddremind");
    setWindowTitle(QStringLiteral("增加事件"));

    // Starts at the clock's current time, so a new event defaults to now.
    dtTime = new QDateTimeEdit(ctx_.clock().now(), this);
    dtTime->setObjectName("dtTime");
    dtTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    withCalendar(dtTime);
    comLx = new QComboBox(this);
    comLx->setObjectName("comLx");
    comLx->addItems(eventKinds());
    txtPs = new QLineEdit(this);
    txtPs->setObjectName("txtPs");
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdOK->setDefault(true);
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("时间："), dtTime);
    form->addRow(QStringLiteral("类型："), comLx);
    form->addRow(QStringLiteral("说明："), txtPs);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &ReminderDialog::save);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
}

ReminderDialog::ReminderDialog(AppContext& ctx, const NewEvent& event, QWidget* parent)
    : ReminderDialog(ctx, parent) {
    memberId_ = event.memberId;
}

ReminderDialog::ReminderDialog(AppContext& ctx, const ExistingEvent& event, QWidget* parent)
    : ReminderDialog(ctx, parent) {
    add_ = false;
    eventId_ = event.id;
    // Runs after add_ and eventId_ are set because it looks up the event by eventId_.
    loadEvent();
}

std::optional<EventInput> ReminderDialog::run(AppContext& ctx, const NewEvent& event,
                                              QWidget* parent) {
    ReminderDialog dialog(ctx, event, parent);
    dialog.exec();
    return dialog.value();
}

std::optional<EventInput> ReminderDialog::run(AppContext& ctx, const ExistingEvent& event,
                                              QWidget* parent) {
    ReminderDialog dialog(ctx, event, parent);
    dialog.exec();
    return dialog.value();
}

void ReminderDialog::loadEvent() {
    setWindowTitle(QStringLiteral("修改事件"));
    std::optional<MemberEvent> event;
    runGuarded(ctx_, this, [&] { event = findEvent(ctx_.store(), eventId_); });
    // An event not found, or a failed read, leaves the defaults (now, the first kind, an empty
    // remark) while save still updates eventId_.
    if (!event) {
        return;
    }
    // A stored time that is not valid keeps the current time in place.
    if (event->remindAt.isValid()) {
        dtTime->setDateTime(event->remindAt);
    }
    // A kind no longer offered stays as it was rather than turning into the first one on saving.
    int kind = comLx->findText(event->kind);
    if (kind < 0) {
        comLx->addItem(event->kind);
        kind = comLx->count() - 1;
    }
    comLx->setCurrentIndex(kind);
    txtPs->setText(event->remark);
}

void ReminderDialog::save() {
    const EventInput input{dtTime->dateTime(), comLx->currentText(), txtPs->text()};
    const QString& czy = ctx_.session().currentOperator;
    EventOutcome outcome;
    // False means the store call failed and runGuarded has handled it; a false outcome means the
    // store refused the input, and its message is shown while the dialog stays open for
    // correction.
    const bool done = runGuarded(ctx_, this, [&] {
        outcome = add_ ? addEvent(ctx_.store(), memberId_, input, czy)
                       : updateEvent(ctx_.store(), eventId_, input, czy);
    });
    if (!done) {
        return;
    }
    if (!outcome) {
        ctx_.prompter().warn(this, outcome.message());
        return;
    }
    // The result is the input as entered, not reread from the store.
    setResult(input);
    accept();
}

} // namespace norvex
