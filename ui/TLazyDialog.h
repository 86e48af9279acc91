#pragma once
// A save dialog made when it is first needed, used like the pointer it stands for. Making a file
// dialog costs tens of milliseconds (its icons loaded, its folder listed by a thread of its own)
// and closing one writes Qt's file dialog settings to disk: a window that is never asked to save
// pays for neither.
#include <functional>

class QFileDialog;
class QString;
class QWidget;

class TLazyDialog {
public:
    // make() makes the dialog and hands it to Set(); it may make others with it.
    explicit TLazyDialog(std::function<void()> make);
    TLazyDialog(const TLazyDialog&) = delete;
    TLazyDialog& operator=(const TLazyDialog&) = delete;

    // The dialog, made now if it was not yet.
    QFileDialog* Get() const;
    QFileDialog* operator->() const { return Get(); }
    operator QFileDialog*() const { return Get(); }

    // A save dialog as the window's are made: asks before replacing a file, proposes fileName and
    // adds its suffix to a name typed without one.
    static QFileDialog* MakeSave(QWidget* parent, const QString& title, const QString& objectName,
                                 const QString& nameFilter, const QString& fileName);

    void Set(QFileDialog* dialog) { fDialog = dialog; }
    bool Made() const { return fDialog != nullptr; }
    void SetMaker(std::function<void()> make) { fMake = std::move(make); }

private:
    std::function<void()> fMake;
    QFileDialog* fDialog = nullptr; // owned by its parent widget
};
