#include "app/TFailureWording.h"

#include "net/TFailure.h"
#include "net/THttpSettings.h"

// The crawls run with the default limits, and the two texts below name them in words (English
// says "five", Japanese "5"): a new default has to be reworded here and in the translations.
static_assert(THttpSettings::kDefaultMaxRedirects == 5, "the redirect failure text says five");
static_assert(THttpSettings::kDefaultMaxBodyBytes == 64LL * 1024 * 1024, "the size failure text says 64 MiB");

QString TFailureWording::Text(const TFailure& failure)
{
    QString text;
    switch (failure.Kind) {
    case TFailureKind::None: return QString();
    case TFailureKind::Refused: text = tr("the connection was refused"); break;
    case TFailureKind::Timeout: text = tr("no answer in time"); break;
    case TFailureKind::Tls: text = tr("the TLS certificate or handshake was refused"); break;
    case TFailureKind::Certificate: text = tr("the server's TLS certificate could not be verified"); break;
    case TFailureKind::UnsupportedScheme: text = tr("only http and https URLs can be crawled"); break;
    case TFailureKind::Proxy: text = tr("the proxy failed"); break;
    case TFailureKind::Dns: text = tr("the host name is not known"); break;
    case TFailureKind::TooManyRedirects: text = tr("more than five redirects"); break;
    case TFailureKind::TooLarge: text = tr("the answer is larger than 64 MiB"); break;
    case TFailureKind::Aborted: text = tr("abandoned"); break;
    case TFailureKind::Other: text = tr("the transfer failed"); break;
    }
    if (!failure.Detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(failure.Detail);
    return text;
}
