#include "logbook.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tavo {

bool LogBook::switchOn(const QString &path, QString *errorText)
{
    if (isOn())
        return true;
    m_file.setFileName(path);
    if (QFileInfo(path).isDir() || !m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (errorText)
            *errorText = QFileInfo(path).isDir() ? QStringLiteral("Is a directory") : m_file.errorString();
        m_file.close();
        return false;
    }
    WriteLogLine(QString());
    WriteLogLine(shortDate() + QLatin1Char(' ') + timeOfDay());
    WriteLogLine(QString());
    return true;
}

void LogBook::switchOff() { m_file.close(); }

void LogBook::WriteLogLine(const QString &text)
{
    if (!isOn())
        return;
    m_file.write(text.toLocal8Bit() + logfile::LineEnd);
    m_file.flush();
#ifdef Q_OS_UNIX
    ::fsync(m_file.handle()); // a pulled plug must not take logged lines with it
#endif
}

QString shortDate() { return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat); }

QString timeOfDay()
{
    // The long format carries the seconds; the zone name that some locales
    // add to it does not belong on a clock.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(QTime::currentTime(), format.trimmed());
}

} // namespace tavo
