#include "cli/passwordsources.h"

#include "cli/clitexts.h"
#include "cli/output.h"
#include "core/regularfile.h"
#include "link/hextext.h"

#include <QFile>

#include <sys/stat.h>

namespace tavo::cli {

namespace {
bool isPassword(const QString &text) { return text.size() == 2 && link::isHexText(text); }

std::optional<QString> refused(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

// Opened without waiting: a FIFO nobody feeds, or a terminal, is refused
// rather than read.
ChosenPassword fromFile(const QString &path)
{
    QFile file;
    QString why;
    if (!core::openRegularFile(file, path, QIODevice::ReadOnly, &why))
        return {.error = texts::PasswordFileUnread.arg(path, why)};
    struct stat st {};
    if (::fstat(file.handle(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0)
        err(texts::PasswordFileShared.arg(path));
    // One byte more than a password file may hold tells one that is larger,
    // even while it grows.
    const QByteArray text = file.read(password::MaxFileBytes + 1);
    if (text.size() > password::MaxFileBytes)
        return {.error = texts::PasswordFileUnread.arg(path, texts::PasswordFileTooLarge)};
    const std::optional<QString> found = passwordFromText(text, &why);
    if (!found)
        return {.error = texts::PasswordFileUnread.arg(path, why)};
    return {.password = *found};
}
} // namespace

std::optional<QString> passwordFromText(const QByteArray &text, QString *why)
{
    if (text.isEmpty())
        return refused(why, texts::PasswordFileEmpty);
    const qsizetype end = text.indexOf('\n');
    QByteArray line = end < 0 ? text : text.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    while (line.endsWith(' ') || line.endsWith('\t'))
        line.chop(1);
    const QString password = QString::fromLatin1(line).toUpper();
    if (!isPassword(password))
        return refused(why, texts::PasswordFileNotHex);
    return password;
}

ChosenPassword choosePassword(const PasswordSources &sources)
{
    if (sources.option) {
        // An unset shell variable must not stand for "no password".
        const QString password = sources.option->toUpper();
        if (!isPassword(password))
            return {.error = texts::PasswordNotHex.arg(*sources.option)};
        return {.password = password};
    }
    if (sources.file)
        return fromFile(*sources.file);
    if (!sources.environment || !qEnvironmentVariableIsSet(password::EnvironmentVariable))
        return {};
    // Set but empty is refused as an empty --password is.
    const QString password = qEnvironmentVariable(password::EnvironmentVariable).toUpper();
    if (!isPassword(password))
        return {.error = texts::PasswordEnvironmentNotHex};
    return {.password = password};
}

} // namespace tavo::cli
