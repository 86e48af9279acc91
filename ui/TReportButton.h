#pragma once
// "レポートを保存…": saves the crawl report of the rows the grid shows, the same CSV file as
// lintrove-crawl --report writes for that crawl, through a save dialog of its own. It can be
// used whenever the sitemap can be saved (it follows that button) and the grid holds rows.
#include "ui/TLazyDialog.h"

#include <QPushButton>

class QFileDialog;
class TResultsGrid;
class TUserDialogs;

class TReportButton : public QPushButton {
    Q_OBJECT

public:
    // Placed in the bottom band (parent), right of 詳細設定…; follows enables it with itself.
    TReportButton(QWidget* parent, TResultsGrid* grid, QWidget* follows, TUserDialogs* dialogs);

    // Who answers the save dialog and the boxes (the window's).
    void SetDialogs(TUserDialogs* dialogs) { fDialogs = dialogs; }
    // Its save dialog, made when first needed: by MakeSaveDialog(), or by whoever SetDialogMaker()
    // names (the window makes both its save dialogs together).
    QFileDialog* SaveDialog() const { return fSaveDialog.Get(); }
    void MakeSaveDialog();
    void SetDialogMaker(std::function<void()> make) { fSaveDialog.SetMaker(std::move(make)); }
    // Asks where, and writes the report there.
    void Save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();

    TResultsGrid* fGrid;
    QWidget* fFollows;
    TUserDialogs* fDialogs;
    TLazyDialog fSaveDialog;
};
