#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <array>

namespace norvex {

class AppContext;
class ConsumptionArea;

// The console the operator works in after login.
class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMain(AppContext& ctx, QWidget* parent = nullptr);

    // The consumption area: member lookup, the member shown and its records.
    ConsumptionArea* PicXf;
    const QString& NowMberID() const;
    void ShowMber(const QString& cardNumber);

    // The six panels of the status bar, left to right.
    std::array<QLabel*, 6> StatusBar1{};
    QTimer* Timer1;

private:
    void showTime();

    AppContext& ctx_;
};

} // namespace norvex
