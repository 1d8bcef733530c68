#pragma once

#include <QFile>
#include <QString>

namespace tavo::core {

namespace regularfile {
// Why a path that names a FIFO, a device or a socket is refused.
inline const QString NotRegular = QStringLiteral("Not a regular file");
} // namespace regularfile

// Opens path into file only when it names a regular file (or, for writing,
// nothing yet, which is then created). Anything else is refused without
// waiting: opening a FIFO that nobody feeds, or a terminal, could block the
// window's thread for good. On failure the system's reason is in why. The
// file is opened on an adopted handle, so its fileName() is empty.
bool openRegularFile(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *why = nullptr);

// Writes every byte to the descriptor, as many writes as it takes; false
// (errno tells why) when one fails.
bool writeAll(int fd, const QByteArray &bytes);

} // namespace tavo::core
