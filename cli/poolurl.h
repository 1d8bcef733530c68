#pragma once

#include <QString>

#include <optional>

namespace tavo::cli {

// Where a pool of values lives: a PostgreSQL database.
struct PoolAddress {
    QString host; // a host name or address, or the folder of a Unix socket
    int port = 5432;
    QString database;
    QString user; // empty: the one PostgreSQL takes by default
    friend bool operator==(const PoolAddress &, const PoolAddress &) = default;
};

// postgresql://[user@]host[:port]/database, or postgresql:///database?host=/run/postgresql
// for a local socket (?port=N too). A password in the URL is refused: the
// URL shows in every user's process list, where PostgreSQL's own password
// file (PGPASSFILE, ~/.pgpass) does not. So is anything else the URL might
// carry (other parameters, a fragment), so that a URL never asks for more
// than a database.
std::optional<PoolAddress> parsePoolUrl(const QString &url, QString *why);

} // namespace tavo::cli
