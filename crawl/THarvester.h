#pragma once
// Title and link harvesting: the page's last title goes into its row, and every link that looks
// like a page on the start URL's host becomes a new row with the child priority.
#include "crawl/TIdURI.h"
#include "crawl/TRegex.h"

#include <QString>

class TPageLineList;
class TUrlTable;

class THarvester {
public:
    // base: the start URL's parts (host, port and protocol confine the crawl).
    explicit THarvester(const TIdURI& base);

    void Harvest(const TPageLineList& lines, qsizetype ProcCnt, int childPriority, TUrlTable& table);
    // The same on a page text (lines joined, each followed by CR LF).
    void HarvestText(const QString& pageText, qsizetype ProcCnt, int childPriority, TUrlTable& table);

    // The five page extensions let a last path segment through; so does one without ".".
    static bool IsPageDocument(const QString& document);

private:
    bool SameSite(const TIdURI& link) const;

    TIdURI fBase;
    QString fBaseHost; // ASCII lower-cased
    QString fBasePort; // empty when it is the protocol's default
    TRegex fComment;
    TRegex fTitle;
    TRegex fLink;
};
