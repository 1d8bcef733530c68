#pragma once

#include <QFile>
#include <QString>

namespace tavo {

namespace logfile {
inline const QString FileName = QStringLiteral("TAVO-Log.txt");
inline const QByteArray LineEnd = QByteArrayLiteral("\r\n");
} // namespace logfile

// The exchange log beside the program. While it is on, every line goes to
// disk as it is written, so nothing already logged is lost to a crash.
class LogBook {
public:
    // Opens the file for appending and writes the header (empty line, date and
    // time, empty line). On failure logging stays off and the reason is
    // returned in errorText.
    bool switchOn(const QString &path, QString *errorText = nullptr);
    void switchOff();
    bool isOn() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    // Does nothing while logging is off.
    void WriteLogLine(const QString &text);

private:
    QFile m_file;
};

// Date and time as the log header and the clock show them, in the system's
// short date and time-of-day formats.
QString shortDate();
QString timeOfDay();

} // namespace tavo
