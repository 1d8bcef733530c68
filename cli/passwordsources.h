#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The tag's password from the command line, a file or the environment. A
// password on the command line is in every user's process list (ps); a
// file's contents and the environment are not.
namespace tavo::cli {

namespace password {
inline const char EnvironmentVariable[] = "TAVO_PASSWORD";
// A password file holds one line; a file far beyond that is no password file.
inline constexpr qsizetype MaxFileBytes = 4096;
} // namespace password

// Where a job's password may come from, first the one that wins.
struct PasswordSources {
    std::optional<QString> option; // --password
    std::optional<QString> file;   // --password-file
    bool environment = false;      // TAVO_PASSWORD: read for a command that sends a password
};

// The password chosen, in upper case (empty: none given, the tag is taken to
// have none), or why the one given is none: a usage error, and then nothing
// may be sent. A file others can read is told on standard error.
struct ChosenPassword {
    QString password;
    QString error;
};
ChosenPassword choosePassword(const PasswordSources &sources);

// The password a password file's text holds: two hex digits on its first
// line, which may end CR LF and have blanks after the digits. Nothing, and
// why, when it holds none; why never repeats the text, which may be a
// password mistyped.
std::optional<QString> passwordFromText(const QByteArray &text, QString *why = nullptr);

} // namespace tavo::cli
