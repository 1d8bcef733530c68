#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace tavo::sim {

// One tag's memory: its pages, their locks, and whether it really keeps what
// it is written. The rules by which it answers a request are the reader
// model's; this is what they act on, kept while the tag is out of the field.
//
// Page bytes are kept in the order they travel on the line. The text forms
// (pageText, setPageText, identityText) use the order the console shows and
// accepts instead: multi-byte values reversed.
class TagModel {
public:
    struct Options {
        quint8 password = 0xFF; // FF: the tag has no password
        quint8 page02 = 0x5A;
        quint8 manufacturer = 0x15;
        QByteArray serial = defaultSerial();                  // three bytes, as they travel (reply bytes 8..10)
        QMap<int, QByteArray> dataPages = defaultDataPages(); // pages 8..12, five bytes each, as they travel
        QSet<int> lockedPages = {3};                          // page 3 comes locked from the factory
        bool ignoresWrites = false;

        static QByteArray defaultSerial();
        static QMap<int, QByteArray> defaultDataPages();
    };

    TagModel();
    explicit TagModel(const Options &options);

    static QList<int> pageNumbers(); // 1, 2, 3, 8..12
    static bool hasPage(int page);
    static int pageSize(int page); // bytes the tag holds for the page; 0 for none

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

    // Manufacturer code and serial number as the console shows them: "15 A1B2C3".
    QString identityText() const;

    // A worn or counterfeit tag: it answers every write it would take as
    // programmed, with the new contents, and keeps the old ones.
    bool ignoresWrites() const { return m_ignoresWrites; }
    void setIgnoresWrites(bool ignores) { m_ignoresWrites = ignores; }

    bool isLocked(int page) const { return m_locked.contains(page); }
    void setLocked(int page, bool locked);
    QList<int> lockedPages() const;

private:
    quint8 m_password = 0xFF;
    quint8 m_page02 = 0;
    quint8 m_manufacturer = 0;
    QByteArray m_serial;
    QMap<int, QByteArray> m_dataPages;
    QSet<int> m_locked;
    bool m_ignoresWrites = false;
};

} // namespace tavo::sim
