#include "core/logbook.h"

#include "core/regularfile.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavo::core {

bool LogBook::switchOn(const QString &path, QString *errorText)
{
    if (isOn())
        return true;
    m_path = path;
    if (!open(errorText))
        return false;
    writeHeader();
    return true;
}

bool LogBook::open(QString *why)
{
    return openRegularFile(m_file, m_path, QIODevice::WriteOnly | QIODevice::Append, why);
}

void LogBook::writeHeader()
{
    writeLine(QString());
    writeLine(shortDate() + QLatin1Char(' ') + timeOfDay());
    writeLine(QString());
}

void LogBook::switchOff() { m_file.close(); }

void LogBook::WriteLogLine(const QString &text)
{
    if (!isOn())
        return;
    if (namesTheFileHeld())
        return writeLine(text);
    // Lines written into a file that no path names are lost to everyone.
    m_file.close();
    QString why;
    if (!open(&why))
        return fail(why);
    writeHeader();
    writeLine(text);
    // Told once the line is in, so that whatever the news sets off comes after it.
    if (isOn() && m_reopened)
        m_reopened(m_path);
}

void LogBook::writeLine(const QString &text)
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

bool LogBook::namesTheFileHeld() const
{
#ifdef Q_OS_UNIX
    struct stat held {};
    struct stat named {};
    if (::fstat(m_file.handle(), &held) != 0)
        return true; // nothing known of the file held: it is written as it is
    return ::stat(QFile::encodeName(m_path).constData(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
#else
    return true;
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
