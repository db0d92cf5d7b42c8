#pragma once

#include <QLabel>
#include <QWidget>

namespace norvex {

// Small always-on-top notice shown while slow work runs.
class BusyNotice : public QWidget {
    Q_OBJECT
public:
    explicit BusyNotice(QWidget* parent = nullptr);
    QLabel* lblShow;
};

// The start splash, shown while the program opens its store.
class StartSplash : public QWidget {
    Q_OBJECT
public:
    explicit StartSplash(QWidget* parent = nullptr);
    QLabel* Label1;
};

} // namespace norvex
