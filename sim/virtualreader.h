#pragma once

#include "sim/readermodel.h"
#include "sim/replaylog.h"
#include "sim/simcodec.h"
#include "sim/simfault.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QSocketNotifier;

namespace tavo::sim {

// Serves a ReaderModel on a pseudo-terminal: the console, or a test, opens
// the slave side (or a symbolic link to it) as it would the reader's serial
// port. Everything runs on the owner's event loop; nothing here blocks.
class VirtualReader : public QObject {
    Q_OBJECT
public:
    using Fault = sim::Fault;

    static constexpr int DefaultReplyDelayMs = 20;
    static constexpr int DefaultLateDelayMs = 700; // beyond the console's 500 ms wait
    static constexpr int PartialFrameTimeoutMs = 100;

    explicit VirtualReader(QObject *parent = nullptr);
    explicit VirtualReader(const ReaderModel::Options &options, QObject *parent = nullptr);
    ~VirtualReader() override;

    // Opens the pseudo-terminal and, when linkPath is given, makes a symbolic
    // link to its slave there; a symbolic link already at that path is
    // replaced, any other file is left alone and the start fails.
    bool start(const QString &linkPath = {});
    // Closes the pseudo-terminal and removes the link if it still points at it.
    void stop();
    bool isRunning() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    QString linkPath() const { return m_linkPath; }
    // Why the last start failed.
    QString errorString() const { return m_error; }

    // Whether the program replayed made a reader check before its log could
    // be on: the console's search at start is never in its log.
    enum class ReplayStart { Logged, Unlogged };
    // From now on requests are answered from the log, not by the model; the
    // reader's own answer (the log's, else the model's) still answers a
    // version query the log does not hold, and with Unlogged the first one
    // this reader hears.
    void setReplay(const ReplayLog &log, ReplayStart start = ReplayStart::Logged)
    {
        m_replay = log;
        m_unloggedCheck = start == ReplayStart::Unlogged;
    }
    bool isReplaying() const { return m_replay.has_value(); }
    const std::optional<ReplayLog> &replay() const { return m_replay; }

    // The reader and its tray: tags added, laid in the field and taken away
    // through the model (addTag, layTag, takeTag, tag(n), tagInField()...).
    ReaderModel &model() { return m_model; }
    const ReaderModel &model() const { return m_model; }

    // The line's fault, or NoWrite when the line has none and the model's
    // current tag ignores writes.
    Fault fault() const;
    // Every fault but NoWrite is the line's and applies to every reply.
    // NoWrite belongs to a tag: setting it makes the current tag ignore
    // writes, and None makes it take them again (and clears the line's).
    void setFault(Fault fault);
    int replyDelay() const { return m_replyDelayMs; }
    void setReplyDelay(int ms) { m_replyDelayMs = qMax(0, ms); }
    int lateDelay() const { return m_lateDelayMs; }
    void setLateDelay(int ms) { m_lateDelayMs = qMax(0, ms); }

    // Writes bytes to the line at once, outside any exchange.
    void sendRaw(const QByteArray &bytes);
    // Keeps the line as full of noise as the other end lets it be, as a
    // device that ignores the line's pace and never stops sending does.
    // Requests are still heard and answered in between.
    void setFlooding(bool on);
    bool isFlooding() const { return m_floodTimer.isActive(); }

    // Every complete request frame received, in order, with the time it
    // arrived in milliseconds on elapsed()'s clock.
    QList<QByteArray> requests() const { return m_requests; }
    QList<qint64> requestTimes() const { return m_requestTimes; }
    void clearRequests();
    // Milliseconds since the reader was made, on a monotonic clock.
    qint64 elapsed() const { return m_clock.elapsed(); }

    // Applies one operator command ("tag on", "fault late", "show", ...) and
    // returns the answer text; "quit" answers and emits quitRequested.
    QString command(const QString &line);
    static QString helpText();
    static QString usageText();
    // What a replayed log holds and how much of it is left, in one line.
    static QString replayText(const ReplayLog &log);

signals:
    void requestReceived(const QByteArray &frame);
    // The tag in the field changed, through a command or the model: its
    // number, 0 when the field is now empty.
    void fieldChanged(int tagInField);
    void replySent(const QByteArray &bytes);
    // A replayed log has no answer to the request: why, in words.
    void requestUnanswered(const QByteArray &frame, const QString &why);
    void quitRequested();

private:
    struct PendingReply {
        qint64 due = 0;
        QByteArray bytes;
    };

    bool makeLink(const QString &linkPath);
    void removeLink();
    void onReadable();
    void onPartialTimeout();
    void handleFrame(const QByteArray &frame);
    QByteArray answer(const QByteArray &frame);
    void sendDueReplies();
    void scheduleReplies();
    void writeToLine(const QByteArray &bytes);
    QString layTag(const QString &number);
    QString addTag(const QString &items);

    ReaderModel m_model;
    std::optional<ReplayLog> m_replay;
    bool m_unloggedCheck = false; // the first version query is the replayed program's unlogged one
    Fault m_fault = Fault::None;
    int m_replyDelayMs = DefaultReplyDelayMs;
    int m_lateDelayMs = DefaultLateDelayMs;

    int m_master = -1;
    int m_heldSlave = -1;
    QString m_slavePath;
    QString m_linkPath;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;

    FrameSplitter m_splitter;
    QTimer m_partialTimer;
    QTimer m_replyTimer;
    QTimer m_floodTimer;
    QList<PendingReply> m_pending;
    QList<QByteArray> m_requests;
    QList<qint64> m_requestTimes;
    QElapsedTimer m_clock;
};

} // namespace tavo::sim
