#include "app/TCrawlSettings.h"

#include "crawl/TLastmodZone.h"
#include "text/AsciiCase.h"
#include "text/TRegex.h"
#include "text/Trimming.h"
#include "url/TIdURI.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TKind = TSettingProblem::TKind;

TSettingProblem Problem(TSettingId id, TKind kind, const QString& text)
{
    TSettingProblem p;
    p.Id = id;
    p.Kind = kind;
    p.Text = text;
    return p;
}

// Whether path is a file that can be read; errno when not.
int ReadError(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    struct stat st {};
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            error = EISDIR;
        ::close(fd);
    }
    return error;
}

bool IsHttpUrlWithHost(const TIdURI& uri)
{
    return (EqualsAsciiCaseless(uri.Protocol, QLatin1String("http"))
            || EqualsAsciiCaseless(uri.Protocol, QLatin1String("https")))
        && !uri.Host.isEmpty();
}

// A base URL as the index's every <loc> starts with it, or the problem.
TSettingProblem BaseUrl(TSettingId id, const QString& given, QString& base)
{
    base = Trimmed(given);
    const TIdURI split(base);
    if (!IsHttpUrlWithHost(split))
        return Problem(id, TKind::UrlNotHttp, base);
    // A base that is no URL makes an index no reader can follow.
    if (std::any_of(base.cbegin(), base.cend(),
                    [](QChar c) { return c.isSpace() || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }))
        return Problem(id, TKind::UrlSpaces, base);
    bool portOk = true;
    const int port = split.Port.toInt(&portOk);
    if (!split.Port.isEmpty()
        && (!portOk || port < 1 || port > 65535
            || !std::all_of(split.Port.cbegin(), split.Port.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })))
        return Problem(id, TKind::UrlPort, base);
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid())
        return Problem(id, url.host().isEmpty() ? TKind::UrlHost : TKind::UrlInvalid, base);
    if (!base.endsWith(u'/'))
        base += u'/'; // the parts' names follow it
    return TSettingProblem();
}

// A header's name as HTTP allows it: one or more token characters.
bool IsToken(const QString& name)
{
    static const QLatin1String kMarks("!#$%&'*+-.^_`|~");
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || (u < 0x80 && kMarks.contains(QLatin1Char(char(u))));
    });
}

// "Name: value" as sent (blanks around the name and the value taken off), or the problem. The
// value is never put into a problem: it may be a secret.
TSettingProblem Header(TSettingId id, const QString& given, QString& header)
{
    const qsizetype colon = given.indexOf(u':');
    if (colon < 0)
        return Problem(id, TKind::HeaderNoColon, QString());
    const QString name = Trimmed(given.left(colon));
    if (given.contains(u'\r') || given.contains(u'\n'))
        return Problem(id, TKind::HeaderLineBreak, name);
    if (!IsToken(name))
        return Problem(id, TKind::HeaderName, name);
    header = name + QStringLiteral(": ") + Trimmed(given.mid(colon + 1));
    return TSettingProblem();
}

} // namespace

TCrawlSettings::TCrawlSettings() : fGiven(TSettingsTable::All().size()) {}

QVariant TCrawlSettings::Value(TSettingId id) const
{
    const QVariant& given = fGiven.at(qsizetype(id));
    return given.isValid() ? given : TSettingsTable::Setting(id).Default;
}

void TCrawlSettings::Reset(TSettingId id)
{
    fGiven[qsizetype(id)] = QVariant();
}

TSettingProblem TCrawlSettings::Set(TSettingId id, const QVariant& value)
{
    const TSetting& s = TSettingsTable::Setting(id);
    QVariant typed;
    switch (s.Type) {
    case TSettingType::Flag:
        typed = value.toBool();
        break;
    case TSettingType::Integer: {
        bool ok = false;
        qint64 n = 0;
        if (value.typeId() == QMetaType::QString)
            n = Trimmed(value.toString()).toLongLong(&ok);
        else
            n = value.toLongLong(&ok);
        if (!ok || n < s.Min || n > s.Max)
            return Problem(id, TKind::Number, value.toString());
        typed = n;
        break;
    }
    case TSettingType::Text:
        if (IsBlank(value.toString()))
            return Problem(id, TKind::Blank, value.toString());
        typed = value.toString();
        break;
    case TSettingType::PatternList: {
        const QStringList patterns = value.toStringList();
        for (const QString& pattern : patterns) {
            try {
                TRegex check(pattern, TRegex::Plain);
            } catch (const ERegexError& e) {
                TSettingProblem p = Problem(id, TKind::Pattern, pattern);
                p.Offset = e.Offset();
                p.Reason = e.Reason();
                return p;
            }
        }
        typed = patterns;
        break;
    }
    case TSettingType::HeaderList: {
        QStringList headers;
        for (const QString& item : value.toStringList()) {
            QString header;
            if (const TSettingProblem p = Header(id, item, header); p.IsProblem())
                return p;
            headers << header;
        }
        typed = headers;
        break;
    }
    case TSettingType::Url: {
        if (id != TSettingId::BaseUrl) { // the proxy: each front end checks its own
            typed = value.toString();
            break;
        }
        QString base;
        if (const TSettingProblem p = BaseUrl(id, value.toString(), base); p.IsProblem())
            return p;
        typed = base;
        break;
    }
    case TSettingType::Zone: {
        const QString zone = Trimmed(value.toString());
        TLastmodZone parsed;
        if (!TLastmodZone::Parse(zone, parsed))
            return Problem(id, TKind::Zone, value.toString());
        typed = zone;
        break;
    }
    case TSettingType::File: {
        const QString path = value.toString();
        if (path.isEmpty())
            return Problem(id, TKind::Blank, path);
        // Found now, not at the first https request (where curl would only say it cannot use it).
        if (id == TSettingId::CaFile) {
            if (const int error = ReadError(path)) {
                TSettingProblem p = Problem(id, TKind::Unreadable, path);
                p.Error = error;
                p.Reason = QString::fromLocal8Bit(std::strerror(error));
                return p;
            }
        }
        typed = path;
        break;
    }
    }
    fGiven[qsizetype(id)] = typed;
    return TSettingProblem();
}

