// Draws the console's logo (the picture at the right of the logo band), the
// emblem of the About box into resources/images, and the emblem again at the
// icon theme's sizes as the program's icon. Run it through
// tools/make-images.sh and commit the PNG files it writes.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdio>

namespace {
const QColor Navy(0, 0, 128);
const QColor DarkBlue(0, 0, 192);
const QColor Copper(196, 110, 30);
const QColor Red(220, 0, 0);

// A tag: a card with its antenna coil wound round the edge and the chip in
// the middle.
void drawTag(QPainter &p, const QRectF &card)
{
    QLinearGradient face(card.topLeft(), card.bottomRight());
    face.setColorAt(0, QColor(250, 250, 255));
    face.setColorAt(1, QColor(200, 205, 230));
    p.setPen(QPen(Navy, card.width() / 40));
    p.setBrush(face);
    const qreal round = card.width() / 10;
    p.drawRoundedRect(card, round, round);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Copper, card.width() / 60));
    for (int turn = 1; turn <= 3; ++turn) {
        const qreal inset = card.width() / 14 * turn;
        p.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), round / 2, round / 2);
    }
    const qreal chip = card.width() / 5;
    p.setPen(QPen(Qt::black, card.width() / 80));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(card.center() - QPointF(chip / 2, chip / 2), QSizeF(chip, chip)));
}

// Radio waves leaving the tag's right edge.
void drawWaves(QPainter &p, const QPointF &from, qreal step, int count)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= count; ++i) {
        QColor c = Red;
        c.setAlpha(255 - 50 * (i - 1));
        p.setPen(QPen(c, step / 3, Qt::SolidLine, Qt::RoundCap));
        const qreal r = step * i;
        p.drawArc(QRectF(from.x() - r, from.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

QImage logo()
{
    QImage image(360, 88, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawTag(p, QRectF(6, 10, 96, 68));
    drawWaves(p, QPointF(96, 44), 12, 3);

    QFont word(QStringLiteral("Arial"));
    word.setPixelSize(50);
    word.setBold(true);
    word.setItalic(true);
    p.setFont(word);
    QLinearGradient ink(0, 14, 0, 70);
    ink.setColorAt(0, DarkBlue);
    ink.setColorAt(1, Navy);
    p.setPen(QPen(QBrush(ink), 1));
    p.drawText(QRectF(150, 0, 210, 66), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TAVO"));

    QFont line(QStringLiteral("Arial"));
    line.setPixelSize(14);
    p.setFont(line);
    p.setPen(Navy);
    p.drawText(QRectF(152, 62, 210, 22), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("tag reader console"));
    return image;
}

// Drawn on a 128-pixel grid and scaled, so every icon size is the same picture.
QImage emblem(int size = 128)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    QRadialGradient disc(QPointF(52, 48), 80);
    disc.setColorAt(0, QColor(235, 240, 255));
    disc.setColorAt(1, QColor(150, 160, 215));
    p.setPen(QPen(Navy, 4));
    p.setBrush(disc);
    p.drawEllipse(QRectF(4, 4, 120, 120));
    drawTag(p, QRectF(22, 38, 64, 48));
    drawWaves(p, QPointF(82, 62), 9, 3);
    return image;
}

bool save(const QImage &image, const QString &path)
{
    if (image.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// The icon theme's layout: <theme>/<n>x<n>/apps/tavo.png.
bool saveIcons(const QString &theme)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(size);
        if (!QDir().mkpath(folder) || !save(emblem(size), folder + QStringLiteral("/tavo.png")))
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <images folder> <icon theme folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool ok = save(logo(), folder + QStringLiteral("/logo.png")) &&
                    save(emblem(), folder + QStringLiteral("/emblem.png")) &&
                    saveIcons(QString::fromLocal8Bit(argv[2]));
    return ok ? 0 : 1;
}
