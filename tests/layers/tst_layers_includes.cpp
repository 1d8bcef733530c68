#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// Every include names its folder from the project root, so the layer an
// include reaches is in the line itself. These tests read those lines and
// hold them to the layering: each layer includes only itself and the layers
// below it, and production code never reaches into tests/.
namespace {

const QString Root = QStringLiteral(TAVO_SOURCE_DIR);

const QStringList Layers = {QStringLiteral("program"), QStringLiteral("core"), QStringLiteral("transponder"),
                            QStringLiteral("console"), QStringLiteral("link"), QStringLiteral("cli"),
                            QStringLiteral("sim")};

struct Include {
    QString file; // relative to the root
    int line = 0;
    QString target;
};

QList<Include> includesIn(const QString &folder)
{
    static const QRegularExpression quoted(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    QList<Include> found;
    QDirIterator it(Root + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString rel = QDir(Root).relativeFilePath(f.fileName());
        int n = 0;
        while (!f.atEnd()) {
            ++n;
            const auto m = quoted.match(QString::fromUtf8(f.readLine()));
            if (m.hasMatch())
                found.append({rel, n, m.captured(1)});
        }
    }
    return found;
}

// The layer an include reaches; empty for what the build generates beside
// the sources (uic's ui_ headers, moc files, the version header).
QString layerOf(const QString &target)
{
    if (!target.contains(QLatin1Char('/')))
        return {};
    for (const QString &layer : Layers)
        if (target.startsWith(layer + QLatin1Char('/')))
            return layer;
    return target.section(QLatin1Char('/'), 0, 0);
}

bool isGenerated(const QString &target)
{
    return target.startsWith(QLatin1String("ui_")) || target.endsWith(QLatin1String(".moc")) ||
           target == QLatin1String("tavoversion.h");
}

} // namespace

class TstLayersIncludes : public QObject {
    Q_OBJECT
private slots:
    void shouldIncludeOnlyItselfAndTheLayersBelow()
    {
        QFETCH(QString, layer);
        QFETCH(QStringList, mayInclude);
        const QList<Include> includes = includesIn(layer);
        QVERIFY2(!includes.isEmpty(), qPrintable(QStringLiteral("no sources read in ") + layer));
        QStringList wrong;
        QSet<QString> reached;
        for (const Include &inc : includes) {
            const QString to = layerOf(inc.target);
            if (to.isEmpty() ? !isGenerated(inc.target) : !mayInclude.contains(to))
                wrong.append(QStringLiteral("%1:%2 includes \"%3\"").arg(inc.file).arg(inc.line).arg(inc.target));
            if (!to.isEmpty() && to != layer)
                reached.insert(to);
        }
        // The structure as the code draws it, for a reader of the test log.
        QStringList below = reached.values();
        below.sort();
        qInfo("%s -> %s", qPrintable(layer), qPrintable(below.join(QStringLiteral(", "))));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
    void shouldIncludeOnlyItselfAndTheLayersBelow_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QStringList>("mayInclude");
        const QString core = QStringLiteral("core");
        const QString link = QStringLiteral("link");
        const QString tag = QStringLiteral("transponder");
        const QString console = QStringLiteral("console");
        QTest::newRow("core") << core << QStringList{core};
        QTest::newRow("link") << link << QStringList{core, link};
        QTest::newRow("transponder") << tag << QStringList{core, link, tag};
        QTest::newRow("console: shows what the layers below did") << console << QStringList{core, link, tag, console};
        QTest::newRow("program") << QStringLiteral("program")
                                 << QStringList{core, link, tag, console, QStringLiteral("program")};
        QTest::newRow("cli: no widgets") << QStringLiteral("cli")
                                         << QStringList{core, link, tag, QStringLiteral("cli")};
        QTest::newRow("sim: stands alone") << QStringLiteral("sim") << QStringList{QStringLiteral("sim")};
    }

    // Below the window the layers say what happened, never how it looks:
    // they name no control of the window and no colour.
    void shouldNameNoControlOrColourBelowTheWindow()
    {
        QFETCH(QString, layer);
        static const QRegularExpression looks(QStringLiteral("\\b(ctl|colours)::"));
        QStringList named;
        QDirIterator it(Root + QLatin1Char('/') + layer, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            int n = 0;
            while (!f.atEnd()) {
                ++n;
                const QString line = QString::fromUtf8(f.readLine());
                if (looks.match(line).hasMatch())
                    named << QStringLiteral("%1:%2: %3")
                                 .arg(QDir(Root).relativeFilePath(f.fileName()))
                                 .arg(n)
                                 .arg(line.trimmed());
            }
        }
        QVERIFY2(named.isEmpty(), qPrintable(named.join(QLatin1Char('\n'))));
    }
    void shouldNameNoControlOrColourBelowTheWindow_data()
    {
        QTest::addColumn<QString>("layer");
        for (const char *layer : {"core", "link", "transponder", "cli"})
            QTest::newRow(layer) << QString::fromLatin1(layer);
    }
};

QTEST_GUILESS_MAIN(TstLayersIncludes)
#include "tst_layers_includes.moc"
