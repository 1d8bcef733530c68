#include "core/logbook.h"

#include "core/regularfile.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace tavo::core {

bool LogBook::switchOn(const QString &path, QString *errorText)
{
    if (isOn())
        return true;
    m_path = path;
    if (!openRegularFile(m_file, path, QIODevice::WriteOnly | QIODevice::Append, errorText))
        return false;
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
    const QByteArray line = text.toLocal8Bit() + logfile::LineEnd;
    // A line cut short (the disk filled up in the middle of it) fails without
    // the system's reason; the rest, tried once more, fails with it.
    if ((m_file.write(line) != line.size() || !m_file.flush()) && !m_file.flush())
        return fail(m_file.errorString());
#ifdef Q_OS_UNIX
    if (::fsync(m_file.handle()) != 0) // a pulled plug must not take logged lines with it
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
}

void LogBook::fail(const QString &reason)
{
    // Off before anyone is told, so that lines written while the operator
    // reads the news go nowhere instead of failing again.
    m_file.close();
    if (m_writeFailed)
        m_writeFailed(m_path, reason);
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

} // namespace tavo::core
