#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <array>

namespace norvex {

class AppContext;

// The console the operator works in after login.
class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(AppContext& ctx, QWidget* parent = nullptr);

    // The six panels of the status bar, left to right.
    std::array<QLabel*, 6> StatusBar1{};
    QTimer* Timer1;

private:
    void showTime();

    AppContext& ctx_;
};

} // namespace norvex
