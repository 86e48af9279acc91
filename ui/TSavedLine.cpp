/*
 * A label on the panel below the save options that states what the last save wrote. Show() and
 * Clear() set the full text and the tooltip. Then Arrange() sizes the label to the panel's width
 * and elides the text in the middle. The event filter on the panel repeats Arrange() on each
 * resize, so the line tracks the window's width.
 */
#include "ui/TSavedLine.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>

namespace {

// Below the check boxes (which start at x = 368 and end at y = 56) and the settings button (which
// ends at y = 57), to the band's right edge.
constexpr int kLeft = 368;
constexpr int kTop = 58;
constexpr int kHeight = 17;
constexpr int kRightMargin = 8;
constexpr int kPixelSize = 12;

} // namespace

TSavedLine::TSavedLine(QWidget* panel) : QLabel(panel)
{
    setObjectName(QStringLiteral("L_Saved"));
    setTextFormat(Qt::PlainText);
    QFont small = panel->font();
    small.setPixelSize(kPixelSize);
    setFont(small);
    panel->installEventFilter(this); // follows the band's width
    Arrange();
}

QString TSavedLine::Describe(const TSitemapWriteResult& result, bool partial)
{
    if (result.Files.isEmpty())
        return QString();
    const QFileInfo first(result.Files.first());
    const QString folder = QDir::toNativeSeparators(first.absolutePath());
    const QString urls = QString::number(result.Measure.Urls);
    QString text;
    // With more than one file, the first is named and the rest are counted, so three files read as
    // the first's name and 2 more.
    if (result.Files.size() == 1)
        text = tr("%1件のURLを %2 に保存しました（%3）").arg(urls, first.fileName(), folder);
    else
        text = tr("%1件のURLを %2 と分割した%3個のファイルに保存しました（%4）")
                   .arg(urls, first.fileName(), QString::number(result.Files.size() - 1), folder);
    if (partial) // first, where shortening the line leaves it
        text = tr("一部のみ（探索を途中で終了）：%1").arg(text);
    return text;
}

void TSavedLine::Show(const TSitemapWriteResult& result, bool partial)
{
    fFullText = Describe(result, partial);
    setToolTip(fFullText);
    Arrange();
}

void TSavedLine::Clear()
{
    fFullText.clear();
    setToolTip(QString());
    Arrange();
}

bool TSavedLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        Arrange();
    return QLabel::eventFilter(watched, event);
}

void TSavedLine::Arrange()
{
    // A panel 600 pixels wide gives 600 − 368 − 8 = 224. One narrower than 376 would go negative,
    // hence the clamp at zero.
    const int width = std::max(0, parentWidget()->width() - kLeft - kRightMargin);
    setGeometry(kLeft, kTop, width, kHeight);
    setText(fontMetrics().elidedText(fFullText, Qt::ElideMiddle, width));
}
