#include "cli/tagimage.h"

#include "core/regularfile.h"
#include "link/hextext.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::cli {

namespace {
QString systemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// A JSON string, escaped as JSON escapes it.
QByteArray quoted(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Upper-case hex of exactly `digits` digits, or nothing.
std::optional<QString> hexOf(const QJsonValue &value, int digits)
{
    const QString text = value.toString().toUpper();
    if (!value.isString() || text.size() != digits || !link::isHexText(text))
        return std::nullopt;
    return text;
}

std::optional<TagImage> refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

std::optional<TagIdentity> identityOf(const QJsonValue &tag)
{
    const std::optional<QString> manufacturer = hexOf(tag.toObject().value(QStringLiteral("manufacturer")), 2);
    const std::optional<QString> serial = hexOf(tag.toObject().value(QStringLiteral("serial")), 6);
    if (!tag.isObject() || !manufacturer || !serial)
        return std::nullopt;
    return TagIdentity{*manufacturer, *serial};
}

// A page's member: its data and its lock state, or why it is none.
std::optional<PageImage> pageOf(const QString &page, const QJsonValue &value, QString *why)
{
    const QJsonObject o = value.toObject();
    const std::optional<QString> data = hexOf(o.value(QStringLiteral("data")), pageDigits(page));
    if (!value.isObject() || !data) {
        *why = QStringLiteral("page %1: data must be %2 hex digits").arg(page).arg(pageDigits(page));
        return std::nullopt;
    }
    if (!o.value(QStringLiteral("locked")).isBool()) {
        *why = QStringLiteral("page %1: locked must be true or false").arg(page);
        return std::nullopt;
    }
    return PageImage{*data, o.value(QStringLiteral("locked")).toBool()};
}

// Creates a file of the folder's own, readable by its owner alone for now.
int createBeside(const QString &path, QByteArray *name)
{
    *name = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.") + QFileInfo(path).fileName() +
                              QStringLiteral(".XXXXXX"));
    return ::mkstemp(name->data());
}

// The file as others may read it: what the user's umask allows.
bool openToOthers(int fd)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(fd, 0666 & ~mask) == 0;
}

void syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

int pageDigits(const QString &page)
{
    if (page == QLatin1String("01") || page == QLatin1String("02"))
        return 2;
    if (page == QLatin1String("03"))
        return 8;
    return image::pages().contains(page) ? 10 : 0;
}

QByteArray toJson(const TagImage &image)
{
    QByteArray text = "{\n  \"format\": " + quoted(image::Format) +
                      ",\n  \"version\": " + QByteArray::number(image::Version) +
                      ",\n  \"taken\": " + quoted(image.taken) + ",\n  \"reader\": " + quoted(image.reader) +
                      ",\n  \"tag\": {\"manufacturer\": " + quoted(image.tag.manufacturer) +
                      ", \"serial\": " + quoted(image.tag.serial) + "},\n  \"pages\": {";
    bool first = true;
    for (const QString &page : image::pages()) {
        if (!image.pages.contains(page))
            continue;
        const PageImage &p = image.pages.value(page);
        text += (first ? "\n    " : ",\n    ") + quoted(page) + ": {\"data\": " + quoted(p.data) +
                ", \"locked\": " + (p.locked ? "true" : "false") + "}";
        first = false;
    }
    return text + "\n  }\n}\n";
}

std::optional<TagImage> parseImage(const QByteArray &text, QString *why)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(why, QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    const QJsonObject o = document.object();
    if (!document.isObject() || o.value(QStringLiteral("format")).toString() != image::Format)
        return refuse(why, QStringLiteral("not a tag image (its format is not %1)").arg(image::Format));
    if (o.value(QStringLiteral("version")) != QJsonValue(image::Version))
        return refuse(
            why, QStringLiteral("an image of a version this program does not know (it knows %1)").arg(image::Version));
    TagImage image{.taken = o.value(QStringLiteral("taken")).toString(),
                   .reader = o.value(QStringLiteral("reader")).toString()};
    const std::optional<TagIdentity> identity = identityOf(o.value(QStringLiteral("tag")));
    if (!identity)
        return refuse(why, QStringLiteral("no tag: its manufacturer code (2 hex digits) and serial number (6)"));
    image.tag = *identity;
    if (!o.value(QStringLiteral("pages")).isObject())
        return refuse(why, QStringLiteral("no pages"));
    const QJsonObject pages = o.value(QStringLiteral("pages")).toObject();
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        if (!image::pages().contains(it.key()))
            return refuse(why, QStringLiteral("unknown page '%1' (an image holds pages %2)")
                                   .arg(it.key(), image::pages().join(QLatin1Char(' '))));
        QString reason;
        const std::optional<PageImage> page = pageOf(it.key(), it.value(), &reason);
        if (!page)
            return refuse(why, reason);
        image.pages.insert(it.key(), *page);
    }
    const auto page03 = image.pages.constFind(QStringLiteral("03"));
    if (page03 != image.pages.cend() && page03->data != image.tag.manufacturer + image.tag.serial)
        return refuse(why, QStringLiteral("page 03 holds %1, not the tag's %2").arg(page03->data, image.tag.text()));
    return image;
}

std::optional<TagImage> loadImage(const QString &path, QString *why)
{
    QFile file;
    QString reason;
    if (!core::openRegularFile(file, path, QIODevice::ReadOnly, &reason))
        return refuse(why, QStringLiteral("%1: %2").arg(path, reason));
    const QByteArray text = file.read(image::MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(why, QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (text.size() > image::MaxFileBytes)
        return refuse(why, QStringLiteral("%1: larger than %2 bytes").arg(path).arg(image::MaxFileBytes));
    const std::optional<TagImage> image = parseImage(text, &reason);
    if (!image)
        return refuse(why, QStringLiteral("%1: %2").arg(path, reason));
    return image;
}

bool saveImage(const QString &path, const QByteArray &text, bool replace, bool secret, QString *why)
{
    QByteArray temporary;
    const int fd = createBeside(path, &temporary);
    if (fd < 0) {
        *why = systemReason(errno);
        return false;
    }
    const bool written = (secret || openToOthers(fd)) && core::writeAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        *why = systemReason(written ? errno : writeError);
        ::unlink(temporary.constData());
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    // Without leave to replace, the new file takes the name only while it is
    // free: a link fails on a name that is taken, whoever took it.
    const bool placed = replace ? ::rename(temporary.constData(), target.constData()) == 0
                                : ::link(temporary.constData(), target.constData()) == 0;
    const int placeError = errno;
    if (!replace || !placed)
        ::unlink(temporary.constData());
    if (!placed) {
        *why = placeError == EEXIST ? QStringLiteral("it exists (--force replaces it)") : systemReason(placeError);
        return false;
    }
    syncFolder(path);
    return true;
}

} // namespace tavo::cli
