#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int TimeoutMs = 60000;

QString read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The value of key in the first group of a desktop entry or INI text.
QString valueOf(const QString &text, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1).trimmed();
}
} // namespace

// `cmake --install` into a scratch prefix: every file a desktop and a user
// need, valid where the freedesktop tools can tell, and programs that run.
class TestInstallTree : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;
    QString at(const QString &relative) const { return m_prefix.filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CMAKE_COMMAND_PATH), {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                                                           QStringLiteral("--prefix"), m_prefix.path()});
        QVERIFY(install.waitForFinished(TimeoutMs));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void shouldHoldEveryFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        for (const char *program : {"bin/tavo", "bin/pellix-sim", "bin/tavo-cli"})
            QTest::newRow(program) << QString::fromLatin1(program) << true;
        for (const char *file :
             {"share/tavo/Settings.INI", "share/tavo/sounds/success.wav", "share/tavo/sounds/noreply.wav",
              "share/tavo/sounds/badreply.wav", "share/applications/tavo.desktop",
              "share/metainfo/org.tavo.tavo.metainfo.xml", "share/icons/hicolor/scalable/apps/tavo.svg"})
            QTest::newRow(file) << QString::fromLatin1(file) << false;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QString icon = QStringLiteral("share/icons/hicolor/%1x%1/apps/tavo.png").arg(size);
            QTest::newRow(qPrintable(icon)) << icon << false;
        }
    }
    void shouldHoldEveryFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo file(at(path));
        QVERIFY2(file.isFile(), qPrintable(file.filePath()));
        QVERIFY(file.size() > 0);
        QCOMPARE(file.isExecutable(), executable);
    }

    void shouldPointTheDefaultCuesAtTheInstalledSounds()
    {
        const QString ini = read(at(QStringLiteral("share/tavo/Settings.INI")));
        for (const char *key : {"Sound1", "Sound3", "Sound4"}) {
            const QString cue = valueOf(ini, QString::fromLatin1(key));
            QVERIFY2(cue.startsWith(at(QStringLiteral("share/tavo/sounds/"))), qPrintable(cue));
            QVERIFY2(QFileInfo(cue).isFile(), qPrintable(cue));
        }
        QVERIFY(valueOf(ini, QStringLiteral("Port")).isEmpty()); // the reader is searched for at first start
    }

    void shouldPassTheFreedesktopValidators_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList()
                                       << QStringLiteral("share/applications/tavo.desktop");
        QTest::newRow("AppStream metainfo")
            << QStringLiteral("appstreamcli") << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")}
            << QStringLiteral("share/metainfo/org.tavo.tavo.metainfo.xml");
    }
    void shouldPassTheFreedesktopValidators()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed (Debian: apt-get install ") +
                             (tool == QLatin1String("appstreamcli") ? QStringLiteral("appstream")
                                                                    : QStringLiteral("desktop-file-utils")) +
                             QLatin1Char(')')));
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(program, arguments << at(file));
        QVERIFY(check.waitForFinished(TimeoutMs));
        const QByteArray said = check.readAll();
        QVERIFY2(check.exitCode() == 0, said.constData());
        if (tool == QLatin1String("desktop-file-validate")) // it passes hints with exit code 0
            QVERIFY2(said.trimmed().isEmpty(), said.constData());
    }

    void shouldDescribeTheProgramInTheDesktopEntry()
    {
        const QString entry = read(at(QStringLiteral("share/applications/tavo.desktop")));
        QCOMPARE(valueOf(entry, QStringLiteral("Name")), QStringLiteral("TAVO"));
        QCOMPARE(valueOf(entry, QStringLiteral("Exec")), QStringLiteral("tavo"));
        QVERIFY(QFileInfo(at(QStringLiteral("bin/") + valueOf(entry, QStringLiteral("Exec")))).isExecutable());
        QVERIFY(QFileInfo::exists(
            at(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(valueOf(entry, QStringLiteral("Icon"))))));
        QVERIFY(!valueOf(entry, QStringLiteral("Comment")).isEmpty());
        QVERIFY(valueOf(entry, QStringLiteral("Categories"))
                    .split(QLatin1Char(';'))
                    .contains(QStringLiteral("Engineering")));
        QVERIFY(read(at(QStringLiteral("share/metainfo/org.tavo.tavo.metainfo.xml")))
                    .contains(QStringLiteral("<launchable type=\"desktop-id\">tavo.desktop</launchable>")));
    }

    // The installed console, started as a user whose home is a scratch
    // folder: its settings land in ~/.config/<its name>, seeded from the
    // installed default, and that name is the window class the desktop
    // entry promises.
    void shouldSeedTheUsersSettingsWhenTheInstalledConsoleStarts()
    {
        QTemporaryDir home;
        const QString wmClass =
            valueOf(read(at(QStringLiteral("share/applications/tavo.desktop"))), QStringLiteral("StartupWMClass"));
        QVERIFY(!wmClass.isEmpty());
        const QString userIni = home.filePath(QStringLiteral(".config/%1/Settings.INI").arg(wmClass));

        QProcess tavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tavo.setProcessEnvironment(env);
        tavo.start(at(QStringLiteral("bin/tavo")), {});
        QVERIFY2(tavo.waitForStarted(TimeoutMs), qPrintable(tavo.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(userIni) || tavo.state() == QProcess::NotRunning, 20000);
        tavo.kill();
        tavo.waitForFinished(TimeoutMs);

        QCOMPARE(read(userIni), read(at(QStringLiteral("share/tavo/Settings.INI"))));
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("bin/Settings.INI")))); // nothing beside an installed program
    }

    void shouldPrintTheSimulatorsVersion()
    {
        QProcess sim;
        sim.start(at(QStringLiteral("bin/pellix-sim")), {QStringLiteral("--version")});
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitCode(), 0);
        QCOMPARE(sim.readAllStandardOutput().trimmed(), QByteArray("pellix-sim " TAVO_PROJECT_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestInstallTree)
#include "tst_install_tree.moc"
