#pragma once

#include <QObject>

namespace norvex {

class AppContext;
class ConsoleWindow;

// F3, F4, F5, F6 and Home for the whole program, also inside open dialogs. A key is ignored
// only while its own dialog is open (the guard flags of the session).
class HotKeys : public QObject {
    Q_OBJECT
public:
    HotKeys(AppContext& ctx, ConsoleWindow& console);
    ~HotKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool act(int key);

    AppContext& ctx_;
    ConsoleWindow& console_;
};

} // namespace norvex
