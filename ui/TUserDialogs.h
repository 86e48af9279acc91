#pragma once
// The window's modal conversations with the user: information boxes, the error box and the save
// dialog. The window talks to the user only through this class, so a test can stand in for the
// user without changing what the user sees.
#include <QCoreApplication>
#include <QString>

class QFileDialog;
class QWidget;

class TUserDialogs {
    Q_DECLARE_TR_FUNCTIONS(TUserDialogs)

public:
    virtual ~TUserDialogs() = default;

    // Modal information box captioned "情報": information icon, the text, one OK button.
    virtual void Information(QWidget* owner, const QString& text);
    // The standard error box: critical icon, the failure's message, one OK button, the
    // application's title as caption.
    virtual void Error(QWidget* owner, const QString& message);
    // Shows the save dialog modally; the chosen path, or empty text when the user cancelled.
    virtual QString ChooseSaveFile(QFileDialog* dialog);

    // The results exceed what one sitemap file may hold: split them into an index and parts, save
    // one file anyway, or save nothing. A question box with the application's title as caption.
    enum class TSplitAnswer { Split, Single, Cancel };
    virtual TSplitAnswer AskSplit(QWidget* owner, const QString& question);

    // The last crawl of the start URL did not finish: resume it ("途中から再開"), crawl from the
    // start ("最初から"), or not crawl now. A question box with the application's title as caption.
    enum class TResumeAnswer { Resume, Restart, Cancel };
    virtual TResumeAnswer AskResume(QWidget* owner, const QString& question);
};
