#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tavo::sim {

// One reader with one tag in its field, as pure request-in, reply-out logic:
// no port, no timing. The rules it follows are written down in sim/README.md.
//
// Page bytes are kept in the order they travel on the line. The text forms
// (pageText, setPageText, describe) use the order the console shows and
// accepts instead: multi-byte values reversed.
class ReaderModel {
public:
    struct Options {
        quint8 version = 0x14;
        quint8 password = 0xFF; // FF: the tag has no password
        bool tagPresent = true;
        quint8 page02 = 0x5A;
        quint8 manufacturer = 0x15;
        QByteArray serial = defaultSerial();                  // three bytes, as they travel (reply bytes 8..10)
        QMap<int, QByteArray> dataPages = defaultDataPages(); // pages 8..12, five bytes each, as they travel
        QSet<int> lockedPages = {3};                          // page 3 comes locked from the factory

        static QByteArray defaultSerial();
        static QMap<int, QByteArray> defaultDataPages();
    };

    ReaderModel();
    explicit ReaderModel(const Options &options);

    // The reply to one complete request frame; empty when the reader stays
    // silent (the frame itself is broken).
    QByteArray respond(const QByteArray &requestFrame);

    static QByteArray versionRequest(); // 01 01 03 02
    static QByteArray noTagReply();     // 01 01 03 02: no tag answered
    static QList<int> pageNumbers();    // 1, 2, 3, 8..12
    static bool hasPage(int page);
    static int pageSize(int page); // bytes the tag holds for the page; 0 for none

    quint8 version() const { return m_version; }
    void setVersion(quint8 version) { m_version = version; }
    bool tagPresent() const { return m_tagPresent; }
    void setTagPresent(bool present) { m_tagPresent = present; }
    quint8 password() const { return m_password; }
    void setPassword(quint8 password) { m_password = password; }

    // Page 1 is the password, page 2 its byte, page 3 the manufacturer code
    // followed by the serial number, pages 8..12 five bytes; all as they
    // travel. Empty for a page the tag does not have.
    QByteArray page(int page) const;
    // False (and nothing changes) for an unknown page or a wrong size.
    bool setPage(int page, const QByteArray &bytes);

    // The page as the console shows it: page 3 as manufacturer code and the
    // serial number reversed ("15A1B2C3"), pages 8..12 reversed.
    QString pageText(int page) const;
    // Accepts the digits in the same order pageText gives them, either case.
    bool setPageText(int page, const QString &hex);

    // A worn or counterfeit tag: it answers every write it would take as
    // programmed, with the new contents, and keeps the old ones.
    bool ignoresWrites() const { return m_ignoresWrites; }
    void setIgnoresWrites(bool ignores) { m_ignoresWrites = ignores; }

    bool isLocked(int page) const { return m_locked.contains(page); }
    void setLocked(int page, bool locked);

    // The reader and its tag for the "show" command.
    QString describe() const;

private:
    struct Answer {
        QByteArray content; // reply bytes 5..10
        quint8 status = 0;
    };
    struct Request;

    static std::optional<Request> parseRequest(const QByteArray &frame);
    QByteArray answerTag(const QByteArray &requestFrame);
    Answer read(const Request &request) const;
    Answer write(const Request &request);
    Answer lock(const Request &request);
    bool allowed(const Request &request) const;
    Answer refusal(int page) const;
    QByteArray content(int page) const;

    quint8 m_version = 0x14;
    bool m_tagPresent = true;
    bool m_ignoresWrites = false;
    quint8 m_password = 0xFF;
    quint8 m_page02 = 0;
    quint8 m_manufacturer = 0;
    QByteArray m_serial;
    QMap<int, QByteArray> m_dataPages;
    QSet<int> m_locked;
};

} // namespace tavo::sim
