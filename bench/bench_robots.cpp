// robots.txt files of tens of thousands of wildcard rules: how long deciding one path takes.
// Prints, per file, the time to parse it and the time per path over a mix of paths that match a
// rule early, late or not at all.
//
//   bench_robots
#include "crawl/TRobotsTxt.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdio>

namespace {

constexpr int kRules = 26000;
constexpr int kPaths = 2000;

struct TFile {
    const char* Name;
    QByteArray Body;
};

// Rules in the forms real sites list in bulk: session and sort parameters, per-item folders,
// file types, a few anchored ones.
QList<TFile> Files()
{
    QByteArray mixed = "User-agent: *\n";
    for (int i = 0; i < kRules; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 4) {
        case 0: mixed += "Disallow: /*?sessionid=" + n + "*\n"; break;
        case 1: mixed += "Disallow: /*/item-" + n + "/*.html$\n"; break;
        case 2: mixed += "Allow: /catalog/*/p" + n + "*\n"; break;
        default: mixed += "Disallow: /*sort=" + n + "*&page=*\n"; break;
        }
    }
    // Every rule shares its literals with all the others: nothing to tell them apart by.
    QByteArray alike = "User-agent: *\n";
    for (int i = 0; i < kRules; ++i)
        alike += "Disallow: /*a*" + QByteArray(i % 7 + 1, 'b') + "*c$\n";
    return {{"mixed wildcard rules", mixed}, {"rules with the same literals", alike}};
}

QList<QString> Paths()
{
    QList<QString> paths;
    for (int i = 0; i < kPaths; ++i) {
        const QString n = QString::number(i * 13);
        switch (i % 4) {
        case 0: paths << QStringLiteral("/dir/sub/page-%1.html?q=1").arg(n); break;
        case 1: paths << QStringLiteral("/shop/item-%1/detail.html").arg(n); break;
        case 2: paths << QStringLiteral("/catalog/books/p%1?sort=%1&page=2").arg(n); break;
        default: paths << QStringLiteral("/a/%1/").arg(n).repeated(20) + QStringLiteral("index.php?sessionid=%1").arg(n); break;
        }
    }
    return paths;
}

} // namespace

int main()
{
    const QList<QString> paths = Paths();
    for (const TFile& file : Files()) {
        QElapsedTimer timer;
        timer.start();
        const TRobotsTxt robots = TRobotsTxt::Parse(file.Body, QStringLiteral("Lintrove"));
        const double parseMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
        int allowed = 0;
        for (const QString& path : paths)
            allowed += robots.IsAllowed(path);
        const double perPathUs = timer.nsecsElapsed() / 1e3 / paths.size();
        std::printf("%-30s %6d rules  parse %8.1f ms  %10.1f us per path  (%d of %lld allowed)\n", file.Name,
                    kRules, parseMs, perPathUs, allowed, static_cast<long long>(paths.size()));
    }
    return 0;
}
