/*
 * Routes each card read to the screen waiting for it. A CardTargetScope sets the session's
 * cardTarget and registers a field and action for its code in the CardRouter. handleCardRead looks
 * that code up, fills the field with the card number and runs the action. When the scope ends, its
 * destructor restores the previous target and destination. Reading is switched off while a read is
 * handled and switched on again on every path out.
 */
#include "CardRouting.h"

#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"

#include <QCoreApplication>

namespace norvex {

QString cardNumberFromData(const QString& data) {
    // Data shorter than 12 characters comes back whole, since right() never pads.
    return data.right(12);
}

void CardRouter::handleCardRead(qint16 status, const QString& data) {
    CardReader* reader = ctx_.devices().reader.get();
    reader->enableReading(false);
    // A status of 0 is dropped: reading resumes and nothing is routed.
    if (status == 0) {
        reader->enableReading(true);
        return;
    }
    const int target = ctx_.session().cardTarget;
    // Only status -1 with a target set sends the reader signal; other non-zero statuses still fill
    // the field.
    if (target != kCardNowhere && status == -1) {
        reader->signal(10);
    }
    const Destination d = destinations_.value(target);
    // QPointer turns a closed field into null, so a read for a closed screen fills nothing and
    // runs no action.
    if (target != kCardNowhere && d.field) {
        d.field->setText(cardNumberFromData(data));
        if (d.action) {
            d.action();
        }
    }
    reader->enableReading(true);
}

CardTargetScope::CardTargetScope(AppContext& ctx, int code, QLineEdit* field,
                                 std::function<void()> action, SavedTarget saved)
    : ctx_(ctx), code_(code), previous_(ctx.session().cardTarget),
      previousDestination_(ctx.cardRouter().destination(code)) {
    if (saved == SavedTarget::Record) {
        ctx_.session().savedCardTarget = previous_;
    }
    ctx_.session().cardTarget = code;
    // Without a field the code keeps its earlier destination, which the destructor then writes
    // back unchanged.
    if (field) {
        ctx_.cardRouter().setDestination(code, {field, std::move(action)});
    }
}

CardTargetScope::~CardTargetScope() {
    ctx_.cardRouter().setDestination(code_, previousDestination_);
    ctx_.session().cardTarget = previous_;
}

void restartReader(AppContext& ctx) {
    ctx.devices().reader->enableReading(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ctx.devices().reader->enableReading(true);
}

} // namespace norvex
