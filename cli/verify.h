#pragma once

#include "cli/result.h"
#include "cli/session.h"

namespace tavo::cli {

// write --verify: the page read back after a write the tag reported as
// programmed, with the same password rules, and compared with what was
// written. Page 01 is read with the password the tag now holds.
PanelValues readBackValues(const QString &page, const PanelValues &written);
// The comparison as its own result: "verified" (exit 0), or a mismatch or a
// read-back that failed (exit 8), both values among its fields.
Result verified(const QString &page, const QString &written, const Result &readBack);
Result verifyWrite(Session &session, const Result &write, const PanelValues &written);
// Why a read-back gave no page, each failure as itself: no reply, no tag, a
// bad block check, a bad tag CRC, or the status the tag answered with.
QString readBackWhy(const Result &readBack);

} // namespace tavo::cli
