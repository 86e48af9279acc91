#pragma once
// Stands in for the user at the window's boxes and save dialog: records every message and answers
// the save dialog with a preset path (empty: the user cancels).
#include "ui/TUserDialogs.h"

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
        return savePath;
    }

    QStringList infos;
    QStringList errors;
    QString savePath;
    int chooserCalls = 0;
    QFileDialog* lastDialog = nullptr;
    std::function<void(const QString&)> onInformation;
};

inline const QString kCompleted = QStringLiteral("探索が終了しました\r\nsitemap.xmlの出力が可能です");
inline const QString kEndedEarly = QStringLiteral("探索が途中で終了しました\r\nsitemap.xmlの出力が可能です");
inline const QString kCannotConnect = QStringLiteral("指定したURLに接続できません");
inline const QString kSaved = QStringLiteral("保存が完了しました");
inline const QString kStartCaption = QStringLiteral("探索の開始(&S)");
inline const QString kStopCaption = QStringLiteral("途中で終了(&S)");
