#pragma once
// Answers the next modal widget that opens (other than `besides`) from inside its exec(), so a
// test can drive the real message boxes and the real save dialog. The answer must close the
// modal widget and record what the test wants to check: a failed QVERIFY inside it would return
// into exec() with the widget still open, and the test would hang until the time-out.
// It gives up after 30 s, so a test that failed before the widget opened leaves nothing behind
// that could answer a later test's widget.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

inline void OnNextModal(std::function<void(QWidget*)> fn, QWidget* besides = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, [timer, fn, besides, since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == besides) {
            if (since.elapsed() > 30000) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        fn(modal);
    });
    timer->start();
}
