#pragma once
// The headless tool speaks one language a run: Japanese under a ja_* locale, English otherwise.
// Every message goes through TToolText::tr(); tools/translations/lintrove-crawl_ja.ts holds the
// Japanese, among them the window's own texts ("指定したURLに接続できません" ...).
#include <QCoreApplication>

class TToolText {
    Q_DECLARE_TR_FUNCTIONS(TToolText) // the context lupdate files the messages under
};
