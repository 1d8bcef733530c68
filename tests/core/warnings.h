#pragma once

// The one way a test fails on warnings: any warning the program gives fails
// it, but for the platform's own notes (the offscreen platform's about
// popups; the sound system's when there is no sound server), which say
// nothing of the program. A test that expects a warning says so with
// QTest::ignoreMessage first.

#include <QRegularExpression>
#include <QTest>

namespace coretest {

inline void failOnWarnings()
{
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support|PulseAudioService: |No audio device detected).*")));
}

} // namespace coretest
