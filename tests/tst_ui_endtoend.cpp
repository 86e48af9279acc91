// A user's whole path through the real window, with the real message boxes and save dialog
// answered the way a user would: type the start URL, start, acknowledge the end of the crawl,
// save under a typed name, acknowledge the save.
//
// With LINTROVE_SCREENSHOT set to a file name, the window as it stands after the crawl is
// written there as a PNG (run under xvfb-run with QT_QPA_PLATFORM=xcb for the picture in the
// README).
#include "support/TestServer.h"
#include "support_ui/IsolatedSettings.h"
#include "support_ui/OnNextModal.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QtTest>
#include <QtWidgets>

namespace {

void Page(TestServer& server, const std::string& path, const std::string& title,
          const std::string& links, const std::string& lastModified = {})
{
    TestRoute route;
    route.body = "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + links
                 + "</body></html>";
    if (!lastModified.empty())
        route.headers.push_back({"Last-Modified", lastModified});
    server.Route(path, route);
}

} // namespace

class TstUiEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void crawlAndSaveWithRealDialogs();
};

void TstUiEndToEnd::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
    IsolateSettings();
}

void TstUiEndToEnd::crawlAndSaveWithRealDialogs()
{
    TestServer site;
    const std::string nav = "<a href=\"/\">ホーム</a> <a href=\"/about.html\">会社概要</a> "
                            "<a href=\"/products/\">製品</a> <a href=\"/news/\">お知らせ</a> "
                            "<a href=\"/contact.html\">お問い合わせ</a>";
    Page(site, "/", "ホーム | サンプル商店", nav + "<a href=\"/old-campaign.html\">旧キャンペーン</a>",
         "Mon, 01 Apr 2024 01:00:00 GMT");
    Page(site, "/about.html", "会社概要 | サンプル商店", nav, "Fri, 15 Mar 2024 06:30:00 GMT");
    Page(site, "/products/", "製品一覧 | サンプル商店",
         nav + "<a href=\"tea.html\">緑茶</a><a href=\"cups.html?color=blue&size=m\">湯のみ</a>",
         "Tue, 02 Apr 2024 09:15:00 GMT");
    Page(site, "/products/tea.html", "緑茶 | サンプル商店", nav, "Wed, 03 Apr 2024 00:00:00 GMT");
    Page(site, "/products/cups.html", "湯のみ | サンプル商店", nav);
    Page(site, "/news/", "お知らせ | サンプル商店", nav + "<a href=\"2024-04.html\">4月のお知らせ</a>",
         "Thu, 04 Apr 2024 03:00:00 GMT");
    Page(site, "/news/2024-04.html", "4月のお知らせ | サンプル商店", nav, "Thu, 04 Apr 2024 03:00:00 GMT");
    Page(site, "/contact.html", "お問い合わせ | サンプル商店", nav);

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);

    // The start URL box has the focus with its text selected: typing replaces it.
    QTest::keyClicks(form.focusWidget(), site.Url().toLatin1());
    QCOMPARE(form.Edit1->text(), site.Url());

    // Each answer records what it saw and closes what opened; the checks come once it is closed.
    QString completion;
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        completion = box ? box->windowTitle() + u": "_qs + box->text() : u"not a box"_qs;
        modal->close();
    });
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(completion, u"情報: 探索が終了しました\nsitemap.xmlの出力が可能です"_qs, 20000);
    QCOMPARE(form.JvStringGrid1->RowCount(), 10);
    QCOMPARE(form.L_Progress->text(), u"9／9"_qs);

    const QString shot = qEnvironmentVariable("LINTROVE_SCREENSHOT");
    if (!shot.isEmpty()) {
        form.JvStringGrid1->scrollToTop();
        QCoreApplication::processEvents();
        QVERIFY(form.grab().save(shot, "PNG"));
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    form.SaveDialog1->setDirectory(dir.path());
    QString saved;
    QString dialogTitle;
    QString proposedName;
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* name = dialog ? dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs) : nullptr;
        if (!name) {
            modal->close();
            return;
        }
        dialogTitle = dialog->windowTitle();
        proposedName = name->text();
        name->setText(u"shop-sitemap"_qs);
        OnNextModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            saved = message ? message->text() : u"not a box"_qs;
            box->close();
        }, dialog);
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(form.Button2->isEnabled());
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QTRY_COMPARE(saved, u"保存が完了しました"_qs);
    QCOMPARE(dialogTitle, u"sitemap.xmlファイルの保存"_qs);
    QCOMPARE(proposedName, u"sitemap.xml"_qs);

    QFile file(dir.filePath(u"shop-sitemap.xml"_qs));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.count("<url>"), 8); // the dead link is left out
    QVERIFY(bytes.contains(("<loc>" + site.Url(u"/products/cups.html?color=blue&amp;size=m"_qs) + "</loc>").toUtf8()));
    QVERIFY(bytes.endsWith("</urlset>\r\n"));
}

QTEST_MAIN(TstUiEndToEnd)
#include "tst_ui_endtoend.moc"
