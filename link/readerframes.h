#pragma once

#include <QString>

// The frames the reader link knows by heart: the version request's payload,
// and the whole reply with which the reader says that no tag answered.
namespace tavo::link {

namespace frames {
inline const QString VersionPayload = QStringLiteral("0103");
inline const QString NoTag = QStringLiteral("01010302");
} // namespace frames

} // namespace tavo::link
