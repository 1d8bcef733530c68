// A password file's text, any bytes: --password-file reads whatever file it
// is given. Either the text is refused with one of the fixed reasons (never
// a piece of it), or its password is two upper-case hex digits that begin
// its first line, followed by nothing but blanks and a line end.
#include "fuzz/fuzzcheck.h"

#include "cli/clitexts.h"
#include "cli/passwordsources.h"
#include "link/hextext.h"

#include <cstddef>
#include <cstdint>

using namespace tavo::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    const std::optional<QString> password = passwordFromText(text, &why);
    if (!password) {
        FUZZ_CHECK(!why.isEmpty());
        FUZZ_CHECK(why == texts::PasswordFileEmpty || why == texts::PasswordFileNotHex);
        return 0;
    }
    FUZZ_CHECK(password->size() == 2 && tavo::link::isHexText(*password) && *password == password->toUpper());
    FUZZ_CHECK(text.left(2).toUpper() == password->toLatin1());
    const qsizetype end = text.indexOf('\n');
    const QByteArray rest = (end < 0 ? text : text.left(end)).mid(2);
    for (qsizetype i = 0; i < rest.size(); ++i)
        FUZZ_CHECK(rest.at(i) == ' ' || rest.at(i) == '\t' || (rest.at(i) == '\r' && i == rest.size() - 1));
    return 0;
}
