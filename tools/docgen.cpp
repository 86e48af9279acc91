// lintrove-docgen: writes the tool's manual page or its bash completion to standard output, in
// English, from the table the tool's --help reads. Run at build time; not installed.
#include "tools/TToolDocs.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString text;
    if (argc == 3 && std::strcmp(argv[1], "man") == 0)
        text = TToolDocs::ManPage(QString::fromUtf8(argv[2]));
    else if (argc == 2 && std::strcmp(argv[1], "bash") == 0)
        text = TToolDocs::BashCompletion();
    else {
        std::fputs("usage: lintrove-docgen man VERSION | bash\n", stderr);
        return 2;
    }
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) ? 0 : 1;
}
