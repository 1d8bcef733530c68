#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The tool's two streams. Standard output is the product of a command: a
// write to it that fails is remembered, so the command ends with its own
// exit status instead of a success nobody received.
namespace tavo::cli {

// One line to standard output, sent at once.
void out(const QString &line);
// Text as it is, sent at once.
void outText(const QByteArray &text);
// One line to standard error, after the program's name; message texts end
// their lines the console's way (CR LF) and are split into lines here.
void err(const QString &text);

// A text of the console's (lines ended CR LF) with its lines ended as the
// terminal ends them, LF.
QString withLineFeeds(const QString &text);
// A message's lines as the terminal shows them, each told on its own: the
// empty ones dropped.
QStringList terminalLines(const QString &text);

// Standard output has no one left to read it: a pipe whose reader ended
// (`| head -1` has its line), a terminal that hung up, or a write that
// failed. Asked without writing, so a watch with nothing new to print learns
// it too.
bool outputClosed();
// The system's error number of the first write to standard output that
// failed other than by a closed pipe (a full disk, /dev/full); 0 when none did.
int outputError();

} // namespace tavo::cli
