#pragma once

#include "sim/tagmodel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavo::sim {

// One reader with a tray of tags, one of them at most in its field, as pure
// request-in, reply-out logic: no port, no timing. The rules it follows are
// written down in sim/README.md.
//
// Page bytes are kept in the order they travel on the line. The text forms
// (pageText, setPageText, describe) use the order the console shows and
// accepts instead: multi-byte values reversed.
class ReaderModel {
public:
    // Tag 1, the one in the field at start, and the reader.
    struct Options : TagModel::Options {
        quint8 version = 0x14;
        bool tagPresent = true;
    };

    ReaderModel();
    explicit ReaderModel(const Options &options);

    // The reply to one complete request frame; empty when the reader stays
    // silent (the frame itself is broken).
    QByteArray respond(const QByteArray &requestFrame);

    static QByteArray versionRequest(); // 01 01 03 02
    static QByteArray noTagReply();     // 01 01 03 02: no tag answered
    static QList<int> pageNumbers() { return TagModel::pageNumbers(); }
    static bool hasPage(int page) { return TagModel::hasPage(page); }
    static int pageSize(int page) { return TagModel::pageSize(page); }

    quint8 version() const { return m_version; }
    void setVersion(quint8 version) { m_version = version; }

    // The tray: tags numbered from 1, at most one of them in the field. Tag 1
    // is always there. A tag keeps its contents while out of the field.
    int tagCount() const { return int(m_tags.size()); }
    // The tag's number.
    int addTag(const TagModel &tag);
    // Adds blankTag().
    int addBlankTag();
    // Adds blankTag() with the items applied (see tagFromItems); 0 (and
    // nothing added) when they are wrong or name a manufacturer code and
    // serial number a tag of the tray holds already, and then error says why.
    int addTagFromItems(const QString &items, QString *error = nullptr);
    // A tag with the factory contents and a serial number no tag of the tray
    // holds, whatever its manufacturer code: the next tag's number as six
    // decimal digits ("000004"), or the first number after it that is free.
    TagModel blankTag() const;
    // Nothing for a number the tray does not hold.
    TagModel *tag(int number);
    const TagModel *tag(int number) const;
    // The first tag with that manufacturer code and serial number (page 3
    // as it travels); 0 for none.
    int findTag(const QByteArray &page03) const;
    // Lays the tag in the field, taking away the one there; false (and
    // nothing changes) for a number the tray does not hold.
    bool layTag(int number);
    void takeTag() { setTagPresent(false); }
    // The number of the tag in the field; 0 when the field is empty.
    int tagInField() const { return m_tagPresent ? m_current + 1 : 0; }
    // The tag in the field or, while the field is empty, the one last in it:
    // the tag every accessor below acts on, and the one "tag on" lays back.
    int currentTag() const { return m_current + 1; }
    // Told the new tagInField() whenever it changes. A copy of the model
    // starts with no listener.
    void setFieldListener(std::function<void(int)> listener) { m_listener.call = std::move(listener); }

    // No tag in the field takes the current tag away; a tag present lays it back.
    bool tagPresent() const { return m_tagPresent; }
    void setTagPresent(bool present);

    // The current tag's password, pages and locks, as TagModel gives them.
    quint8 password() const { return current().password(); }
    void setPassword(quint8 password) { current().setPassword(password); }
    QByteArray page(int page) const { return current().page(page); }
    bool setPage(int page, const QByteArray &bytes) { return current().setPage(page, bytes); }
    QString pageText(int page) const { return current().pageText(page); }
    bool setPageText(int page, const QString &hex) { return current().setPageText(page, hex); }
    bool ignoresWrites() const { return current().ignoresWrites(); }
    void setIgnoresWrites(bool ignores) { current().setIgnoresWrites(ignores); }
    bool isLocked(int page) const { return current().isLocked(page); }
    void setLocked(int page, bool locked) { current().setLocked(page, locked); }

    // The reader and the current tag for the "show" command.
    QString describe() const;
    // One line a tag: number, manufacturer code and serial number, password,
    // locked pages, and whether it ignores writes or is in the field.
    QString describeTray() const;

private:
    struct Answer {
        QByteArray content; // reply bytes 5..10
        quint8 status = 0;
    };
    struct Request;
    // Not copied: a listener belongs to the model it was given to.
    struct Listener {
        std::function<void(int)> call;
        Listener() = default;
        Listener(const Listener &) {}
        Listener &operator=(const Listener &) { return *this; }
    };

    static std::optional<Request> parseRequest(const QByteArray &frame);
    TagModel &current() { return m_tags[m_current]; }
    const TagModel &current() const { return m_tags.at(m_current); }
    void setField(int index, bool present);
    QByteArray answerTag(const QByteArray &requestFrame);
    Answer read(const Request &request) const;
    Answer write(const Request &request);
    Answer lock(const Request &request);
    bool allowed(const Request &request) const;
    Answer refusal(int page) const;
    QByteArray content(int page) const;

    quint8 m_version = 0x14;
    QList<TagModel> m_tags;
    int m_current = 0;
    bool m_tagPresent = true;
    Listener m_listener;
};

} // namespace tavo::sim
