#pragma once
// Answers the next modal widget that opens (other than `besides`) from inside its exec(), so a
// test can drive the real message boxes and the real save dialog.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

inline void OnNextModal(std::function<void(QWidget*)> fn, QWidget* besides = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, fn, besides] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == besides)
            return;
        timer->stop();
        timer->deleteLater();
        fn(modal);
    });
    timer->start();
}
