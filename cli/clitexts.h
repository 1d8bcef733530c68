#pragma once

#include <QString>

// The command-line tool's exit codes and the texts of its own (the texts of
// the operations themselves come from the layers it shares with the console).
namespace tavo::cli {

namespace exitcode {
inline constexpr int Success = 0;
inline constexpr int TagRefused = 1; // the tag answered with a status that is not a success
inline constexpr int Usage = 2;      // bad arguments, or a request refused before sending
inline constexpr int NoReply = 3;    // the reader did not answer (or no reader was found)
inline constexpr int NoTag = 4;      // the reader answered that no tag is in its field
inline constexpr int BadReply = 5;   // bad block check or bad tag CRC
inline constexpr int PortError = 6;  // the port could not be opened
inline constexpr int LogError = 7;   // the log file could not be opened or written

// write --verify: the page read back holds other data, or could not be read back.
inline constexpr int VerifyFailed = 8;
// diff: the tag and the image differ.
inline constexpr int Differs = 9;
// batch: its results file could not be written; nothing more is written to a tag.
inline constexpr int ResultsError = 11;
// batch --pool and pool: the database could not be reached, or went away.
inline constexpr int PoolError = 12;
// Standard output could not be written (a full disk, /dev/full); a reader of
// it that went away is no failure.
inline constexpr int OutputError = 10;
} // namespace exitcode

namespace outcome {
inline const QString Ok = QStringLiteral("ok");
inline const QString TagRefused = QStringLiteral("tag-refused");
inline const QString NotSent = QStringLiteral("not-sent");
inline const QString NoReply = QStringLiteral("no-reply");
inline const QString NoTag = QStringLiteral("no-tag");
inline const QString BadBlockCheck = QStringLiteral("bad-block-check");
inline const QString BadTagCrc = QStringLiteral("bad-tag-crc");
inline const QString PortError = QStringLiteral("port-error");   // the port could not be opened
inline const QString PortClosed = QStringLiteral("port-closed"); // watch --no-reopen: the line closed
inline const QString LogError = QStringLiteral("log-error");     // the log could not be opened or written
inline const QString PoolError = QStringLiteral("pool-error");   // the database could not be reached

// write --verify: read back as written; read back other data; the read-back failed.
inline const QString Verified = QStringLiteral("verified");
inline const QString VerifyMismatch = QStringLiteral("verify-mismatch");
inline const QString VerifyUnread = QStringLiteral("verify-unread");
} // namespace outcome

namespace texts {
inline const QString Program = QStringLiteral("tavo-cli");
// %1 and %2 the first and last port searched.
inline const QString NoReaderFound = QStringLiteral("no reader found on ports %1 to %2");
inline const QString PortsRefused =
    QStringLiteral("no reader found on ports %1 to %2, and these ports could not be opened:");
// %1 the port or device named, %2 why: the port's error, or NoSuchDevice.
inline const QString CannotOpen = QStringLiteral("cannot open %1: %2");
inline const QString NoSuchDevice = QStringLiteral("no such device, or no hardware behind it");
inline const QString LockConfirm = QStringLiteral("Locking page %1 cannot be undone. Lock it? [y/N] ");
inline const QString LockNeedsYes =
    QStringLiteral("locking cannot be undone: confirm with --yes when standard input is not a terminal");
// %1 the page.
inline const QString LockDeclined = QStringLiteral("page %1 not locked: nothing was sent");
// %1 what was given.
inline const QString PasswordNotHex =
    QStringLiteral("--password takes the tag's password as two hex digits (FF: the tag has none), not '%1'");
// %1 the file, %2 why: the system's reason, or one of the three below. A
// file's contents and the variable's value are never repeated: they may be
// a password mistyped.
inline const QString PasswordFileUnread = QStringLiteral("--password-file %1: %2");
inline const QString PasswordFileEmpty = QStringLiteral("the file is empty");
inline const QString PasswordFileTooLarge = QStringLiteral("larger than 4 KiB");
inline const QString PasswordFileNotHex =
    QStringLiteral("its first line is not the tag's password as two hex digits (FF: the tag has none)");
inline const QString PasswordEnvironmentNotHex =
    QStringLiteral("TAVO_PASSWORD takes the tag's password as two hex digits (FF: the tag has none)");
// %1 the file.
inline const QString PasswordFileShared =
    QStringLiteral("warning: the password file %1 can be read by other users (chmod 600 %1 keeps it to its owner)");
// %1 the log's path, %2 the system's reason.
inline const QString LogNotOpened = QStringLiteral("cannot open the log %1: %2");
inline const QString LogNotWritten = QStringLiteral("the log %1 could not be written: %2");
// %1 the log's path.
inline const QString LogReopened =
    QStringLiteral("the log %1 was removed or renamed while it was written; logging goes on in a new file there");
// %1 the system's reason.
inline const QString OutputNotWritten = QStringLiteral("standard output could not be written: %1");
// %1 the page; %2 what the read-back gave, %3 what was written.
inline const QString Verified = QStringLiteral("verified: page %1 reads back as written");
inline const QString VerifyMismatch = QStringLiteral("verify failed: page %1 reads back %2, not the %3 written");
// %1 the page; %2 why (one of the ReadBack texts).
inline const QString VerifyUnread = QStringLiteral("verify failed: page %1 could not be read back: %2");
inline const QString ReadBackNoReply = QStringLiteral("no reply from the reader");
inline const QString ReadBackNoTag = QStringLiteral("no tag in the field");
inline const QString ReadBackBadBlockCheck = QStringLiteral("a bad block check");
inline const QString ReadBackBadTagCrc = QStringLiteral("a bad tag CRC");
// %1 the tag's status.
inline const QString ReadBackStatus = QStringLiteral("the tag answered %1");
// %1 the device. (The system's own text for a line that hung up names some
// other error, so it is not repeated.)
inline const QString LineLost = QStringLiteral("the reader's line %1 closed (unplugged?); opening it again each cycle");
inline const QString LineLostEnd = QStringLiteral("the reader's line %1 closed (unplugged?)");
inline const QString LineBack = QStringLiteral("the reader's line %1 is open again");
// watch --events: %1 the time, %2 the event, %3 the tag ("1C 123456").
inline const QString EventLine = QStringLiteral("%1 %2 %3");

// Tag images. %1 the page, %2 why.
inline const QString PageUnread = QStringLiteral("page %1 could not be read: %2");
// %1 the file, %2 why.
inline const QString ImageNotWritten = QStringLiteral("the image %1 was not written: %2");
inline const QString ImageExists = QStringLiteral("%1 exists (--force replaces it)");
// diff: %1 the page, %2 what the tag holds, %3 what the image holds.
inline const QString PageDiffers = QStringLiteral("%1: tag %2, image %3");
// %1 the tag's manufacturer code and serial number, %2 the image's.
inline const QString TagDiffers = QStringLiteral("tag: %1, image %2");

// restore, a line a page. %1 the page throughout.
inline const QString PasswordHidden = QStringLiteral("(the password)");
// Before each line of the plan, printed before anything is written.
inline const QString RestorePlan = QStringLiteral("plan: ");
inline const QString RestoreIdentity = QStringLiteral("%1 the tag's identity: not written");
// %2 what the image holds, %3 what the tag holds.
inline const QString RestoreToWrite = QStringLiteral("%1 to be written: %2 (the tag holds %3)");
inline const QString RestorePasswordToWrite = QStringLiteral("%1 to be written last: the password");
// %2 what the tag holds, %3 what the image holds.
inline const QString RestoreLocked = QStringLiteral("%1 locked on the tag: not written (it holds %2, not %3)");
inline const QString RestoreLockedSame =
    QStringLiteral("%1 locked on the tag: not written (it holds the image's data)");
inline const QString RestoreAlready = QStringLiteral("%1 already as the image: not written");
// %2 a note on the write's own reply (RestoreReplyLost) or nothing.
inline const QString RestoreWritten = QStringLiteral("%1 written%2, reads back as the image");
// %2 as above, %3 what it reads back, %4 what the image holds.
inline const QString RestoreMismatch = QStringLiteral("%1 verify failed%2: reads back %3, not %4");
// %2 as above, %3 why.
inline const QString RestoreUnread = QStringLiteral("%1 verify failed%2: could not be read back: %3");
// %1 the write's outcome (no-reply, no-tag, ...).
inline const QString RestoreReplyLost = QStringLiteral(" (the write's reply: %1)");
// %2 the tag's status.
inline const QString RestoreRefused = QStringLiteral("%1 write refused by the tag: %2");
// %2 why.
inline const QString RestoreNotDone = QStringLiteral("%1 not done: %2");
inline const QString RestoreSignal = QStringLiteral("a signal ended the restore");
inline const QString RestoreGone =
    QStringLiteral("an earlier page could not be read back (the tag or the reader went away)");
inline const QString RestorePasswordWithheld =
    QStringLiteral("the password is written only once every other page reads back as the image");
inline const QString RestoreLockedNow = QStringLiteral("%1 locked, reads back locked");
// %2 the lock's response, %3 why the read-back does not show it locked.
inline const QString RestoreLockFailed = QStringLiteral("%1 lock failed (%2): %3");
inline const QString RestoreStillUnlocked = QStringLiteral("reads back unlocked");
inline const QString RestoreLockDeclined = QStringLiteral("locking was declined");
// %1 the pages.
inline const QString RestoreLockConfirm = QStringLiteral("Locking pages %1 cannot be undone. Lock them? [y/N] ");
// batch. %1 the tag (manufacturer code and serial number), %2 the value, %3 the outcome.
inline const QString BatchLine = QStringLiteral("%1 %2 %3");
// %1 what the page reads back.
inline const QString BatchReadsBack = QStringLiteral(": reads back %1");
// %1 why the page does not read back locked.
inline const QString BatchLockFailed = QStringLiteral(": the lock failed (%1)");
inline const QString BatchSettled = QStringLiteral(" (a record a run left unsettled, settled)");
// %1 the tag, %2 the value, %3 when.
inline const QString BatchAlready = QStringLiteral("%1 was programmed with %2 at %3");
// %1 the value, %2 the tag, %3 the last record's outcome.
inline const QString BatchHeldAtStart =
    QStringLiteral("%1 is held for %2 (its last record: %3): it is given to no other tag until that tag is read");
// %1 the tag, %2 the value, %3 why it could not be read.
inline const QString BatchStillHeld = QStringLiteral("%1 could not be read (%3): %2 stays held for it");
// %1 the tag.
inline const QString BatchNoValueFor = QStringLiteral("no value is left for %1 (the others are held for their tags)");
inline const QString BatchUsedUp = QStringLiteral("the values are used up");
// %1 milliseconds.
inline const QString BatchNoReader = QStringLiteral("no reply from the reader for %1 ms");
// %1 the quiet it waits for, %2 the longest it waits, in milliseconds.
inline const QString BatchNeverQuiet = QStringLiteral("the reader's line was never quiet for %1 ms in %2 ms");
// %1 the results file, %2 why.
inline const QString ResultsNotWritten = QStringLiteral("the results file %1 could not be written: %2");
// %1 the page.
inline const QString BatchPage = QStringLiteral("batch writes pages 01, 02 and 08 to 12, not '%1'");
inline const QString BatchValuesOrCounter = QStringLiteral("batch takes --values FILE or --counter START[+STEP]");
inline const QString BatchResults = QStringLiteral("batch takes --results FILE");
// %1 the page.
inline const QString BatchLockConfirm =
    QStringLiteral("Locking page %1 of every tag cannot be undone. Lock them? [y/N] ");
inline const QString BatchLockDeclined = QStringLiteral("locking was declined: nothing was sent");
// pool. %1 why.
inline const QString PoolUnreachable = QStringLiteral("the database could not be reached: %1");
inline const QString PoolLost = QStringLiteral("the database went away: %1");
// %1 why the URL is refused.
inline const QString PoolUrl = QStringLiteral("the pool's URL: %1");
// %1 what was typed.
inline const QString PoolActions = QStringLiteral("pool takes init, status, export or settle, not '%1'");
inline const QString PoolExportCsv = QStringLiteral("pool export writes the record as CSV: give --csv");
inline const QString PoolValuesOrCounter =
    QStringLiteral("pool init takes --values FILE, or --counter START[+STEP] with --count N");
inline const QString PoolCounterCount = QStringLiteral("pool init --counter takes --count N, how many values");
inline const QString PoolPage = QStringLiteral("pool init takes --page PAGE");
// %1 how many, %2 the page.
inline const QString PoolMade = QStringLiteral("a pool of %1 values for page %2");
// %1 the page, %2 left, %3 given, %4 pending, %5 failed.
inline const QString PoolStatusLine = QStringLiteral("page %1: %2 left, %3 given, %4 pending, %5 failed");
// %1 how many, %2 the station.
inline const QString PoolPendingAt = QStringLiteral("  %1 pending at %2");
// %1 the tag.
inline const QString PoolNothingToSettle = QStringLiteral("%1 holds no claim to settle");
// %1 the tag, %2 the value claimed for it, %3 what it holds.
inline const QString PoolSettledGiven = QStringLiteral("%1 holds %2: settled, given");
inline const QString PoolSettledFreed = QStringLiteral("%1 holds %3, not %2: settled, %2 free for another tag");
// %1 the tag, %2 the station.
inline const QString PoolClaimedElsewhere =
    QStringLiteral("%1 has a claim pending at %2: settle it there, or with tavo-cli pool settle");
// %1 the tag, %2 the value, %3 when, %4 the station that programmed it.
inline const QString PoolAlready = QStringLiteral("%1 was programmed with %2 at %3, %4");
inline const QString PoolNotWritten =
    QStringLiteral("the outcome of %1 could not be recorded (%2): its claim stays pending");
// %1 the pool's page, %2 the batch's.
inline const QString PoolOtherPage = QStringLiteral("the pool is for page %1, not %2");
inline const QString BatchSourceOrPool =
    QStringLiteral("batch takes --values FILE or --counter START[+STEP] with --results FILE, or --pool URL");
// %1 the image's file, %2 the image's tag, %3 the tag in the field.
inline const QString RestoreOtherTag =
    QStringLiteral("%1 is an image of %2, and the tag in the field is %3 (--other-tag writes it anyway)");
} // namespace texts

// watch --events: what happened in the field, and why a tag is taken to have
// left it (the reader reported no tag, another tag answered, or cycle after
// cycle said nothing of it), as printed and as reported in JSON.
namespace event {
inline const QString Arrived = QStringLiteral("arrived");
inline const QString Left = QStringLiteral("left");
inline const QString NoTag = QStringLiteral("no-tag");
inline const QString OtherTag = QStringLiteral("other-tag");
inline const QString NoAnswer = QStringLiteral("no-answer");
} // namespace event

// Command names, as typed and as reported in JSON.
namespace command {
inline const QString Ports = QStringLiteral("ports");
inline const QString Version = QStringLiteral("version");
inline const QString Read = QStringLiteral("read");
inline const QString Write = QStringLiteral("write");
inline const QString Lock = QStringLiteral("lock");
inline const QString Watch = QStringLiteral("watch");
inline const QString Dump = QStringLiteral("dump");
inline const QString Restore = QStringLiteral("restore");
inline const QString Diff = QStringLiteral("diff");
inline const QString Batch = QStringLiteral("batch");
inline const QString Pool = QStringLiteral("pool");
} // namespace command

} // namespace tavo::cli
