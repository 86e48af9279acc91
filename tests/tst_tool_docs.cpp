// The manual page and the bash completion as the build writes them: every option of the table
// is in both, and the completion completes as bash-completion would call it.
#include "app/TSettingsTable.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a path under the share directory next to the directory named by LINTROVE_BIN_DIR. If the
// variable is unset, the result starts with "/../share/".
QString BuiltFile(const QString& relative)
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + QStringLiteral("/../share/") + relative;
}

// Returns the file as UTF-8 text, or an empty string when it cannot be opened, so a missing page
// fails the startsWith check below.
QString Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Escapes every hyphen as roff's "\-", the form the page uses, e.g. "--max-pages" becomes
// "\-\-max\-pages".
QString Roff(QString text)
{
    return text.replace(u'-', QStringLiteral("\\-"));
}

} // namespace

class TstToolDocs : public QObject {
    Q_OBJECT
private slots:
    void manPageListsEveryOption()
    {
        const QString page = Read(BuiltFile(QStringLiteral("man/man1/lintrove-crawl.1")));
        QVERIFY2(page.startsWith(QStringLiteral(".TH LINTROVE\\-CRAWL 1 ")), qPrintable(page.left(80)));
        for (const TSetting& s : TSettingsTable::All()) {
            // A setting with short o, long output and argument name FILE must appear as
            // "\fB\-o\fR, \fB\-\-output\fR \fIFILE\fR", alone on the line after ".TP".
            QString heading = QStringLiteral("\\fB%1\\fR").arg(Roff(QStringLiteral("--") + s.Long));
            if (!s.Short.isNull())
                heading.prepend(QStringLiteral("\\fB\\-%1\\fR, ").arg(s.Short));
            if (!s.ArgName.isEmpty())
                heading += QStringLiteral(" \\fI%1\\fR").arg(s.ArgName);
            QVERIFY2(page.contains(QStringLiteral(".TP\n") + heading + u'\n'), qPrintable(heading));
            // The help's first words follow, filled into one paragraph.
            const QString first = s.HelpText().section(u'\n', 0, 0).section(u' ', 0, 2);
            // Only the first three words of the help's first line are checked, hyphens escaped,
            // and they must start the line right after the heading.
            QVERIFY2(page.contains(heading + u'\n' + Roff(first)), qPrintable(s.Long));
        }
        // "129, 143" is matched as one tag listing both statuses.
        for (const char* status : {"0", "1", "2", "3", "4", "5", "130", "129, 143"})
            QVERIFY2(page.contains(QStringLiteral(".TP\n.B %1\n").arg(status)), qPrintable(status));
        // No line may start like a request that the page did not mean.
        for (const QString& line : page.split(u'\n'))
            QVERIFY2(!line.startsWith(u'\'') && !(line.startsWith(u'.') && !QRegularExpression(QStringLiteral("^\\.(TH|SH|SS|TP|PP|B|nf|fi)( |$)")).match(line).hasMatch()),
                     qPrintable(line));
        // Without groff on PATH, only the text checks above run.
        const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
        if (!groff.isEmpty()) {
            QProcess p;
            // -man loads the man macros, -ww turns on every warning and -z discards the output, so
            // anything on standard error is a warning about the page.
            p.start(groff, {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"),
                            BuiltFile(QStringLiteral("man/man1/lintrove-crawl.1"))});
            QVERIFY(p.waitForFinished(20000));
            QCOMPARE(p.readAllStandardError(), QByteArray());
            QCOMPARE(p.exitCode(), 0);
        }
    }

    void completion_data()
    {
        QTest::addColumn<QStringList>("words"); // the command line; the last word is completed
        QTest::addColumn<QStringList>("expected");
        // Replies are compared in order, so they must come back in the order the function fills
        // COMPREPLY.
        QTest::newRow("option prefix") << QStringList{"--max-p"} << QStringList{"--max-pages"};
        QTest::newRow("several") << QStringList{"--no-"}
                                 << QStringList{"--no-priority", "--no-lastmod", "--no-list", "--no-compression"};
        QTest::newRow("short") << QStringList{"-q", "-o"} << QStringList{"-o"};
        // File-name completion answers from the working directory, where site.xml is the only
        // entry.
        QTest::newRow("a file after --output") << QStringList{"--output", "si"} << QStringList{"site.xml"};
        QTest::newRow("a file after --report") << QStringList{"-q", "--report", ""} << QStringList{"site.xml"};
        QTest::newRow("no guess for a number") << QStringList{"--max-pages", ""} << QStringList{};
        QTest::newRow("no guess for a pattern") << QStringList{"--exclude", "--"} << QStringList{};
        QTest::newRow("the start URL") << QStringList{"--indexable", "http"} << QStringList{};
    }
    void completion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("site.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        // COMP_WORDS is the program name plus the words, and COMP_CWORD=$# points at the last one;
        // e.g. {"--output", "si"} gives COMP_WORDS=(lintrove-crawl --output si) and COMP_CWORD=2.
        QString script = QStringLiteral("source \"$1\"; shift; COMP_WORDS=(lintrove-crawl \"$@\"); "
                                        "COMP_CWORD=$#; _lintrove_crawl; printf '%s\\n' \"${COMPREPLY[@]}\"");
        QProcess bash;
        bash.setWorkingDirectory(dir.path());
        // The "bash" after the script becomes $0, so the completion file is $1 and the words
        // follow it.
        bash.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                       BuiltFile(QStringLiteral("bash-completion/completions/lintrove-crawl"))}
                                               + words);
        QVERIFY(bash.waitForFinished(20000));
        // An error inside the completion function fails the row even when the replies match.
        QCOMPARE(bash.readAllStandardError(), QByteArray());
        // With COMPREPLY empty, printf still prints one newline; SkipEmptyParts turns that into an
        // empty list.
        QStringList got = QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TstToolDocs)
#include "tst_tool_docs.moc"
