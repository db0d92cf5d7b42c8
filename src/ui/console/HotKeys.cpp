/*
 * Installs an application-wide event filter that turns bare presses of F3 to F6 into clicks on the
 * consumption area's operation buttons, and Home into opening the cash drawer. Each of these keys
 * is swallowed even while its own dialog is open, so that dialog never sees the key and is not
 * opened a second time.
 */
#include "HotKeys.h"

#include "ConsoleWindow.h"
#include "ConsumptionArea.h"
#include "ui/AppContext.h"

#include <QApplication>
#include <QKeyEvent>

namespace norvex {

HotKeys::HotKeys(AppContext& ctx, ConsoleWindow& console) : ctx_(ctx), console_(console) {
    qApp->installEventFilter(this);
}

HotKeys::~HotKeys() {
    qApp->removeEventFilter(this);
}

bool HotKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier except the keypad lets the key through, so Ctrl+F4 or Shift+Home keep their
    // usual meaning.
    if (key->modifiers() & ~Qt::KeypadModifier) {
        return false;
    }
    return act(key->key());
}

bool HotKeys::act(int key) {
    Session& s = ctx_.session();
    ConsumptionArea& area = *console_.PicXf;
    switch (key) {
    case Qt::Key_F4:
        if (!s.rechargeOpen) {
            area.cmdChongzhi->click();
        }
        return true;
    case Qt::Key_F5:
        if (!s.goodsSaleOpen) {
            area.dcButton11->click();
        }
        return true;
    case Qt::Key_F6:
        if (!s.directSaleOpen) {
            area.dcButton12->click();
        }
        return true;
    case Qt::Key_F3:
        if (!s.redeemOpen) {
            area.cmdDhjf->click();
        }
        return true;
    case Qt::Key_Home:
        console_.openDrawer();
        return true;
    default:
        return false;
    }
}

} // namespace norvex
