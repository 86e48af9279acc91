#pragma once
// The one language a run speaks, chosen as the window and the tool both choose it: Japanese under
// a ja_* locale, English otherwise. The first of LC_ALL, LC_MESSAGES and LANG that is set decides.
class TUserLanguage {
public:
    static bool Japanese();
};