TSettingProblem TCrawlSettings::Check(TSettingId id) const
{
    if (!IsGiven(id))
        return TSettingProblem();
    TCrawlSettings copy = *this;
    return copy.Set(id, Value(id));
}

TCrawlParams TCrawlSettings::ToParams(const QString& url, const TProxySetting& proxy, const THttpSettings& base) const
{
    using I = TSettingId;
    TCrawlParams params;
    params.URL = url;
    params.Proxy = proxy;
    params.Http = base;
    THttpSettings& http = params.Http;
    if (IsGiven(I::MaxPages))
        params.Scope.MaxPages = Value(I::MaxPages).toLongLong();
    if (IsGiven(I::MaxDepth))
        params.Scope.MaxDepth = int(Value(I::MaxDepth).toLongLong());
    params.Scope.Include = Value(I::Include).toStringList();
    params.Scope.Exclude = Value(I::Exclude).toStringList();
    params.Scope.NoList = Value(I::NoList).toStringList();
    params.FromSitemaps = Value(I::FromSitemaps).toBool();
    if (IsGiven(I::UserAgent))
        http.UserAgent = Value(I::UserAgent).toString();
    for (const QString& header : Value(I::Header).toStringList())
        http.Headers << header.toUtf8();
    http.DelayMs = IsGiven(I::Delay) ? Value(I::Delay).toLongLong() : -1;
    if (IsGiven(I::Retries))
        http.Retries = int(Value(I::Retries).toLongLong());
    if (IsGiven(I::Timeout)) {
        const qint64 n = Value(I::Timeout).toLongLong();
        http.ConnectTimeoutMs = long(n * 1000);
        http.StallTimeoutSec = long(n);
        http.RequestLimitMs = n * THttpSettings::kRequestLimitFactor * 1000; // as by default
    }
    if (IsGiven(I::Connections))
        http.Connections = int(Value(I::Connections).toLongLong());
    if (IsGiven(I::NoCompression))
        http.Compression = !Value(I::NoCompression).toBool();
    if (IsGiven(I::CaFile))
        http.CaFile = Value(I::CaFile).toString();
    params.Indexable = Value(I::Indexable).toBool();
    TLastmodZone::Parse(Value(I::LastmodZone).toString(), params.Zone); // taken only when it parses
    params.Alternates = Value(I::Hreflang).toBool();
    params.Images = Value(I::Images).toBool();
    return params;
}

void TCrawlSettings::ApplyTo(TSitemapWriteOptions& options) const
{
    using I = TSettingId;
    if (IsGiven(I::NoPriority))
        options.Priority = !Value(I::NoPriority).toBool();
    if (IsGiven(I::NoLastmod))
        options.LastMod = !Value(I::NoLastmod).toBool();
    if (IsGiven(I::Split))
        options.Split = Value(I::Split).toBool();
    if (IsGiven(I::Gzip))
        options.Gzip = Value(I::Gzip).toBool();
    if (IsGiven(I::SplitUrls))
        options.Limits.MaxUrls = Value(I::SplitUrls).toLongLong();
    if (IsGiven(I::SplitBytes))
        options.Limits.MaxBytes = Value(I::SplitBytes).toLongLong();
    if (IsGiven(I::BaseUrl))
        options.BaseUrl = Value(I::BaseUrl).toString();
    if (IsGiven(I::Stylesheet))
        options.Stylesheet = Trimmed(Value(I::Stylesheet).toString());
    if (IsGiven(I::Hreflang))
        options.Alternates = Value(I::Hreflang).toBool();
    if (IsGiven(I::Images))
        options.Images = Value(I::Images).toBool();
}
