#pragma once
// Our URI splitter: cuts a URI text into named parts and composes one again.
// Its rules are deliberately not those of RFC 3986 (the path is cut into a directory part and a
// last segment, a text without "://" never has a host, the query is cut before the fragment).
#include <QString>
#include <QFlags>

enum class TIdIPVersion { Id_IPv4, Id_IPv6 };

enum TIdURIOptionalField { ofAuthInfo = 0x1, ofBookmark = 0x2 };
Q_DECLARE_FLAGS(TIdURIOptionalFields, TIdURIOptionalField)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIdURIOptionalFields)

class TIdURI {
public:
    TIdURI() = default;
    // Splitting never fails; an empty text leaves every part empty.
    explicit TIdURI(const QString& AURI);

    // Every part is writable; the harvester overwrites Protocol and composes again.
    QString Protocol;
    QString Username;
    QString Password;
    QString Host;
    QString Port;
    QString Path;
    QString Document;
    QString Params;
    QString Bookmark;
    TIdIPVersion IPVersion = TIdIPVersion::Id_IPv4;

    // Throws EIdURIException "プロトコル フィールドが空です" / "ホスト フィールドが空です".
    QString GetFullURI(TIdURIOptionalFields AOptionalFields = {}) const;
    QString URI() const { return GetFullURI({}); }
    QString GetPathAndParams() const;

    // Host (bracketed when IPv6) and ":" + Port unless Port is the protocol's default, exactly as
    // GetFullURI writes them. Never fails, also when Host is empty.
    QString HostAndPort() const;

    // The default port of a protocol by the table (ASCII letter case ignored), or empty text.
    static QString DefaultPort(const QString& protocol);
    // Backslashes before the query become slashes (scanning starts after "scheme:" or "scheme://").
    static QString NormalizePath(const QString& text);
};
