#include "sim/readermodel.h"

#include "sim/simcodec.h"
#include "sim/tagitems.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace tavo::sim {

namespace {
// A password byte of this value turns the check in allowed off, so writing FF to page 1 removes
// the protection.
constexpr quint8 NoPassword = 0xFF;
constexpr quint8 StatusUnlocked = 0;
constexpr quint8 StatusProgrammed = 1;
constexpr quint8 StatusLocked = 2;
// Sent without a base address added. The lowest status of a served request is 04 (page 1,
// unlocked), so 00 cannot be mistaken for one.
constexpr quint8 StatusRefused = 0x00;
// Counts what follows the length byte: command, address, six content bytes, status and a two-byte
// CRC, 1 + 1 + 6 + 1 + 2 = 11. Content of another size would make it wrong.
constexpr quint8 ReplyLength = 11; // bytes 3..13 of a tag reply
constexpr int ZeroBlockSize = 8;

// ReadOrLock occurs in templates only; parseRequest turns it into Read or Lock before a Request
// leaves it.
enum class Op { Read, Write, Lock, ReadOrLock };

// The requests the reader knows: fixed bytes (from the length byte on), then
// the address byte and the fields that the flags name, in this order:
// password, eight zero bytes, data, tag CRC.
struct Template {
    const char *fixedHex;
    Op op;
    int mode; // required address mode; ReadOrLock decides by the mode
    bool password;
    bool zeroBlock;
    int dataSize;
    bool crc;

