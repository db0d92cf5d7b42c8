#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <functional>
#include <memory>

namespace norvex {

class AppContext;
class CardTargetScope;
class ConsumptionArea;
class HotKeys;
class MemberListArea;

// The console the operator works in after login: four work areas, the settings and report
// launchers, the side buttons, the status bar and the hot keys.
class ConsoleWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ConsoleWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~ConsoleWindow() override;

    // The consumption area: member lookup, the member shown and its records.
    ConsumptionArea* PicXf;
    MemberListArea* PicGl; // member management
    QWidget* PicTj;        // report launchers
    QWidget* PicSz;        // settings launchers
    QStackedWidget* workAreas;

    const QString& nowMberId() const;
    void showMber(const QString& cardNumber);

    // True while a shift handover replaces the operator: the console then closes silently.
    bool isJiaoban = false;

    QPushButton *cmdMemxf, *cmdMemgl, *cmdMemtj, *cmdSysz;
    std::array<QToolButton*, 9> Imgsz{};
    std::array<QToolButton*, 11> ImgReport{};
    QPushButton *dcButton6, *dcButton5, *dcButton7, *cmdHelp, *cmdAbout, *cmdExit;
    QPushButton *cmdConnect, *cmdSkin, *cmdDxMoban, *cmdDxpt;
    QMenu* mnuSkinList;
    std::array<QAction*, 20> mnuSkin{};

    // The six panels of the status bar, left to right.
    std::array<QLabel*, 6> StatusBar1{};
    QTimer* Timer1;

    // Screens of later parts of the system, opened by their launchers once set.
    std::array<std::function<void()>, 9> settingsScreens;
    std::array<std::function<void()>, 11> reportScreens;
    // The handover dialog: true when the operator confirmed. exitMode: leaving the program.
    std::function<bool(bool exitMode)> runHandover;

    // Sends the drawer bytes; status panel 5 tells the operator meanwhile.
    void openDrawer();
    void chooseSkin(int index);

signals:
    // A confirmed shift handover: the login window takes over for the next operator.
    void handedOver();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Report and settings screens open modally and are gone when they close.
    template <class Screen> void openModal() {
        Screen screen(ctx_, this);
        screen.exec();
    }
    void showArea(int index);
    void launchSetting(int index);
    void launchReport(int index);
    void showHelp();
    void showAbout();
    void handOver();
    void showTime();

    AppContext& ctx_;
    std::unique_ptr<HotKeys> hotKeys_;
    std::unique_ptr<CardTargetScope> areaTarget_;
};

} // namespace norvex
