// Writes sample publications for the local demo into a folder: for each title a PDF
// (<n>.pdf: a cover page and three text pages) and its cover picture (<n>.png), and prints one
// line per title: "<n>|<title>|<author>".
//   vellum_demo_store FOLDER
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

namespace {

// The texts are plain pointers to string literals, which live as long as the program, so a Title
// can be passed by reference and owns nothing but its colour.
struct Title {
    const char* title;
    const char* author;
    QColor cover;
};

const Title kTitles[] = {
    {"The Quiet Harbour", "Mara Ellison", QColor(0x3a, 0x5b, 0xa9)},
    {"Night Train Notes", "Jun Okada", QColor(0x6d, 0x4c, 0x41)},
    {"Orbital Gardens", "Ines Duarte", QColor(0x00, 0x89, 0x7b)},
    {"A Field Guide to Clouds", "Peter Holm", QColor(0x45, 0x7b, 0x9d)},
    {"Cooking for One", "Ada Brennan", QColor(0xc6, 0x28, 0x28)},
};

// Every measure is a fraction of `area`, so the same code fills a 300x400 picture and a PDF page.
// It leaves the painter with a white pen and a changed font; whoever draws next must set both.
void drawCover(QPainter& painter, const QRect& area, const Title& title)
{
    painter.fillRect(area, title.cover);
    // On the 400-pixel-high picture the lighter band starts at 400 / 8 = 50 and is 400 / 6 = 66
    // high. The title below starts at 66, inside that band.
    painter.fillRect(QRect(area.left(), area.top() + area.height() / 8, area.width(), area.height() / 6),
                     title.cover.lighter(130));
    painter.setPen(Qt::white);
    QFont font("DejaVu Sans");
    font.setBold(true);
    // A width of 300 gives 300 / 11 = 27 pixels. The lower bound keeps the size positive for a
    // very narrow area, where the division would reach 0.
    font.setPixelSize(std::max(8, area.width() / 11));
    painter.setFont(font);
    painter.drawText(area.adjusted(area.width() / 10, area.height() / 6, -area.width() / 10, 0),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, title.title);
    font.setBold(false);
    font.setPixelSize(std::max(6, area.width() / 18));
    painter.setFont(font);
    painter.drawText(area.adjusted(0, 0, 0, -area.height() / 10), Qt::AlignHCenter | Qt::AlignBottom, title.author);
}

// Returns false when the painter cannot start on the file or cannot finish it.
bool writePdf(const QString& path, const Title& title)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots per inch one unit is one point, so the margins and font sizes below are in
    // points. It is set before the painter starts because the page rectangle is measured in these
    // units.
    pdf.setResolution(72);
    pdf.setTitle(title.title);
    pdf.setCreator("Vellum demo store");
    QPainter painter(&pdf);
    if (!painter.isActive())
        return false;
    const QRect page = painter.viewport();
    drawCover(painter, page, title);
    for (int chapter = 1; chapter <= 3; ++chapter) {
        // The cover already fills the first page, so the break comes before each chapter. Three
        // chapters give four pages, and chapter 1 calls itself page 2.
        pdf.newPage();
        // drawCover() left the pen white, which would not show on the blank page.
        painter.setPen(Qt::black);
        QFont heading("DejaVu Serif");
        heading.setPixelSize(20);
        painter.setFont(heading);
        painter.drawText(page.adjusted(36, 36, -36, 0), Qt::AlignLeft | Qt::AlignTop,
                         QString("Chapter %1").arg(chapter));
        QFont body("DejaVu Serif");
        body.setPixelSize(11);
        painter.setFont(body);
        QString text;
        for (int line = 0; line < 12; ++line)
            text += QString("This is page %1 of \"%2\". The sample text stands in for the publication's "
                            "own words, so that paging, zooming and printing have something to show. ")
                        .arg(chapter + 1)
                        .arg(title.title);
        painter.drawText(page.adjusted(36, 80, -36, -36), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    return painter.end();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before fonts are used, so it is made even ahead of the
    // argument check.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vellum_demo_store FOLDER\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int number = 0;
    for (const Title& title : kTitles) {
        ++number;
        const QString base = folder + "/" + QString::number(number);
        QImage cover(300, 400, QImage::Format_RGB32);
        QPainter painter(&cover);
        drawCover(painter, cover.rect(), title);
        painter.end();
        // The folder has to exist already. A failed picture skips the PDF, and the files of
        // earlier titles stay. The title's line is printed after both files are written, so a
        // printed line stands for a complete pair.
        if (!cover.save(base + ".png", "PNG") || !writePdf(base + ".pdf", title)) {
            std::fprintf(stderr, "vellum_demo_store: cannot write %s\n", qPrintable(base));
            return 1;
        }
        std::printf("%d|%s|%s\n", number, title.title, title.author);
    }
    return 0;
}
