#include "CardRouting.h"

#include "devices/reader/CardReader.h"
#include "ui/AppContext.h"

#include <QCoreApplication>

namespace norvex {

QString cardNumberFromData(const QString& data) {
    return data.right(12);
}

void CardRouter::handleCardRead(qint16 status, const QString& data) {
    CardReader* reader = ctx_.devices().reader.get();
    reader->EnableReading(false);
    if (status == 0) {
        reader->EnableReading(true);
        return;
    }
    const int target = ctx_.session().CardTarget;
    if (target != kCardNowhere && status == -1) {
        reader->Signal(10);
    }
    const Destination d = destinations_.value(target);
    if (target != kCardNowhere && d.field) {
        d.field->setText(cardNumberFromData(data));
        if (d.action) {
            d.action();
        }
    }
    reader->EnableReading(true);
}

CardTargetScope::CardTargetScope(AppContext& ctx, int code, QLineEdit* field,
                                 std::function<void()> action, SavedTarget saved)
    : ctx_(ctx), code_(code), previous_(ctx.session().CardTarget),
      previousDestination_(ctx.cardRouter().destination(code)) {
    if (saved == SavedTarget::Record) {
        ctx_.session().SavedCardTarget = previous_;
    }
    ctx_.session().CardTarget = code;
    if (field) {
        ctx_.cardRouter().setDestination(code, {field, std::move(action)});
    }
}

CardTargetScope::~CardTargetScope() {
    ctx_.cardRouter().setDestination(code_, previousDestination_);
    ctx_.session().CardTarget = previous_;
}

void RestartReader(AppContext& ctx) {
    ctx.devices().reader->EnableReading(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ctx.devices().reader->EnableReading(true);
}

} // namespace norvex
