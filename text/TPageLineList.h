#pragma once
// The current page's text, one entry per line.
//
// Loading a text splits it at CR LF, at a lone CR and at a lone LF (LF CR is two breaks with an
// empty line between them); a break at the very end adds no empty last line, and an empty text
// gives an empty list. NUL is an ordinary character. Reading the list as one text puts CR LF
// after every line, the last one included.
#include <QList>
#include <QString>
#include <QStringList>

class TPageLineList {
public:
    // Replaces the contents with the lines of Text.
    void SetText(const QString& Text);
    // The same, taking Text's buffer: the lines are joined in it where it has room.
    void SetText(QString&& Text);
    // Hands the joined text over and leaves the list empty, so that its buffer can serve again.
    QString TakeText();
    // Text in the joined form, in place: each line break (CR LF, lone CR, lone LF) becomes CR LF,
    // and a last line without one gets one. Text keeps its buffer when that is large enough and
    // not shared; nothing is copied when Text is in that form already.
    static void Join(QString& Text);
    // The lines, each followed by CR LF; empty for an empty list.
    QString Text() const { return fText; }

    void Clear();
    qsizetype Count() const { return Starts().size(); }
    bool IsEmpty() const { return fText.isEmpty(); }
    // Line i, without its break.
    QString Line(qsizetype i) const;
    QStringList Lines() const;

private:
    const QList<qsizetype>& Starts() const;

    // The list is kept in its joined form, which is what the page's readers ask for; the start of
    // every line in it is found when single lines are asked for, so loading a page costs no
    // allocation per line.
    QString fText;
    mutable QList<qsizetype> fStarts;
};
