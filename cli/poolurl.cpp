#include "cli/poolurl.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace tavo::cli {

namespace {
std::optional<PoolAddress> refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

// A name PostgreSQL is given as it stands: no control characters, nothing
// empty where a name must be.
bool isPlainName(const QString &name)
{
    // An empty name passes, as an empty user must; parsePoolUrl tests the database and the host
    // for emptiness itself.
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isHostName(const QString &host)
{
    // The colon is there for IPv6 addresses, which QUrl::host() returns without their brackets.
    return !host.isEmpty() && std::all_of(host.begin(), host.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(':') ||
               c == QLatin1Char('_');
    });
}

std::optional<int> portOf(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}
} // namespace

std::optional<PoolAddress> parsePoolUrl(const QString &url, QString *why)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("postgresql") && u.scheme() != QLatin1String("postgres")))
        return refuse(why, QStringLiteral("not a postgresql:// URL"));
    // An empty password, as in ann:@db, leaves password() empty, so a colon before the last @ is
    // looked for too. Without an @ the searched part is empty, and the colon of db:5433 is not
    // taken for a password's.
    const QString authority = u.authority(QUrl::FullyEncoded);
    if (!u.password().isEmpty() || authority.left(qMax(0, authority.lastIndexOf(QLatin1Char('@')))).contains(':'))
        return refuse(why, QStringLiteral("a password in the URL shows in the process list: put it in "
                                          "PostgreSQL's password file instead (~/.pgpass, or PGPASSFILE)"));
    if (u.hasFragment())
        return refuse(why, QStringLiteral("a URL with a #fragment"));
    PoolAddress address;
    address.user = u.userName();
    address.host = u.host();
    // QUrl gives -1 when the URL names no port; the default of PoolAddress then stands.
    if (u.port() != -1) {
        if (u.port() < 1)
            return refuse(why, QStringLiteral("port %1 is out of range (1 to 65535)").arg(u.port()));
        address.port = u.port();
    }
    // Drops the leading slash: /line becomes line. A slash left after that is refused below.
    address.database = u.path().mid(1);
    const QUrlQuery query(u);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // A host folder counts only while no host is known, so a second one, or one beside a host
        // in the URL, falls through to the refusal. A port in the query replaces the one in the
        // authority.
        if (key == QLatin1String("host") && address.host.isEmpty() && value.startsWith(QLatin1Char('/'))) {
            address.host = value;
        } else if (key == QLatin1String("port") && portOf(value)) {
            address.port = *portOf(value);
        } else if (key == QLatin1String("password")) {
            return refuse(why, QStringLiteral("a password in the URL shows in the process list: put it in "
                                              "PostgreSQL's password file instead (~/.pgpass, or PGPASSFILE)"));
        } else {
            return refuse(why,
                          QStringLiteral("the URL's '%1' is not a host folder (an absolute path) or a port").arg(key));
        }
    }
    if (address.host.isEmpty())
        return refuse(why, QStringLiteral("no host: postgresql://HOST/DATABASE, or ?host=/run/postgresql for "
                                          "this machine's socket"));
    if (!address.host.startsWith(QLatin1Char('/')) && !isHostName(address.host))
        return refuse(why, QStringLiteral("'%1' is no host name").arg(address.host));
    if (address.database.isEmpty() || address.database.contains(QLatin1Char('/')) || !isPlainName(address.database))
        return refuse(why, QStringLiteral("no database: postgresql://HOST/DATABASE"));
    // The host is tested here for the sake of socket folders, which skip isHostName.
    if (!isPlainName(address.user) || !isPlainName(address.host))
        return refuse(why, QStringLiteral("a name in the URL holds control characters"));
    return address;
}

} // namespace tavo::cli