    // Bytes expected after the fixed part, the leading 1 being the address byte. For the request
    // starting 18 E8 that is 1 + 8 + 2 = 11; with 14 fixed bytes this makes 25, the length byte
    // and the 24 (hex 18) it announces.
    int appended() const { return 1 + (password ? 1 : 0) + (zeroBlock ? ZeroBlockSize : 0) + dataSize + (crc ? 2 : 0); }
};

// The first byte of each row is the frame's length byte and differs from row to row, so at most
// one row can match a payload. A new row must keep that up, because parseRequest gives up at the
// first match whose fields do not fit.
const Template Templates[] = {
    {"0DC80132AA004A01E001080201", Op::Read, 0, false, false, 0, false},
    {"10C80132AA004A01E001080204", Op::Read, 3, true, false, 0, true},
    {"18E801320FAA004A01E00108020B", Op::ReadOrLock, -1, false, true, 0, true},
    {"11E801320FAA004A01E001080204", Op::Write, 1, false, false, 1, true},
    {"12E801320FAA004A01E001080205", Op::Write, 1, true, false, 1, true},
    {"15E801320FAA004A01E001080208", Op::Write, 1, false, false, 5, true},
    {"16E801320FAA004A01E001080209", Op::Write, 1, true, false, 5, true},
    {"1DE801321EAA004A01E001080210", Op::Write, 1, false, true, 5, true},
    {"0768320F03", Op::Lock, 2, false, false, 0, true},
    {"0868320F04", Op::Lock, 2, true, false, 0, true},
};

bool isDataPage(int page) { return page >= 8 && page <= 12; }
// Pages 11 and 12 sit behind the long requests (with the zero block) only.
bool isFarPage(int page) { return page == 11 || page == 12; }
// The low two bits stay free: a request puts its mode there, a reply its status. Page 8 gives 20
// hex, so 22 hex in a reply means page 8, locked.
quint8 baseAddress(int page) { return quint8(page * 4); }

QString hexText(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// A blank tag's serial number: the digits of the number as the console shows them.
QByteArray blankSerial(int number)
{
    QByteArray shown = QByteArray::number(number).rightJustified(6, '0');
    QByteArray bytes = QByteArray::fromHex(shown);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}
} // namespace

// What parseRequest hands on: page and mode already fit the operation, and password means
// something only when carriesPassword is set.
struct ReaderModel::Request {
    Op op = Op::Read;
    quint8 commandByte = 0; // request byte 3, echoed in the reply
    quint8 address = 0;
    int page = 0;
    bool carriesPassword = false;
    quint8 password = 0;
    QByteArray data;
};

ReaderModel::ReaderModel() : ReaderModel(Options{}) {}

ReaderModel::ReaderModel(const Options &options)
    : m_version(options.version), m_tags{TagModel(options)}, m_tagPresent(options.tagPresent)
{
}

QByteArray ReaderModel::versionRequest() { return QByteArray::fromHex("01010302"); }

// Byte for byte the same as the version query; only the direction on the line tells them apart.
QByteArray ReaderModel::noTagReply() { return QByteArray::fromHex("01010302"); }

int ReaderModel::addTag(const TagModel &tag)
{
    m_tags.append(tag);
    return tagCount();
}

int ReaderModel::addBlankTag() { return addTag(blankTag()); }

int ReaderModel::addTagFromItems(const QString &items, QString *error)
{
    const std::optional<TagModel> tag = tagFromItems(items, blankTag(), error);
    if (!tag)
        return 0;
    if (const int twin = findTag(tag->page(3)); twin != 0) {
        if (error)
            *error = QStringLiteral("tag %1 is %2 already").arg(twin).arg(tag->identityText());
        return 0;
    }
    return addTag(*tag);
}

TagModel ReaderModel::blankTag() const
{
    TagModel tag;
    const auto held = [this](const QByteArray &serial) {
        return std::any_of(m_tags.cbegin(), m_tags.cend(),
                           [&serial](const TagModel &other) { return other.page(3).mid(1) == serial; });
    };
    // Of any tagCount() + 1 numbers one is free. Free whatever the
    // manufacturer code, so items that change only the code make no twin.
    for (int offset = 0; offset <= tagCount(); ++offset) {
        const QByteArray serial = blankSerial((tagCount() + 1 + offset) % 1000000);
        if (!held(serial)) {
            tag.setPage(3, tag.page(3).left(1) + serial);
            break;
        }
    }
    return tag;
}

TagModel *ReaderModel::tag(int number) { return number >= 1 && number <= tagCount() ? &m_tags[number - 1] : nullptr; }

const TagModel *ReaderModel::tag(int number) const
{
    return number >= 1 && number <= tagCount() ? &m_tags.at(number - 1) : nullptr;
}

int ReaderModel::findTag(const QByteArray &page03) const
{
    for (int i = 0; i < tagCount(); ++i) {
        if (m_tags.at(i).page(3) == page03)
            return i + 1;
    }
    return 0;
}

bool ReaderModel::layTag(int number)
{
    if (!tag(number))
        return false;
    setField(number - 1, true);
    return true;
}

void ReaderModel::setTagPresent(bool present) { setField(m_current, present); }

void ReaderModel::setField(int index, bool present)
{
    const int before = tagInField();
    m_current = index;
    m_tagPresent = present;
    if (tagInField() != before && m_listener.call)
        m_listener.call(tagInField());
}

QByteArray ReaderModel::respond(const QByteArray &requestFrame)
{
    if (!isValidFrame(requestFrame))
        return {};
    // Tested before the tag's presence, because the reader answers this itself with or without a
    // tag.
    if (requestFrame == versionRequest()) {
        // The version byte doubles as the block check of this 4-byte reply, so
        // byte 3 is chosen to make the XOR come out right.
        const quint8 length = 0x01;
        // With version 14 hex, byte 3 is 01 ^ 14 = 15, and the check over 01 and 15 comes out as
        // 14 again.
        return buildFrame(QByteArray(1, char(length)) + char(length ^ m_version));
    }
    if (!m_tagPresent)
        return noTagReply();
    return answerTag(requestFrame);
}

QByteArray ReaderModel::answerTag(const QByteArray &requestFrame)
{
    // A request the tag would not take looks the same to the caller as an absent tag; silence is
    // kept for broken frames.
    const std::optional<Request> request = parseRequest(requestFrame);
    if (!request)
        return noTagReply();
    Answer answer;
    // The password is judged before the lock state, so a wrong password on a locked page gets the
    // refusal and not the locked status.
    if (!allowed(*request))
        answer = refusal(request->page);
    else if (request->op == Op::Write)
        answer = write(*request);
    else if (request->op == Op::Lock)
        answer = lock(*request);
    else
        answer = read(*request);
    QByteArray payload;
    payload += char(ReplyLength);
    payload += char(request->commandByte);
    payload += char(request->address);
    payload += withTagCrc(answer.content + char(answer.status));
    return buildFrame(payload);
}

bool ReaderModel::allowed(const Request &request) const
{
    const quint8 password = current().password();
    if (password == NoPassword)
        return true;
    const int page = request.page;
    const bool guarded = request.op == Op::Read ? (page >= 8 && page <= 10) : (page <= 2 || (page >= 8 && page <= 10));
    return !guarded || (request.carriesPassword && request.password == password);
}

ReaderModel::Answer ReaderModel::refusal(int page) const
{
    // Never give away a guarded page's data: pages 1 and 2 answer as a read
    // of them would (that read is open to all), pages 8..10 with zeros.
    return {isDataPage(page) ? QByteArray(6, '\0') : content(page), StatusRefused};
}

ReaderModel::Answer ReaderModel::read(const Request &request) const
{
    const int page = request.page;
    return {content(page), quint8(baseAddress(page) + (isLocked(page) ? StatusLocked : StatusUnlocked))};
}

ReaderModel::Answer ReaderModel::write(const Request &request)
{
    const int page = request.page;
    // Page 3 is factory data: it refuses every write as a locked page does.
    TagModel &tag = current();
    if (page == 3 || tag.isLocked(page))
        return {content(page), quint8(baseAddress(page) + StatusLocked)};
    const QByteArray before = tag.page(page);
    tag.setPage(page, request.data);
    const Answer programmed{content(page), quint8(baseAddress(page) + StatusProgrammed)};
    if (tag.ignoresWrites())
        tag.setPage(page, before);
    return programmed;
}

ReaderModel::Answer ReaderModel::lock(const Request &request)
{
    const int page = request.page;
    current().setLocked(page, true);
    return {content(page), quint8(baseAddress(page) + StatusLocked)};
}

QByteArray ReaderModel::content(int page) const
{
    const TagModel &tag = current();
    if (isDataPage(page))
        return QByteArray(1, '\0') + tag.page(page);
    return tag.page(1) + tag.page(2) + tag.page(3);
}

QString ReaderModel::describe() const
{
    const TagModel &tag = current();
    QString text = QStringLiteral("reader version %1, %2\n")
                       .arg(hexText(QByteArray(1, char(m_version))),
                            m_tagPresent ? QStringLiteral("tag present") : QStringLiteral("no tag"));
    for (int page : pageNumbers()) {
        QString shown = tag.pageText(page);
        if (page == 3)
            shown.insert(2, QLatin1Char(' '));
        QString note;
        if (page == 1)
            note = tag.password() == NoPassword ? QStringLiteral("(password: none)") : QStringLiteral("(password)");
        else if (page == 3)
            note = QStringLiteral("(manufacturer code, serial number)");
        const QString line =
            QStringLiteral("page %1  %2  %3  %4")
                .arg(page, 2, 10, QLatin1Char('0'))
                .arg(shown, -11)
                .arg(tag.isLocked(page) ? QStringLiteral("locked  ") : QStringLiteral("unlocked"), note);
        text += line.trimmed() + QLatin1Char('\n');
    }
    text += QStringLiteral("(multi-byte values as the console shows them: reversed from the order they travel)\n");
    text +=
        QStringLiteral("tag %1 of %2, %3%4")
            .arg(currentTag())
            .arg(tagCount())
            .arg(m_tagPresent ? QStringLiteral("in the field") : QStringLiteral("out of the field (the last in it)"),
                 tag.ignoresWrites() ? QStringLiteral(", ignores writes") : QString());
    return text;
}

QString ReaderModel::describeTray() const
{
    QStringList lines;
    for (int number = 1; number <= tagCount(); ++number) {
        const TagModel &tag = m_tags.at(number - 1);
        QStringList locked;
        for (int page : tag.lockedPages())
            locked << QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0'));
        QString notes;
        if (tag.ignoresWrites())
            notes += QStringLiteral("  ignores writes");
        if (number == currentTag())
            notes += m_tagPresent ? QStringLiteral("  in the field") : QStringLiteral("  last in the field");
        const QString password =
            tag.password() == NoPassword ? QStringLiteral("none") : hexText(QByteArray(1, char(tag.password())));
        lines << QStringLiteral("tag %1  %2  password %3  locked %4%5")
                     .arg(number)
                     .arg(tag.identityText(), password.leftJustified(4),
                          locked.isEmpty() ? QStringLiteral("none") : locked.join(QLatin1Char(' ')), notes);
    }
    return lines.join(QLatin1Char('\n'));
}

// The request in a frame whose start byte, length and block check are right;
// nothing when the tag would not take it (unknown bytes, a bad tag CRC, a
// page it does not have, a mode or size that does not fit the page).
std::optional<ReaderModel::Request> ReaderModel::parseRequest(const QByteArray &frame)
{
    // Drops the start byte and the block check, so the payload begins with the length byte, as the
    // templates do.
    const QByteArray payload = frame.mid(1, frame.size() - 2);
    for (const Template &t : Templates) {
        const QByteArray fixed = QByteArray::fromHex(t.fixedHex);
        if (!payload.startsWith(fixed))
            continue;
        const QByteArray fields = payload.mid(fixed.size());
        // The CRC is checked by running it over the fields with the CRC itself included, which
        // gives zero when it is right. The exact size test also makes the indexing below stay
        // within the fields.
        if (fields.size() != t.appended() || (t.crc && tagCrc(fields) != 0))
            return std::nullopt;
        Request request;
        request.commandByte = quint8(frame[2]);
        request.address = quint8(fields[0]);
        // The upper six bits are the page, the lower two the mode: address 21 hex is page 8 in
        // mode 1, a write.
        request.page = request.address >> 2;
        const int mode = request.address & 3;
        qsizetype pos = 1;
        if (t.password) {
            request.carriesPassword = true;
            request.password = quint8(fields[pos++]);
        }
        if (t.zeroBlock) {
            if (fields.mid(pos, ZeroBlockSize) != QByteArray(ZeroBlockSize, '\0'))
                return std::nullopt;
            pos += ZeroBlockSize;
        }
        request.data = fields.mid(pos, t.dataSize);
        // Both operations share the same fixed bytes here, so the mode picks one: address 2F hex
        // reads page 11, 2E locks it.
        if (t.op == Op::ReadOrLock) {
            if (mode != 3 && mode != 2)
                return std::nullopt;
            request.op = mode == 3 ? Op::Read : Op::Lock;
        } else if (mode != t.mode) {
            return std::nullopt;
        } else {
            request.op = t.op;
        }
        // Works both ways: pages 11 and 12 need the zero block, and the other pages must come
        // without it.
        if (!hasPage(request.page) || isFarPage(request.page) != t.zeroBlock)
            return std::nullopt;
        // Page 3 is let through with either data size, though neither matches its four bytes, so
        // that write can answer it as locked instead of the request passing for no tag.
        if (request.op == Op::Write && request.page != 3 && t.dataSize != pageSize(request.page))
            return std::nullopt;
        return request;
    }
    return std::nullopt;
}

} // namespace tavo::sim
