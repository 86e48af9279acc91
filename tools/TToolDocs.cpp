/*
 * Turns the option table and the help texts into a man page and a bash completion script. ManPage
 * writes roff sections in order: name, synopsis, a description from the help's intro, options
 * under their table groups, signals and exit status parsed from the help's closing text, then
 * fixed examples. Every table text passes through Roff so that backslashes, hyphens and leading
 * dots stay literal. BashCompletion reads the same table to list each option spelling and to sort
 * out which ones take a file, a free value or nothing.
 */
#include "tools/TToolDocs.h"

#include "app/TSettingsTable.h"
#include "tools/TCrawlOptions.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Text for roff: a backslash is written \e, every hyphen \- (so that options copied from the page
// work), and a line that would start with a control character gets \& in front.
QString Roff(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\e");
        else if (c == u'-')
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    // Escaping comes first, so the \& added here is not itself turned into \e& by the loop above.
    QStringList lines = out.split(u'\n');
    for (QString& line : lines)
        if (line.startsWith(u'.') || line.startsWith(u'\''))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(u'\n');
}

// The help's lines, wrapped for 80 columns there, become one paragraph for man to fill.
QString Paragraph(const QStringList& lines)
{
    QStringList words;
    for (const QString& line : lines)
        words << line.trimmed();
    // Lines that were blank or only spaces are dropped, so the joined paragraph has no double
    // spaces.
    words.removeAll(QString());
    return Roff(words.join(u' '));
}

QString OptionHeading(const TSetting& s)
{
    QString text;
    if (!s.Short.isNull())
        text = QStringLiteral("\\fB\\-%1\\fR, ").arg(s.Short);
    text += QStringLiteral("\\fB%1\\fR").arg(Roff(QStringLiteral("--") + s.Long));
    if (!s.ArgName.isEmpty())
        text += QStringLiteral(" \\fI%1\\fR").arg(Roff(s.ArgName));
    return text;
}

} // namespace

