#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A tag in one file: the pages a user can name, each with its data as the
// console shows it (and write takes it) and whether the tag holds it locked,
// the tag's identity, and when and from which reader it was taken.
//
//   {"format": "tavo-tag-image", "version": 1,
//    "taken": "2027-01-03T09:30:00.123Z", "reader": "1.4",
//    "tag": {"manufacturer": "1C", "serial": "123456"},
//    "pages": {"02": {"data": "00", "locked": false}, ...}}
namespace tavo::cli {

namespace image {
inline const QString Format = QStringLiteral("tavo-tag-image");
inline constexpr int Version = 1;
// An image is a few hundred bytes; a file far beyond that is no image.
inline constexpr qint64 MaxFileBytes = 1024 * 1024;
// The pages an image holds, in the order they are read: page 01 (the
// password) only when it is asked for.
inline const QList<QString> &pages()
{
    static const QList<QString> all{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                    QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("10"),
                                    QStringLiteral("11"), QStringLiteral("12")};
    return all;
}
} // namespace image

struct PageImage {
    QString data; // upper-case hex, as the console shows the page
    bool locked = false;
    friend bool operator==(const PageImage &, const PageImage &) = default;
};

// The tag's identity: its manufacturer code and serial number, page 03.
struct TagIdentity {
    QString manufacturer; // two hex digits
    QString serial;       // six hex digits, as the console shows it
    QString text() const { return manufacturer + QLatin1Char(' ') + serial; }
    friend bool operator==(const TagIdentity &, const TagIdentity &) = default;
};

struct TagImage {
    QString taken;  // UTC, with milliseconds
    QString reader; // the reader's version number
    TagIdentity tag;
    QMap<QString, PageImage> pages; // by page ("02"); page 01 only in an image taken with the password

    bool holdsPassword() const { return pages.contains(QStringLiteral("01")); }
};

// The hex digits a page holds: 2 for pages 01 and 02, 8 for page 03, 10 for
// pages 08 to 12; 0 for a page no image holds.
int pageDigits(const QString &page);

// The image as its file holds it: members in the order above, indented.
QByteArray toJson(const TagImage &image);

// The image a text holds, or why it is none: not JSON, another format or
// version, no tag, an unknown page, data of the wrong length or not hex, a
// page 03 that is not the tag's identity.
std::optional<TagImage> parseImage(const QByteArray &text, QString *why);
// The same from a file, which must be a regular file of at most MaxFileBytes.
std::optional<TagImage> loadImage(const QString &path, QString *why);

// Writes the image's text to path whole or not at all: a new file in the
// same folder, synced, then put in its place. An existing file is replaced
// only when asked to be; an image that holds the password is readable by its
// owner alone (mode 0600). False, and why, when it was not written.
bool saveImage(const QString &path, const QByteArray &text, bool replace, bool secret, QString *why);

} // namespace tavo::cli
