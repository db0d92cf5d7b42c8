#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace norvex::test {

// Answers the next modal dialog once it is up: polls, so slow work before exec() is fine.
inline void whenModal(std::function<void(QWidget*)> answer, QWidget* notThis = nullptr) {
    auto* timer = new QTimer;
    QPointer<QWidget> skip(notThis);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, skip] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != skip) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

} // namespace norvex::test
