#pragma once

#include "core/store/Rights.h"
#include "ui/AppContext.h"

namespace norvex {

// Runs store work for a screen; a store failure is shown as an error box and a refused right as
// the house refusal, instead of escaping into the event loop. False when it failed.
template <typename Work> bool runGuarded(AppContext& ctx, QWidget* parent, Work&& work) {
    try {
        work();
        return true;
    } catch (const RightDenied&) {
        ctx.closeBusy();
        ctx.denyMessage(parent);
        return false;
    } catch (const StoreError& e) {
        ctx.closeBusy();
        ctx.prompter().error(parent, e.message());
        return false;
    }
}

} // namespace norvex
