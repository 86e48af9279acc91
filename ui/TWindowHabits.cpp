/*
 * Keeps the main window's habits across runs in QSettings under the group "window". Restore()
 * fills the URL, proxy, check boxes and geometry at construction, and Save() writes them back
 * through Keep(). CrawlBegan(), CrawlStopped() and CrawlEnded() set whether the results are
 * partial, and Saved() hands that flag to the TSavedLine. ProposeSaveName() gives the save dialog
 * a name per site, and SaveDialogMade() gives it the remembered folder.
 */
#include "ui/TWindowHabits.h"

#include "ui/TForm1.h"
#include "ui/TSaveProposal.h"
#include "ui/TSavedLine.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

const QString kHabitsGroup = QStringLiteral("window");

QSettings Store()
{
    return QSettings(QStringLiteral("Lintrove"), QStringLiteral("Lintrove"));
}

// Sets a value only when the one kept differs: a value set again, even the same, makes the file
// be written anew and flushed to disk, which at every close would cost more than the rest of it.
void Keep(QSettings& store, const QString& key, const QVariant& value)
{
    if (store.contains(key)) {
        QVariant kept = store.value(key); // read back as text where the format keeps text
        if (kept.convert(value.metaType()) && kept == value)
            return;
    }
    store.setValue(key, value);
}

} // namespace

TWindowHabits::TWindowHabits(TForm1* form)
    : QObject(form), fForm(form), fLine(new TSavedLine(form->Panel5)), fDefaultUrl(form->Edit1->text())
{
    // Enter in the URL field acts as a click on Button1, but only while IsStart is false and
    // Checking() returns false.
    connect(form->Edit1, &QLineEdit::returnPressed, this, [form] {
        if (!form->IsStart && !form->Checking())
            form->Button1->click();
    });
    Restore();
}

void TWindowHabits::Restore()
{
    QSettings store = Store();
    store.beginGroup(kHabitsGroup);
    // Each key is applied only when it is stored, so a first run keeps the form's own values.
    auto text = [&](const char* key, QLineEdit* edit) {
        if (store.contains(QLatin1String(key)))
            edit->setText(store.value(QLatin1String(key)).toString());
    };
    auto check = [&](const char* key, QCheckBox* box) {
        if (store.contains(QLatin1String(key)))
            box->setChecked(store.value(QLatin1String(key)).toBool());
    };
    text("url", fForm->Edit1);
    check("proxy", fForm->CB_Proxy);
    fForm->CB_ProxyClick(); // the proxy's boxes follow the check box
    text("proxyHost", fForm->E_URL);
    text("proxyPort", fForm->E_Port);
    check("lastmod", fForm->CB_lastmod);
    check("priority", fForm->CB_priority);
    if (store.contains(QStringLiteral("geometry")))
        fForm->restoreGeometry(store.value(QStringLiteral("geometry")).toByteArray());
    fLastSavedSite = store.value(QStringLiteral("lastSavedHost")).toString();
    fSaveFolder = store.value(QStringLiteral("saveFolder")).toString();
    // A remembered folder that no longer exists as a directory stays in fSaveFolder but is not
    // given to the dialog.
    if (!fSaveFolder.isEmpty() && QFileInfo(fSaveFolder).isDir())
        fDialogFolder = fSaveFolder;
}

void TWindowHabits::SaveDialogMade()
{
    if (fDialogFolder.isEmpty())
        return;
    QFileDialog* dialog = fForm->SaveDialog1;
    // The file name the dialog already proposes is taken before the folder changes and selected
    // again after, so only its directory moves.
    const QString name = QFileInfo(dialog->selectedFiles().value(0)).fileName();
    dialog->setDirectory(fDialogFolder);
    dialog->selectFile(name);
}

void TWindowHabits::Save() const
{
    QSettings store = Store();
    store.beginGroup(kHabitsGroup);
    // A URL equal to the one the form started with is not stored, and an earlier stored one is
    // removed, so the form's default shows next time.
    if (fForm->Edit1->text() == fDefaultUrl) {
        if (store.contains(QStringLiteral("url")))
            store.remove(QStringLiteral("url"));
    } else {
        Keep(store, QStringLiteral("url"), fForm->Edit1->text());
    }
    Keep(store, QStringLiteral("proxy"), fForm->CB_Proxy->isChecked());
    Keep(store, QStringLiteral("proxyHost"), fForm->E_URL->text());
    Keep(store, QStringLiteral("proxyPort"), fForm->E_Port->text());
    Keep(store, QStringLiteral("lastmod"), fForm->CB_lastmod->isChecked());
    Keep(store, QStringLiteral("priority"), fForm->CB_priority->isChecked());
    Keep(store, QStringLiteral("geometry"), fForm->saveGeometry());
    if (!fSaveFolder.isEmpty())
        Keep(store, QStringLiteral("saveFolder"), fSaveFolder);
    if (!fLastSavedSite.isEmpty())
        Keep(store, QStringLiteral("lastSavedHost"), fLastSavedSite);
    store.endGroup();
    store.sync();
}

void TWindowHabits::CrawlBegan()
{
    fPartial = false;
    fLine->Clear(); // it spoke of the results the grid no longer holds
}

void TWindowHabits::CrawlStopped()
{
    fPartial = true;
}

void TWindowHabits::CrawlEnded(TEndReason reason)
{
    switch (reason) {
    case TEndReason::Completed: // also after a stop that left only the last row to do
        fPartial = false;
        break;
    case TEndReason::Stopped:
    case TEndReason::Failed:
    case TEndReason::PageLimit:
        fPartial = true;
        break;
    case TEndReason::Unreachable: // no results of its own: the last crawl's stay
    case TEndReason::Abandoned:
        break;
    }
}

void TWindowHabits::ProposeSaveName(const QString& url)
{
    fProposedSite = TSaveProposal::SiteOf(url);
    if (!TSaveProposal::OwnName(fProposedSite, fLastSavedSite))
        return;
    QFileDialog* dialog = fForm->SaveDialog1;
    dialog->selectFile(QDir(dialog->directory()).filePath(TSaveProposal::FileName(fProposedSite)));
}

void TWindowHabits::Saved(const QString& path, const TSitemapWriteResult& result)
{
    fSaveFolder = QFileInfo(path).absolutePath();
    if (!fProposedSite.isEmpty())
        fLastSavedSite = fProposedSite;
    fLine->Show(result, fPartial);
    Save();
}
