/*
 * Answers one request frame at a time from state held in the model. respond settles broken frames,
 * the version query and an absent tag itself, then hands the rest to answerTag, where parseRequest
 * matches the bytes against a table of templates and yields a Request. The password check comes
 * next, then the read, write or lock, and the resulting Answer is wrapped in a reply of fixed
 * length. Writes and locks change the pages and lock set that later requests see, so the order of
 * requests matters. The page and text accessors reach the same state directly, past password and
 * locks.
 */
#include "sim/readermodel.h"

#include "sim/simcodec.h"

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

QByteArray reversed(QByteArray bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

QString hexText(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// The digits are checked here because QByteArray::fromHex skips characters that are not hex
// instead of failing. Empty text passes as zero bytes, which setPage then rejects by size.
std::optional<QByteArray> bytesFromHex(const QString &hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    for (QChar c : hex) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex.toLatin1());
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

QByteArray ReaderModel::Options::defaultSerial() { return QByteArray::fromHex("C3B2A1"); }

QMap<int, QByteArray> ReaderModel::Options::defaultDataPages()
{
    // Shown by the console as 0811223344, 0922334455, ...: the first shown
    // byte names the page, so a reply from the wrong page stands out.
    return {{8, QByteArray::fromHex("4433221108")},
            {9, QByteArray::fromHex("5544332209")},
            {10, QByteArray::fromHex("6655443310")},
            {11, QByteArray::fromHex("7766554411")},
            {12, QByteArray::fromHex("8877665512")}};
}

ReaderModel::ReaderModel() : ReaderModel(Options{}) {}

ReaderModel::ReaderModel(const Options &options)
    : m_version(options.version), m_tagPresent(options.tagPresent), m_password(options.password),
      m_page02(options.page02), m_manufacturer(options.manufacturer)
{
    const Options defaults;
    // A serial of the wrong length is replaced by the default, since content counts on exactly
    // three bytes to fill its six.
    m_serial = options.serial.size() == 3 ? options.serial : defaults.serial;
    m_dataPages = defaults.dataPages;
    // The defaults are in place first, so a page that is missing from the options, or has the
    // wrong size there, keeps its default bytes.
    for (auto it = options.dataPages.cbegin(); it != options.dataPages.cend(); ++it)
        setPage(it.key(), it.value());
    for (int page : options.lockedPages)
        setLocked(page, true);
}

QByteArray ReaderModel::versionRequest() { return QByteArray::fromHex("01010302"); }

// Byte for byte the same as the version query; only the direction on the line tells them apart.
QByteArray ReaderModel::noTagReply() { return QByteArray::fromHex("01010302"); }

QList<int> ReaderModel::pageNumbers() { return {1, 2, 3, 8, 9, 10, 11, 12}; }

bool ReaderModel::hasPage(int page) { return pageSize(page) > 0; }

// Sizes are the single source for which pages exist: hasPage follows from a size above 0, so page
// 0, pages 4 to 7 and negative numbers are all unknown.
int ReaderModel::pageSize(int page)
{
    if (page == 1 || page == 2)
        return 1;
    if (page == 3)
        return 4;
    return isDataPage(page) ? 5 : 0;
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
    if (m_password == NoPassword)
        return true;
    const int page = request.page;
    // Reads of pages 1 to 3 are open, while writing or locking pages 1 and 2 needs the password.
    // Page 3 is left out because write turns it down anyway, and pages 11 and 12 because their
    // requests have no password field.
    const bool guarded = request.op == Op::Read ? (page >= 8 && page <= 10) : (page <= 2 || (page >= 8 && page <= 10));
    return !guarded || (request.carriesPassword && request.password == m_password);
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
    if (page == 3 || isLocked(page))
        return {content(page), quint8(baseAddress(page) + StatusLocked)};
    // Saved before the change, so that the answer can be built from the new contents and the old
    // ones put back afterwards. The this-> is needed because the local page hides the method.
    const QByteArray before = this->page(page);
    setPage(page, request.data);
    const Answer programmed{content(page), quint8(baseAddress(page) + StatusProgrammed)};
    if (m_ignoresWrites)
        setPage(page, before);
    return programmed;
}

ReaderModel::Answer ReaderModel::lock(const Request &request)
{
    const int page = request.page;
    // No request takes a page out of this set again; that takes setLocked. Locking a page twice
    // changes nothing and gets the same answer.
    m_locked.insert(page);
    return {content(page), quint8(baseAddress(page) + StatusLocked)};
}

// Six bytes for every page. Pages 1 to 3 share one block, so a read of any of them returns the
// same content; a data page has five bytes and gets a zero in front.
QByteArray ReaderModel::content(int page) const
{
    if (isDataPage(page))
        return QByteArray(1, '\0') + m_dataPages.value(page, QByteArray(5, '\0'));
    QByteArray bytes;
    bytes += char(m_password);
    bytes += char(m_page02);
    bytes += char(m_manufacturer);
    bytes += m_serial;
    return bytes;
}

QByteArray ReaderModel::page(int page) const
{
    switch (page) {
    case 1: return QByteArray(1, char(m_password));
    case 2: return QByteArray(1, char(m_page02));
    case 3: return char(m_manufacturer) + m_serial;
    default: return isDataPage(page) ? m_dataPages.value(page) : QByteArray();
    }
}

// Looks at neither lock nor password: write must check the lock before calling it. The size check
// keeps each stored page at the length that content relies on.
bool ReaderModel::setPage(int page, const QByteArray &bytes)
{
    if (!hasPage(page) || bytes.size() != pageSize(page))
        return false;
    switch (page) {
    case 1: m_password = quint8(bytes[0]); break;
    case 2: m_page02 = quint8(bytes[0]); break;
    case 3:
        m_manufacturer = quint8(bytes[0]);
        m_serial = bytes.mid(1);
        break;
    default: m_dataPages[page] = bytes; break;
    }
    return true;
}

QString ReaderModel::pageText(int page) const
{
    const QByteArray bytes = this->page(page);
    if (page == 3)
        return hexText(bytes.left(1)) + hexText(reversed(bytes.mid(1)));
    return hexText(reversed(bytes));
}

bool ReaderModel::setPageText(int page, const QString &hex)
{
    const std::optional<QByteArray> bytes = bytesFromHex(hex);
    if (!bytes)
        return false;
    // The manufacturer code stays in front and just the serial is turned round: 15A1B2C3 is stored
    // as 15 C3 B2 A1, the reverse of what pageText does.
    if (page == 3)
        return setPage(page, bytes->left(1) + reversed(bytes->mid(1)));
    return setPage(page, reversed(*bytes));
}

// Unknown pages are ignored. Unlocking page 3 changes the status its reads report, but write still
// refuses it.
void ReaderModel::setLocked(int page, bool locked)
{
    if (!hasPage(page))
        return;
    if (locked)
        m_locked.insert(page);
    else
        m_locked.remove(page);
}

QString ReaderModel::describe() const
{
    QString text = QStringLiteral("reader version %1, %2\n")
                       .arg(hexText(QByteArray(1, char(m_version))),
                            m_tagPresent ? QStringLiteral("tag present") : QStringLiteral("no tag"));
    for (int page : pageNumbers()) {
        QString shown = pageText(page);
        if (page == 3)
            shown.insert(2, QLatin1Char(' '));
        QString note;
        if (page == 1)
            note = m_password == NoPassword ? QStringLiteral("(password: none)") : QStringLiteral("(password)");
        else if (page == 3)
            note = QStringLiteral("(manufacturer code, serial number)");
        // The page text is padded to 11 so the lock column lines up; trimming the line removes the
        // padding left at the end when there is no note.
        const QString line = QStringLiteral("page %1  %2  %3  %4")
                                 .arg(page, 2, 10, QLatin1Char('0'))
                                 .arg(shown, -11)
                                 .arg(isLocked(page) ? QStringLiteral("locked  ") : QStringLiteral("unlocked"), note);
        text += line.trimmed() + QLatin1Char('\n');
    }
    text += QStringLiteral("(multi-byte values as the console shows them: reversed from the order they travel)");
    return text;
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
