#pragma once

#include "cli/result.h"
#include "cli/tagimage.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavo::cli {

class Session;

// One page of the tag as a read found it: its data as an image holds it and
// whether the tag holds it locked; or, when the read gave no such thing, the
// read's result, with why in its messages.
struct PageRead {
    QString page;
    std::optional<PageImage> found;
    Result read;
};

// Reads the page as `read` does (with a password, the read SELECT ticked
// makes). A read succeeds for an image only with a status that tells the
// page's lock state; any other status is the read's failure (exit status 1).
PageRead readTagPage(Session &session, const QString &page, const QString &password);

// The tag's identity from page 03 as read.
TagIdentity identityOf(const PageImage &page03);

// A page that could not be read ends the command: the page named and why,
// on standard error (and with --json the result). Its exit status.
int pageUnread(const QString &command, const PageRead &read, bool json);

} // namespace tavo::cli
