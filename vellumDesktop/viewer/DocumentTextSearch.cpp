#include "viewer/DocumentTextSearch.h"

#include <memory>
#include <poppler-document.h>
#include <poppler-page.h>
#include <vector>

#include "library/TextFolding.h"

namespace {

// Text folded for matching, with the index in the original text of each folded character
// (and one more entry for the end).
struct FoldedText {
    QString text;
    std::vector<qsizetype> source;
};

FoldedText fold(const QString& original)
{
    FoldedText folded;
    folded.text.reserve(original.size());
    folded.source.reserve(size_t(original.size()) + 1);
    for (qsizetype i = 0; i < original.size();) {
        const bool pair = original[i].isHighSurrogate() && i + 1 < original.size() && original[i + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const QChar c = original[i];
        // Plain ASCII folds to its lower case: no need to ask the library's folding.
        const QString piece =
            length == 1 && c.unicode() < 0x80
                ? QString(c.toLower())
                : QString::fromStdString(VellumLibrary::FoldForMatching(original.mid(i, length).toStdString()));
        for (const QChar f : piece) {
            folded.text.append(f);
            folded.source.push_back(i);
        }
        i += length;
    }
    folded.source.push_back(original.size());
    return folded;
}

// A page's words as one text (a space between words that have one), with the rectangle of
// each character in points of the page (empty for the spaces put between words).
struct PageText {
    QString text;
    std::vector<QRectF> rects;
};

PageText pageText(const poppler::page& page)
{
    PageText result;
    for (const poppler::text_box& box : page.text_list()) {
        const poppler::ustring word = box.text();
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(word.data()), qsizetype(word.size()));
        size_t glyph = 0;
        for (const QChar c : text) {
            const poppler::rectf r = box.char_bbox(glyph);
            result.text.append(c);
            result.rects.emplace_back(r.x(), r.y(), r.width(), r.height());
            if (!c.isHighSurrogate())
                ++glyph;
        }
        if (box.has_space_after()) {
            result.text.append(u' ');
            result.rects.emplace_back();
        }
    }
    return result;
}

// The search's own document, kept open on the search thread from one search to the next.
struct SearchDocument {
    QString path;
    std::unique_ptr<poppler::document> document;

    poppler::document* open(const QString& filePath)
    {
        if (path != filePath || !document) {
            const QByteArray name = filePath.toLocal8Bit();
            document.reset(poppler::document::load_from_file(std::string(name.constData(), size_t(name.size()))));
            path = filePath;
        }
        return document && !document->is_locked() ? document.get() : nullptr;
    }
};

} // namespace

DocumentTextSearch::DocumentTextSearch(QObject* parent) : QObject(parent), m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("DocumentTextSearch"));
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

DocumentTextSearch::~DocumentTextSearch()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

void DocumentTextSearch::start(const QString& filePath, const QString& text)
{
    stop();
    const QString wanted = QString::fromStdString(VellumLibrary::FoldForMatching(text.toStdString()));
    if (wanted.trimmed().isEmpty())
        return;
    m_running = true;
    const quint64 generation = ++*m_generation;
    const auto current = m_generation;
    // The destructor waits for the thread: `this` outlives every search, and the results posted
    // to it are dropped with it.
    QMetaObject::invokeMethod(m_context, [this, current, generation, filePath, wanted] {
        static thread_local SearchDocument kept; // one search thread per instance
        const auto stillWanted = [&] { return current->load() == generation; };
        // Results reach the main thread only while their search is still the one wanted.
        const auto report = [&](auto deliver) {
            QMetaObject::invokeMethod(this, [this, current, generation, deliver] {
                if (current->load() == generation)
                    deliver(*this);
            });
        };
        poppler::document* document = stillWanted() ? kept.open(filePath) : nullptr;
        bool hadText = false;
        for (int page = 0; document && page < document->pages() && stillWanted(); ++page) {
            const std::unique_ptr<poppler::page> shown(document->create_page(page));
            const PageText text = shown ? pageText(*shown) : PageText();
            if (text.text.trimmed().isEmpty())
                continue;
            hadText = true;
            const FoldedText folded = fold(text.text);
            QList<QRectF> hits;
            for (qsizetype at = folded.text.indexOf(wanted); at >= 0 && stillWanted();
                 at = folded.text.indexOf(wanted, at + wanted.size())) {
                const qsizetype start = folded.source[size_t(at)];
                qsizetype end = at + wanted.size();
                while (folded.source[size_t(end)] == folded.source[size_t(end - 1)])
                    ++end; // the rest of an original character whose fold was cut
                QRectF bounds;
                for (qsizetype i = start; i < folded.source[size_t(end)]; ++i)
                    bounds |= text.rects[size_t(i)];
                if (!bounds.isEmpty())
                    hits.append(bounds);
            }
            if (!hits.isEmpty())
                report([page, hits](DocumentTextSearch& search) { emit search.hitsFound(page, hits); });
        }
        if (stillWanted())
            report([hadText](DocumentTextSearch& search) {
                search.m_running = false;
                emit search.finished(hadText);
            });
    });
}

void DocumentTextSearch::stop()
{
    ++*m_generation;
    m_running = false;
}
