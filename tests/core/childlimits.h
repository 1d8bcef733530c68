#pragma once

// Limits set on a child process between its fork and its exec, so a test can
// give the real program a full disk, or keep a program that reads without
// end from taking the machine's memory with it.

#include <QProcess>

#include <csignal>
#include <optional>

#include <sys/resource.h>

namespace coretest {

struct ChildLimits {
    // No file of the child's grows past this, as on a full disk; a write
    // beyond it fails (EFBIG) instead of killing the child.
    std::optional<rlim_t> fileBytes;
    // At most this much address space. Ignored under AddressSanitizer, which
    // reserves far more than any program uses.
    std::optional<rlim_t> memoryBytes;
};

inline constexpr rlim_t FewGigabytes = rlim_t(4) << 30;

inline void limitChild(QProcess &p, const ChildLimits &limits)
{
    p.setChildProcessModifier([limits] {
        if (limits.fileBytes) {
            std::signal(SIGXFSZ, SIG_IGN); // kept across exec
            const rlimit size{*limits.fileBytes, *limits.fileBytes};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
#if !defined(__SANITIZE_ADDRESS__)
        if (limits.memoryBytes) {
            const rlimit memory{*limits.memoryBytes, *limits.memoryBytes};
            ::setrlimit(RLIMIT_AS, &memory);
        }
#endif
    });
}

} // namespace coretest
