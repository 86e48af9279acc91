#pragma once
// Stands in for the user at the window's boxes and save dialog: records every message and
// question, answers the split and resume questions and the save dialog as preset (an empty path:
// the user cancels).
//
// onInformation runs where the box would open, so a test can record what the window shows at
// that moment; it must not assert (a failed check there returns into the window, not the test).
#include "ui/TUserDialogs.h"

#include <QFileDialog>

#include <QString>
#include <QStringList>
#include <functional>

class FakeDialogs : public TUserDialogs {
public:
    void Information(QWidget*, const QString& text) override
    {
        infos << text;
        if (onInformation)
            onInformation(text);
    }
    void Error(QWidget*, const QString& message) override { errors << message; }
    QString ChooseSaveFile(QFileDialog* dialog) override
    {
        ++chooserCalls;
        lastDialog = dialog;
        proposals << dialog->selectedFiles().value(0);
        return savePath;
    }
    TSplitAnswer AskSplit(QWidget*, const QString& question) override
    {
        questions << question;
        return splitAnswer;
    }
    TResumeAnswer AskResume(QWidget*, const QString& question) override
    {
        resumeQuestions << question;
        return resumeAnswer;
    }

    QStringList infos;
    QStringList errors;
    QStringList questions; // split questions asked
    TSplitAnswer splitAnswer = TSplitAnswer::Cancel;
    QStringList resumeQuestions; // whether to resume an interrupted crawl
    TResumeAnswer resumeAnswer = TResumeAnswer::Cancel;
    QString savePath;
    int chooserCalls = 0;
    QStringList proposals; // the path the save dialog proposed, at each opening
    QFileDialog* lastDialog = nullptr;
    std::function<void(const QString&)> onInformation;
};

inline const QString kCompleted = QStringLiteral("探索が終了しました\r\nsitemap.xmlの出力が可能です");
inline const QString kEndedEarly = QStringLiteral("探索が途中で終了しました\r\nsitemap.xmlの出力が可能です");
inline const QString kCannotConnect = QStringLiteral("指定したURLに接続できません");
inline const QString kNothingToSave = QStringLiteral("sitemap.xmlに出力できるページがありません");
inline const QString kSaved = QStringLiteral("保存が完了しました");
inline const QString kStartCaption = QStringLiteral("探索の開始(&S)");
inline const QString kStopCaption = QStringLiteral("途中で終了(&S)");
inline const QString kChecking = QStringLiteral("接続を確認しています…");
inline const QString kCancelCaption = QStringLiteral("キャンセル(&S)");
