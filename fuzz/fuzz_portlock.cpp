// What other programs leave for a device: a lock file's text and the
// system's list of flocks, read as any bytes. The first five input bytes
// give the file whose flock holder is looked for (major, minor, inode); the
// rest is the text.
#include "fuzz/fuzzcheck.h"

#include "link/portlock.h"

#include <climits>
#include <cstddef>
#include <cstdint>

using namespace tavo::link;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const quint32 major = data[0];
    const quint32 minor = data[1];
    const quint64 inode = quint64(data[2]) << 16 | quint64(data[3]) << 8 | data[4];
    const QByteArray text(reinterpret_cast<const char *>(data + 5), qsizetype(size - 5));

    // A pid named is one the text spells out on its first line.
    const qint64 pid = lockFilePid(text);
    FUZZ_CHECK(pid >= 0 && pid <= INT_MAX);
    FUZZ_CHECK(pid == 0 ||
               text.left(text.indexOf('\n') < 0 ? text.size() : text.indexOf('\n')).contains(QByteArray::number(pid)));

    // A holder found is a pid listed on a line for that very file.
    const qint64 holder = flockHolderPid(text, major, minor, inode);
    FUZZ_CHECK(holder >= 0);
    FUZZ_CHECK(holder == 0 ||
               (text.contains(QByteArray::number(holder)) && text.contains(':' + QByteArray::number(inode))));
    return 0;
}
