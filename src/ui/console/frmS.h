#pragma once

#include <QLabel>
#include <QWidget>

namespace norvex {

// Small always-on-top notice shown while slow work runs.
class frmS : public QWidget {
    Q_OBJECT
public:
    explicit frmS(QWidget* parent = nullptr);
    QLabel* lblShow;
};

// The start splash, shown while the program opens its store.
class frmStart : public QWidget {
    Q_OBJECT
public:
    explicit frmStart(QWidget* parent = nullptr);
    QLabel* Label1;
};

} // namespace norvex