QString TToolDocs::ManPage(const QString& version)
{
    QString page;
    page += QStringLiteral(".TH LINTROVE\\-CRAWL 1 \"\" \"lintrove\\-crawl %1\" \"User Commands\"\n").arg(Roff(version));
    page += QStringLiteral(".SH NAME\nlintrove\\-crawl \\- crawl a web site and write its XML sitemap\n");
    page += QStringLiteral(".SH SYNOPSIS\n.B lintrove\\-crawl\n[\\fIoptions\\fR] \\fISTART_URL\\fR\n");

    // The help's first paragraph is the usage line; the next is the description.
    const QStringList intro = TCrawlOptions::HelpIntro().split(QStringLiteral("\n\n"));
    page += QStringLiteral(".SH DESCRIPTION\n");
    // Index 0, the usage line, is skipped because the synopsis above replaces it; each remaining
    // paragraph ends with .PP.
    for (qsizetype i = 1; i < intro.size(); ++i)
        page += Paragraph(intro.at(i).split(u'\n')) + QStringLiteral("\n.PP\n");

    page += QStringLiteral(".SH OPTIONS\n");
    const QList<TSetting>& all = TSettingsTable::All();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TSetting& s = all.at(i);
        // A subsection heading is written each time the group differs from the previous entry's,
        // so the table's order decides the grouping.
        if (i == 0 || all.at(i - 1).Group != s.Group)
            page += QStringLiteral(".SS %1\n").arg(Roff(TSettingsTable::GroupTitle(s.Group)));
        page += QStringLiteral(".TP\n") + OptionHeading(s) + u'\n' + Paragraph(s.HelpText().split(u'\n')) + u'\n';
        // The pattern note follows only the last option of each run of consecutive pattern-list
        // options.
        if (s.Type == TSettingType::PatternList && (i + 1 == all.size() || all.at(i + 1).Type != s.Type))
            page += QStringLiteral(".PP\n") + Paragraph(TSettingsTable::PatternNote().split(u'\n')) + u'\n';
    }

    // After the options: how a crawl stops, then "Exit status:" with one line a status (or a few
    // statuses, "129, 143") and its continuation lines indented.
    const QString closing = TCrawlOptions::HelpClosing();
    // Without the exit status marker, the whole closing text becomes the signals section and no
    // exit status section is written.
    const qsizetype exitAt = closing.indexOf(QStringLiteral("\n\nExit status:\n"));
    const QString stopping = exitAt < 0 ? closing : closing.left(exitAt);
    page += QStringLiteral(".SH SIGNALS\n") + Paragraph(stopping.split(u'\n')) + u'\n';
    if (exitAt >= 0) {
        page += QStringLiteral(".SH EXIT STATUS\n");
        // An entry line is two spaces, one or more codes joined by ", ", whitespace, then text: "
        // 129, 143  text" captures "129, 143" and "text".
        static const QRegularExpression entry(QStringLiteral("^  (\\d+(?:, \\d+)*)\\s+(.*)$"));
        // 15 is the length of the "\n\nExit status:\n" marker, so the lines start right after it.
        const QStringList lines = closing.mid(exitAt + 15).split(u'\n');
        QString codes;
        QStringList text;
        // Writes the pending entry and clears it; continuation lines seen before the first entry
        // have no codes and are dropped here.
        auto flush = [&] {
            if (!codes.isEmpty())
                page += QStringLiteral(".TP\n.B %1\n").arg(codes) + Paragraph(text) + u'\n';
            codes.clear();
            text.clear();
        };
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = entry.match(line);
            if (m.hasMatch()) {
                flush();
                codes = m.captured(1);
                text << m.captured(2);
            } else if (!line.trimmed().isEmpty()) {
                text << line;
            }
        }
        // The last entry has no following entry line to flush it.
        flush();
    }
    page += QStringLiteral(".SH EXAMPLES\n"
                           ".nf\n"
                           "lintrove\\-crawl \\-o sitemap.xml https://www.example.org/\n"
                           "lintrove\\-crawl \\-\\-indexable \\-\\-max\\-pages 5000 \\-\\-report pages.csv \\-o sitemap.xml https://www.example.org/\n"
                           ".fi\n"
                           ".SH SEE ALSO\n"
                           "\\fBlintrove\\fR, the same crawl in a window.\n");
    return page;
}

QString TToolDocs::BashCompletion()
{
    QStringList names;
    QStringList withValue;
    QStringList withFile;
    for (const TSetting& s : TSettingsTable::All()) {
        // The short spelling, when there is one, goes first, so "-o" precedes "--output".
        QStringList spellings{QStringLiteral("--") + s.Long};
        if (!s.Short.isNull())
            spellings.prepend(QStringLiteral("-") + s.Short);
        names << spellings;
        // Options without an argument only join the word list; those with one are matched against
        // the previous word below.
        if (s.ArgName.isEmpty())
            continue;
        (s.Type == TSettingType::File ? withFile : withValue) << spellings;
    }
    QString script;
    script += QStringLiteral("# bash completion for lintrove-crawl; written from its table of options\n");
    script += QStringLiteral("_lintrove_crawl()\n{\n"
                             "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                             "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                             "    case $prev in\n");
    // A branch is written only when some option falls into it: file options complete file names,
    // and other value options get no suggestions.
    if (!withFile.isEmpty())
        script += QStringLiteral("        %1)\n"
                                 "            compopt -o filenames 2>/dev/null\n"
                                 "            COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                                 "            return;;\n").arg(withFile.join(u'|'));
    if (!withValue.isEmpty())
        script += QStringLiteral("        %1)\n"
                                 "            COMPREPLY=()\n"
                                 "            return;;\n").arg(withValue.join(u'|'));
    // A word starting with "-" is offered every option spelling; any other word, such as the start
    // URL, gets no suggestions.
    script += QStringLiteral("    esac\n"
                             "    if [[ $cur == -* ]]; then\n"
                             "        COMPREPLY=($(compgen -W '%1' -- \"$cur\"))\n"
                             "    else\n"
                             "        COMPREPLY=()\n"
                             "    fi\n"
                             "}\n"
                             "complete -F _lintrove_crawl lintrove-crawl\n").arg(names.join(u' '));
    return script;
}
