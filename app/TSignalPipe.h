#pragma once
// The signals that end a run (SIGINT, SIGTERM, SIGHUP), brought into the event loop through a
// self-pipe: the handler only writes the signal's number, the loop reads it.
#include <QObject>

#include <functional>
#include <vector>

class QSocketNotifier;

class TSignalPipe : public QObject {
    Q_OBJECT

public:
    // onSignal runs on the main thread, once per signal that came.
    explicit TSignalPipe(std::function<void(int)> onSignal, QObject* parent = nullptr);

    // Catches the signals, but those ignored from the start.
    void Catch();
    // Hands any signals that came to onSignal now.
    void Read();
    // Gives the signals back their default action: from now on a signal ends the program.
    void Release();

private:
    std::function<void(int)> fOnSignal;
    QSocketNotifier* fNotifier = nullptr;
    std::vector<int> fCaught; // the signals our handler catches
};
