#pragma once
// The tool's manual page and its bash completion, written from the same table and texts as
// --help, so that neither can drift from it. Built at build time by lintrove-docgen (English).
#include <QString>

class TToolDocs {
public:
    static QString ManPage(const QString& version); // man(7) source of lintrove-crawl.1
    static QString BashCompletion();                // a script for bash-completion's folder
};
