#include "crawl/TThreadSearchURL.h"

#include "crawl/ConvertGMT.h"
#include "crawl/Exception.h"
#include "crawl/LinkResolution.h"
#include "crawl/THarvester.h"
#include "crawl/TPageDecoder.h"
#include "crawl/TPageLineList.h"

#include <algorithm>

std::shared_ptr<TThreadSearchURL> TThreadSearchURL::Create(const QString& url,
                                                           TOnReadEvent OnReadEvent,
                                                           const QString& pHost, int pPort,
                                                           const QString& pScheme,
                                                           TOnEndEvent OnEndEvent,
                                                           const THttpSettings& settings)
{
    std::shared_ptr<TThreadSearchURL> worker(
        new TThreadSearchURL(url, std::move(OnReadEvent), std::move(OnEndEvent), settings));
    worker->Probe(pHost, pPort, pScheme);
    worker->Start(); // last: from here on the loop may already be running
    return worker;
}

TThreadSearchURL::TThreadSearchURL(const QString& url, TOnReadEvent OnReadEvent,
                                   TOnEndEvent OnEndEvent, const THttpSettings& settings)
    : fBaseURL(url),
      fBaseIdURI(url),
      fNetHTTPClient(std::make_unique<THttpClient>(settings)),
      fOnReadEvent(std::move(OnReadEvent)),
      fOnEndEvent(std::move(OnEndEvent))
{
}

TThreadSearchURL::~TThreadSearchURL() = default;

void TThreadSearchURL::Probe(const QString& pHost, int pPort, const QString& pScheme)
{
    if (!pHost.isEmpty())
        fNetHTTPClient->SetProxy(pScheme.isEmpty() ? QStringLiteral("http") : pScheme, pHost, pPort);
    try {
        fIsUrlOk = true;
        fNetHTTPClient->Head(fBaseURL); // any answer, 404 and 500 included, will do
        fTable.Append(fBaseURL, QStringLiteral("10"));
    } catch (...) {
        fIsUrlOk = false;
    }
}

void TThreadSearchURL::DetachHandlers()
{
    fOnReadEvent = nullptr;
    fOnEndEvent = nullptr;
    Terminate();
}

QString TThreadSearchURL::MergePath(const QString& Base, const QString& Rel)
{
    return ::MergePath(Base, Rel);
}

QString TThreadSearchURL::ResolveURL(const QString& PageURL, const QString& Link)
{
    return ::ResolveURL(PageURL, Link);
}

QString TThreadSearchURL::ConvertGMT(const QString& value) const
{
    return ::ConvertGMT(value, fMon);
}

void TThreadSearchURL::OnCancel()
{
    fNetHTTPClient->Abort();
}

void TThreadSearchURL::Execute()
{
    if (!fIsUrlOk)
        return;
    try {
        TPageLineList lines;
        TPageDecoder decoder;
        THarvester harvester(fBaseIdURI);
        for (int ProcCnt = 0; !Terminated() && ProcCnt < fTable.Count(); ++ProcCnt) {
            fStrm.clear();
            bool ConnectErr = false;
            THttpResponse response;
            try {
                response = fNetHTTPClient->Get(fTable.URL(ProcCnt), fStrm);
                if (response.StatusCode > 399)
                    ConnectErr = true;
            } catch (...) {
                ConnectErr = true;
            }
            if (!ConnectErr) {
                const int childPriority = std::max(1, fTable.Priority(ProcCnt).toInt() - 1);
                QString gmt;
                try {
                    gmt = ConvertGMT(response.LastModified);
                } catch (const EConvertError&) {
                    // A server's impossible date costs that row its date, not the whole crawl.
                }
                fTable.SetGMT(ProcCnt, gmt);
                decoder.Decode(fStrm, lines);
                harvester.Harvest(lines, ProcCnt, childPriority, fTable);
            }
            Synchronize([&] { ReportRow(ProcCnt, ConnectErr); });
        }
    } catch (const EThreadCancelled&) {
        return; // the program is ending: nobody is left to tell
    } catch (...) {
        RaiseEnded();
    }
    Terminate();
}

void TThreadSearchURL::ReportRow(int ProcCnt, bool ConnectErr)
{
    if (!fOnReadEvent)
        return;
    const int m = int(fTable.Count());
    const TOnReadEvent handler = fOnReadEvent; // the handler may withdraw itself
    handler(this, ConnectErr, ProcCnt + 1, m, fTable.URL(ProcCnt),
            TUrlTable::DisplayPriority(fTable.Priority(ProcCnt)), fTable.GMT(ProcCnt),
            fTable.Title(ProcCnt));
}

void TThreadSearchURL::RaiseEnded()
{
    std::shared_ptr<TThread> self = shared_from_this();
    Queue([self] {
        auto* worker = static_cast<TThreadSearchURL*>(self.get());
        if (worker->fOnEndEvent) {
            const TOnEndEvent handler = worker->fOnEndEvent;
            handler(worker);
        }
    });
}
