#pragma once

#include "transponder/operationplan.h"

#include <QString>

// Pieces the operations share while planning a request; not for the runner.
namespace tavo::transponder::detail {

// Exactly two upper-case hex digits: the only password a request may carry,
// since every template's length byte counts one password byte.
bool isPasswordText(const QString &pwd);
// A page text of exactly one character gets its leading "0".
QString padPage(const QString &page);
// The hex text followed by its own tag CRC.
QString withCrc(const QString &hex);

Plan refused(Plan plan, Refusal::Kind kind, const QString &message);
Plan requested(Plan plan, const QString &title, const QString &payload);

} // namespace tavo::transponder::detail
