#pragma once

#include <QFile>
#include <QString>

#include <functional>

namespace tavo::core {

namespace logfile {
inline const QString FileName = QStringLiteral("TAVO-Log.txt");
inline const QByteArray LineEnd = QByteArrayLiteral("\r\n");
} // namespace logfile

// The exchange log beside the program. While it is on, every line goes to
// disk as it is written, so nothing already logged is lost to a crash.
class LogBook {
public:
    using WriteFailed = std::function<void(const QString &path, const QString &reason)>;
    using Reopened = std::function<void(const QString &path)>;

    // Opens the file for appending and writes the header (empty line, date and
    // time, empty line). Only a regular file is opened; when it cannot be,
    // logging stays off, false is returned and the reason is in errorText.
    // A header that cannot be written fails as any other line does.
    bool switchOn(const QString &path, QString *errorText = nullptr);
    void switchOff();
    bool isOn() const { return m_file.isOpen(); }
    QString path() const { return m_path; }

    // Does nothing while logging is off. A line that does not reach the disk
    // switches logging off, and then the handler is told why. When the path
    // no longer names the file held (it was removed or renamed away), the
    // line goes to a new file at the path, which starts with a header as a
    // log switched on does, and then the reopened handler is told.
    void WriteLogLine(const QString &text);
    void setWriteFailed(WriteFailed handler) { m_writeFailed = std::move(handler); }
    void setReopened(Reopened handler) { m_reopened = std::move(handler); }

private:
    bool open(QString *why);
    void writeHeader();
    void writeLine(const QString &text);
    bool namesTheFileHeld() const;
    void fail(const QString &reason);

    QFile m_file;
    QString m_path; // an adopted handle leaves the file without a name
    WriteFailed m_writeFailed;
    Reopened m_reopened;
};

// Date and time as the log header and the clock show them, in the system's
// short date and time-of-day formats.
QString shortDate();
QString timeOfDay();

} // namespace tavo::core
