// Draws the window's images and the application icon into a Resources folder:
// vellum_make_images <folder>.
// Simple flat drawings, so that the application carries no binary artwork in its sources.
#include <QDataStream>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cstdio>
#include <functional>

namespace {

const QColor kInk(0x37, 0x47, 0x4f);
const QColor kBlue(0x1e, 0x88, 0xe5);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kGreen(0x2e, 0x7d, 0x32);

using Draw = std::function<void(QPainter&)>;

// Round caps and joins let separately drawn segments, such as the shaft and barbs of arrow(), meet
// without notches. The width is in painter units, so a scaled painter scales it as well.
QPen pen(const QColor& color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The helper line runs backwards, from tip to tail, because setLength() and setAngle() keep a
// line's first point: both barbs therefore start at the tip. For the shaft (27,16) to (5,16) the
// reversed angle is 0, so the barbs turn 35 degrees to either side and end near (11.6,11.4) and
// (11.6,20.6). Barbs are 8 units long whatever the shaft's length.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(pen(color, 3));
    p.drawLine(from, to);
    const QLineF line(to, from);
    QLineF left = line;
    left.setLength(8);
    left.setAngle(line.angle() + 35);
    QLineF right = line;
    right.setLength(8);
    right.setAngle(line.angle() - 35);
    p.drawLine(left);
    p.drawLine(right);
}

// Leaves its own pen and brush set on the painter, so a caller that needs another fill must set it
// after this call.
void page(QPainter& p, QRectF r, const QColor& fill = Qt::white)
{
    p.setPen(pen(kInk, 1));
    p.setBrush(fill);
    p.drawRect(r);
}

void magnifier(QPainter& p, bool plus)
{
    p.setPen(pen(kInk, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 18, 18));
    p.drawLine(QPointF(20, 20), QPointF(28, 28));
    p.setPen(pen(kBlue, 2.5));
    // This bar alone is the minus sign. The plus adds an upright that crosses it at (13,13), the
    // centre of the lens.
    p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
    if (plus)
        p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
}

void label(QPainter& p, const QRectF& r, const QString& text, const QColor& color, int pixelSize)
{
    QFont font;
    // A size in pixels keeps the text in proportion to the drawing whatever resolution the image
    // reports.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// One 32-bit image in an icon file. Qt's own ICO writer leaves the padding at the end of each
// row of the transparency mask as it found it in memory, so two builds would not give the same
// bytes; here the mask is written in full (a set bit: a transparent pixel) and its padding zeroed.
bool writeIco(const QString& path, const QImage& drawn)
{
    // The drawing arrives with premultiplied colours, while the bytes written below are plain
    // ones. A half-covered pixel of kRed holds about 0x6a as its red value before this conversion
    // and about 0xd3 after it.
    const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    // The directory entry has one byte for each dimension, so a larger image is refused before any
    // file is touched.
    if (width > 255 || height > 255)
        return false;
    // One bit for each pixel, with rows rounded up to 32 bits: a width of 16 gives 4 bytes, a
    // width of 33 gives 8.
    const int maskRowBytes = (width + 31) / 32 * 4;
    // Colour data plus mask; for 16 by 16 this is 1024 + 64 = 1088 bytes.
    const quint32 pixelBytes = quint32(width * height * 4 + maskRowBytes * height);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1); // an icon file of one image
    // The last two values are the size of the image data, 40 header bytes plus the pixels (1128
    // for 16 by 16), and its offset in the file, 6 + 16 = 22. Adding a second directory entry
    // would move that offset.
    out << quint8(width) << quint8(height) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
        << quint32(40 + pixelBytes) << quint32(6 + 16);
    // The bitmap header counts the mask's rows in the height.
    out << quint32(40) << qint32(width) << qint32(2 * height) << quint16(1) << quint16(32) << quint32(0) << pixelBytes
        << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    // Bitmap rows are stored bottom up, each pixel as blue, green, red, alpha. The mask loop below
    // must keep the same row order.
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            out << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
                << quint8(qAlpha(line[x]));
    }
    for (int y = height - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray row(maskRowBytes, '\0');
        for (int x = 0; x < width; ++x)
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        // Raw output, because streaming a QByteArray with << would put its length before the data.
        out.writeRawData(row.constData(), int(row.size()));
    }
    // QSaveFile replaces the target only in commit(), so a failed open or a short write leaves an
    // earlier icon as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Gives each drawing a fresh painter, so no pen, brush or scale carries over from another image.
// The extension picks the encoder: .ico, .png, and TIFF for everything else. The folder must exist
// already; a failure is reported on stderr and returned as false.
bool save(const QString& folder, const QString& name, QSize size, const Draw& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and the drawings leave parts of it uncovered.
    image.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the image is read and written.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    if (name.endsWith(QLatin1String(".ico"))) {
        if (writeIco(QDir(folder).filePath(name), image))
            return true;
        std::fprintf(stderr, "vellum_make_images: %s: not written\n", qPrintable(QDir(folder).filePath(name)));
        return false;
    }
    QImageWriter writer(QDir(folder).filePath(name));
    if (name.endsWith(QLatin1String(".png")))
        writer.setFormat("png");
    else
        writer.setFormat("tiff");
    // TIFF support comes from a Qt image plugin; without it the write fails here and the message
    // names the reason.
    if (!writer.write(image)) {
        std::fprintf(stderr, "vellum_make_images: %s: %s\n", qPrintable(writer.fileName()),
                     qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// The application icon, drawn as packaging/icons/vellum-desktop.svg on a 256-unit square.
void appIcon(QPainter& p, int side)
{
    // Everything below, pen widths included, is in 256ths of the side: at side 16 a 6-unit pen is
    // 0.375 pixels wide. The divisor must stay floating point, since integer division would give 0
    // for smaller sides.
    p.scale(side / 256.0, side / 256.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(12, 12, 232, 232), 44, 44);
    p.setPen(pen(kInk, 6));
    // The sign mirrors one outline about the spine at x = 128, with outer edges at 48 and 208.
    for (const int sign : {-1, 1}) {
        QPainterPath leaf;
        leaf.moveTo(128, 70);
        leaf.cubicTo(128 + sign * 24, 56, 128 + sign * 56, 54, 128 + sign * 80, 60);
        leaf.lineTo(128 + sign * 80, 196);
        leaf.cubicTo(128 + sign * 56, 190, 128 + sign * 24, 192, 128, 206);
        leaf.closeSubpath();
        p.setBrush(sign < 0 ? QColor(Qt::white) : QColor(0xf5, 0xf5, 0xf5));
        p.drawPath(leaf);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // The bookmark is painted after the leaves, so it lies on top of the right one.
    p.drawPolygon(
        QPolygonF({QPointF(164, 58), QPointF(188, 58), QPointF(188, 118), QPointF(176, 106), QPointF(164, 118)}));
    p.setPen(pen(QColor(0x90, 0xa4, 0xae), 6));
    for (int y : {92, 116, 140, 164})
        p.drawLine(QPointF(68, y), QPointF(108, y + 4));
}

} // namespace

// Exits with 2 for wrong usage, 1 when a folder or an image could not be written and 0 otherwise.
// One failed image does not stop the rest, so a single run reports them all.
int main(int argc, char** argv)
{
    // Must come before the argument check, because Qt removes its own options from argc and argv:
    // "-platform offscreen out" still counts as one folder. Drawing text needs it too.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellum_make_images <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "vellum_make_images: cannot create %s\n", argv[1]);
        return 1;
    }
    const QSize icon(32, 32);
    const QSize small(16, 16);
    // Each drawing uses the pixel coordinates of the size beside it, so changing a size means
    // redrawing the shape.
    const std::vector<std::tuple<QString, QSize, Draw>> images = {
        {"global.tiff", small,
         [](QPainter& p) {
             p.setPen(pen(kBlue, 1.2));
             p.setBrush(QColor(0xbb, 0xde, 0xfb));
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(5, 1.5, 6, 13));
             p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
         }},
        {"tray.ico", small,
         [](QPainter& p) {
             p.setPen(pen(kInk, 1.2));
             p.setBrush(QColor(0xcf, 0xd8, 0xdc));
             QPainterPath tray;
             tray.moveTo(1.5, 8);
             tray.lineTo(4, 3);
             tray.lineTo(12, 3);
             tray.lineTo(14.5, 8);
             tray.lineTo(14.5, 13.5);
             tray.lineTo(1.5, 13.5);
             tray.closeSubpath();
             p.drawPath(tray);
             p.drawLine(QPointF(1.5, 8), QPointF(5.5, 8));
             p.drawLine(QPointF(10.5, 8), QPointF(14.5, 8));
             p.drawLine(QPointF(5.5, 8), QPointF(6.5, 10));
             p.drawLine(QPointF(6.5, 10), QPointF(9.5, 10));
             p.drawLine(QPointF(9.5, 10), QPointF(10.5, 8));
         }},
        {"viewmode.tiff", icon,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             for (int x : {5, 17})
                 for (int y : {5, 17})
                     p.drawRoundedRect(QRectF(x, y, 10, 10), 2, 2);
         }},
        {"listmode.tiff", icon,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             for (int y : {7, 14, 21}) {
                 p.drawEllipse(QRectF(4, y, 4, 4));
                 p.drawRoundedRect(QRectF(11, y, 17, 4), 1.5, 1.5);
             }
         }},
        {"return.tiff", icon, [](QPainter& p) { arrow(p, QPointF(27, 16), QPointF(5, 16), kInk); }},
        {"ic_upload.tiff", icon,
         [](QPainter& p) {
             arrow(p, QPointF(16, 22), QPointF(16, 4), kBlue);
             // arrow() left its own colour in the pen, so the base line needs the ink set again.
             p.setPen(pen(kInk, 3));
             p.drawLine(QPointF(5, 28), QPointF(27, 28));
         }},
        {"ic_download.tiff", icon,
         [](QPainter& p) {
             arrow(p, QPointF(16, 4), QPointF(16, 22), kGreen);
             p.setPen(pen(kInk, 3));
             p.drawLine(QPointF(5, 28), QPointF(27, 28));
         }},
        {"fullscreen.tiff", icon,
         [](QPainter& p) {
             arrow(p, QPointF(12, 12), QPointF(4, 4), kInk);
             arrow(p, QPointF(20, 12), QPointF(28, 4), kInk);
             arrow(p, QPointF(12, 20), QPointF(4, 28), kInk);
             arrow(p, QPointF(20, 20), QPointF(28, 28), kInk);
         }},
        {"help.tiff", icon,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             p.drawEllipse(QRectF(3, 3, 26, 26));
             label(p, QRectF(3, 3, 26, 26), QStringLiteral("?"), Qt::white, 20);
         }},
        {"next.tiff", icon,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             p.drawPolygon(QPolygonF({QPointF(10, 5), QPointF(25, 16), QPointF(10, 27)}));
         }},
        {"previous.tiff", icon,
         [](QPainter& p) {
             // The "next" triangle mirrored about x = 16: 10 becomes 22 and 25 becomes 7.
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             p.drawPolygon(QPolygonF({QPointF(22, 5), QPointF(7, 16), QPointF(22, 27)}));
         }},
        {"zoomin.tiff", icon, [](QPainter& p) { magnifier(p, true); }},
        {"zoomout.tiff", icon, [](QPainter& p) { magnifier(p, false); }},
        {"print.tiff", icon,
         [](QPainter& p) {
             page(p, QRectF(9, 3, 14, 10));
             // page() has set a white brush, so the ink is set after it. The order also layers the
             // parts: the body covers the foot of the upper sheet, and the lower sheet covers the
             // body.
             p.setBrush(kInk);
             p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
             page(p, QRectF(9, 19, 14, 10));
         }},
        {"cart.tif", small,
         [](QPainter& p) {
             p.setPen(pen(kRed, 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(QPolygonF(
                 {QPointF(1, 2), QPointF(4, 2), QPointF(6, 10), QPointF(13, 10), QPointF(15, 4), QPointF(5, 4)}));
             p.setBrush(kRed);
             p.drawEllipse(QRectF(5.5, 12, 2.5, 2.5));
             p.drawEllipse(QRectF(11.5, 12, 2.5, 2.5));
         }},
        {"ic_pdf.ico", small,
         [](QPainter& p) {
             page(p, QRectF(2.5, 0.5, 11, 15));
             p.fillRect(QRectF(1, 8, 14, 6), kRed);
             label(p, QRectF(1, 8, 14, 6), QStringLiteral("PDF"), Qt::white, 6);
         }},
        {"ic_pdf_lock.ico", small,
         [](QPainter& p) {
             page(p, QRectF(2.5, 0.5, 11, 15));
             p.fillRect(QRectF(1, 8, 14, 6), kRed);
             p.setPen(pen(kInk, 1.2));
             p.setBrush(Qt::NoBrush);
             // Angles count in sixteenths of a degree, so this is the upper half circle. Its ends
             // lie at y = 4.5, where the lock's body begins.
             p.drawArc(QRectF(5, 1.5, 6, 6), 0, 180 * 16);
             p.fillRect(QRectF(4, 4.5, 8, 4.5), kInk);
         }},
        {"ic_xmdf_s.tiff", small,
         [](QPainter& p) {
             page(p, QRectF(2.5, 0.5, 11, 15));
             label(p, QRectF(2.5, 0.5, 11, 15), QStringLiteral("X"), kGreen, 10);
         }},
        {"AlertCaution.png", icon,
         [](QPainter& p) {
             p.setPen(pen(QColor(0xf9, 0xa8, 0x25), 2));
             p.setBrush(QColor(0xff, 0xeb, 0x3b));
             p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(30, 28), QPointF(2, 28)}));
             label(p, QRectF(2, 9, 28, 19), QStringLiteral("!"), kInk, 16);
         }},
        {"kaenai_en.tiff", QSize(98, 28),
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawRoundedRect(QRectF(1, 1, 96, 26), 6, 6);
             label(p, QRectF(1, 1, 96, 26), QStringLiteral("Store"), Qt::white, 14);
         }},
        {"kaenai_ja.tiff", QSize(98, 28),
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawRoundedRect(QRectF(1, 1, 96, 26), 6, 6);
             // The escapes spell ストア, "store", whatever encoding the source is read in.
             label(p, QRectF(1, 1, 96, 26), QStringLiteral("\u30b9\u30c8\u30a2"), Qt::white, 14);
         }},
    };
    int failures = 0;
    for (const auto& [name, size, draw] : images)
        failures += save(folder, name, size, draw) ? 0 : 1;
    // The application icon at the sizes of the hicolor theme.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // One arg() call fills both places: 16 gives icons/hicolor/16x16/apps.
        const QString sizeFolder = QStringLiteral("icons/hicolor/%1x%1/apps").arg(side);
        // The image writer creates no folders. A size whose folder fails counts as one failure and
        // is skipped.
        if (!QDir(folder).mkpath(sizeFolder)) {
            ++failures;
            continue;
        }
        failures += save(QDir(folder).filePath(sizeFolder), QStringLiteral("vellum-desktop.png"), QSize(side, side),
                         [side](QPainter& p) { appIcon(p, side); })
                        ? 0
                        : 1;
    }
    // The count itself is not returned, because an exit status may keep only its low 8 bits.
    return failures == 0 ? 0 : 1;
}
