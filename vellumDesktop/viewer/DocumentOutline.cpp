/*
 * Reads the outline tree of a PDF into a flat list in which each entry knows its parent's index,
 * its depth and its page. The tree is walked with an explicit stack of cursors, one per open
 * level, so deep nesting costs no call stack. For each entry the destination is followed through
 * names, dictionaries and actions to a page object, whose index comes from a map built on first
 * need. The walks through the name tree and the page tree draw on one shared node budget. What has
 * been read before a fault stays in the result.
 */
#include "viewer/DocumentOutline.h"

#include <QDebug>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "QNPdfLib/Exception.h"
#include "QNPdfLib/PdfFileOperator.h"
#include "QNPdfLib/PdfObjArray.h"
#include "QNPdfLib/PdfObjDictionary.h"
#include "QNPdfLib/PdfObjIndirectRef.h"
#include "QNPdfLib/PdfObjName.h"
#include "QNPdfLib/PdfObjNumeric.h"
#include "QNPdfLib/PdfObjString.h"
#include "QNPdfLib/XrefEntry.h"

namespace {

using namespace QNPdfLib;

// A named destination may name another one; real files never chain more than this.
constexpr int kMaxDestinationHops = 4;

// A text string: UTF-16BE or UTF-8 after their byte-order marks, else PDFDocEncoding, of which
// Latin-1 differs only in a few punctuation marks. Line breaks and other controls become spaces.
QString textString(const BinaryData& bytes)
{
    const auto* data = bytes.GetData();
    const qsizetype size = bytes.GetDataSize();
    QString text;
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        // Two bytes make one UTF-16 unit, high byte first: 0x00 0x41 gives "A". The condition i +
        // 1 < size leaves out an odd last byte instead of reading past the end.
        for (qsizetype i = 2; i + 1 < size; i += 2)
            text.append(QChar(char16_t((data[i] << 8) | data[i + 1])));
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), size - 3);
    } else {
        text = QString::fromLatin1(reinterpret_cast<const char*>(data), size);
    }
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    // The cut comes after runs of spaces are collapsed and the ends trimmed, so padding does not
    // use up the length limit.
    return text.simplified().left(DocumentOutline::kMaxTitleLength);
}

template <class T>
PdfObjPtr<T> as(const PdfObjPtr<PdfObj>& object, PdfObj::Type type)
{
    // The type is tested before the conversion, so a null object or one of another type gives a
    // null pointer. Callers can therefore chain lookups and test only the last result.
    return object && object->type() == type ? PdfObjPtr<T>(object) : PdfObjPtr<T>();
}

// Reads one file's outline; the page tree and the destinations are looked up as entries need them.
class OutlineReader final {
public:
    explicit OutlineReader(PdfFileOperator& file) : m_file(file) { }

    // Entries go straight into the caller's vector, so those already added survive an exception
    // thrown further on.
    void read(std::vector<DocumentOutline::Entry>& entries, bool& truncated)
    {
        const auto outlines = dictionary(m_file.getCatalogDictionary()->getObj("Outlines"));
        if (!outlines)
            return;
        // One cursor per open level: the entry to read next in that level's list.
        struct Cursor {
            PdfObjPtr<PdfObj> next;
            int parent;
            int depth;
        };
        // The walk starts with the top level's first item, which has no parent and depth 0.
        std::vector<Cursor> cursors{{outlines->getObj("First"), -1, 0}};
        while (!cursors.empty()) {
            Cursor& cursor = cursors.back();
            const PdfObjPtr<PdfObjDictionary> item = unvisitedDictionary(cursor.next);
            if (!item) {
                cursors.pop_back(); // the list ends, or loops back
                continue;
            }
            // Tested only when there is a further item to add: an outline of exactly 5000 entries
            // is complete and not marked as truncated.
            if (entries.size() >= size_t(DocumentOutline::kMaxEntries)) {
                truncated = true;
                return;
            }
            // The cursor moves to the sibling before the children are pushed, since the push may
            // reallocate the vector and leave the reference dangling. When the children's level is
            // popped, this level goes on from here.
            cursor.next = item->getObj("Next");
            DocumentOutline::Entry entry;
            entry.parent = cursor.parent;
            entry.depth = cursor.depth;
            if (const auto title = as<PdfObjString>(resolved(item->getObj("Title")), PdfObj::String))
                entry.title = textString(title->value());
            entry.page = pageOf(item);
            entries.push_back(entry);
            if (PdfObjPtr<PdfObj> first = item->getObj("First")) {
                // Depths 0 to 23 are kept. For an entry at depth 23, 23 + 1 < 24 is false, so its
                // children are left out and the outline is marked as truncated. The entry just
                // added is the parent, hence size() - 1.
                if (entry.depth + 1 < DocumentOutline::kMaxDepth)
                    cursors.push_back({first, int(entries.size()) - 1, entry.depth + 1}); // invalidates `cursor`
                else
                    truncated = true;
            }
        }
    }

private:
    PdfObjPtr<PdfObj> resolved(const PdfObjPtr<PdfObj>& object)
    {
        // Direct objects pass through unchanged, so callers need not know whether the file stores
        // a value in place or by reference.
        if (const auto reference = as<PdfObjIndirectRef>(object, PdfObj::IndirectRef))
            return m_file.resolveObject(reference->refNumber(), reference->refGeneration());
        return object;
    }

    PdfObjPtr<PdfObjDictionary> dictionary(const PdfObjPtr<PdfObj>& object)
    {
        return as<PdfObjDictionary>(resolved(object), PdfObj::Dictionary);
    }

    // The dictionary a reference names, unless it was read before (an outline or tree that
    // loops); a direct dictionary cannot loop.
    PdfObjPtr<PdfObjDictionary> unvisitedDictionary(const PdfObjPtr<PdfObj>& object)
    {
        if (const auto reference = as<PdfObjIndirectRef>(object, PdfObj::IndirectRef)) {
            // The number is recorded before the object is read, and insert reports whether it was
            // new. The record covers the whole outline, so an item reached from two places is
            // listed only the first time.
            if (!m_visited.insert(reference->refNumber()).second)
                return {};
        }
        return dictionary(object);
    }

    // The page an outline item goes to: its /Dest, or the /D of its GoTo action; -1 for none.
    int pageOf(const PdfObjPtr<PdfObjDictionary>& item)
    {
        // A library error while looking for the page costs the entry only its page: the title is
        // kept and the walk goes on. /Dest is tried first, and the action is looked at only
        // without it.
        try {
            if (PdfObjPtr<PdfObj> destination = item->getObj("Dest"))
                return pageOfDestination(destination);
            const auto action = dictionary(item->getObj("A"));
            const auto kind = action ? as<PdfObjName>(action->getObj("S"), PdfObj::Name) : PdfObjPtr<PdfObjName>();
            if (kind && kind->name() == "GoTo")
                return pageOfDestination(action->getObj("D"));
        } catch (const Exception& error) {
            qDebug().noquote() << "outline entry without its page:" << error.what();
        }
        return -1;
    }

    int pageOfDestination(PdfObjPtr<PdfObj> destination)
    {
        // Each turn resolves one object and either ends at an array or replaces `destination` with
        // what it leads to. A string whose tree value is a dictionary takes three turns: string,
        // dictionary, array. The limit ends names that refer to each other in a circle, with -1 as
        // the result.
        for (int hop = 0; hop <= kMaxDestinationHops; ++hop) {
            destination = resolved(destination);
            if (!destination)
                return -1;
            switch (destination->type()) {
            case PdfObj::Array:
                return pageOfTarget(PdfObjPtr<PdfObjArray>(destination)->getObj(0));
            case PdfObj::Dictionary: // a named destination's value may be a dictionary with /D
                destination = PdfObjPtr<PdfObjDictionary>(destination)->getObj("D");
                break;
            case PdfObj::Name:
                destination = fromDestsDictionary(PdfObjPtr<PdfObjName>(destination)->name());
                break;
            case PdfObj::String:
                destination = fromNameTree(PdfObjPtr<PdfObjString>(destination)->value());
                break;
            default:
                return -1;
            }
        }
        return -1;
    }

    // A destination's first element: a page object, or (in files made for other files) a number.
    int pageOfTarget(const PdfObjPtr<PdfObj>& target)
    {
        if (const auto reference = as<PdfObjIndirectRef>(target, PdfObj::IndirectRef)) {
            const auto& indexes = pageIndexes();
            // An object number that is not among the pages found gives -1, the same as no
            // destination.
            const auto found = indexes.find(reference->refNumber());
            return found == indexes.end() ? -1 : found->second;
        }
        // A number is taken as an index counted from 0, so 7 means the eighth page. It is not
        // compared with the number of pages in the file. The upper limit is tested first because
        // converting a double that does not fit an int is undefined.
        if (const auto number = as<PdfObjNumeric>(target, PdfObj::Numeric); number && number->value() >= 0)
            return number->value() < double(INT32_MAX) ? int(number->value()) : -1;
        return -1;
    }

    // The catalog's /Dests dictionary (PDF 1.1 names).
    PdfObjPtr<PdfObj> fromDestsDictionary(const std::string& name)
    {
        const auto dests = dictionary(m_file.getCatalogDictionary()->getObj("Dests"));
        return dests ? dests->getObj(name) : PdfObjPtr<PdfObj>();
    }

    // The /Names /Dests name tree, walked without recursion and within the node budget.
    PdfObjPtr<PdfObj> fromNameTree(const BinaryData& key)
    {
        const auto names = dictionary(m_file.getCatalogDictionary()->getObj("Names"));
        if (!names)
            return {};
        // Names are compared as raw bytes with their length, so a zero byte inside a key does not
        // cut it short.
        const std::string wanted(reinterpret_cast<const char*>(key.GetData()), key.GetDataSize());
        std::vector<PdfObjPtr<PdfObj>> nodes{names->getObj("Dests")};
        std::unordered_set<std::uint32_t> seen;
        // The counter belongs to the reader and is not reset here: all name lookups and the page
        // walk together visit at most 200000 nodes. Once it is spent, a lookup ends without a
        // result and the entry has no page.
        while (!nodes.empty() && m_treeNodes++ < DocumentOutline::kMaxTreeNodes) {
            const PdfObjPtr<PdfObj> reference = nodes.back();
            nodes.pop_back();
            // The set is new for each lookup, as later names must be able to pass through the same
            // nodes again. It only stops a loop within one walk.
            if (const auto ref = as<PdfObjIndirectRef>(reference, PdfObj::IndirectRef);
                ref && !seen.insert(ref->refNumber()).second)
                continue;
            const auto node = dictionary(reference);
            if (!node)
                continue;
            if (const auto pairs = as<PdfObjArray>(resolved(node->getObj("Names")), PdfObj::Array)) {
                // The array alternates name and value, so the step is 2 and a last name without a
                // value is ignored. The value is returned as stored; pageOfDestination resolves it
                // on its next turn.
                for (std::uint32_t i = 0; i + 1 < pairs->count(); i += 2) {
                    const auto name = as<PdfObjString>(resolved(pairs->getObj(i)), PdfObj::String);
                    if (name && std::string(reinterpret_cast<const char*>(name->value().GetData()),
                                            name->value().GetDataSize()) == wanted)
                        return pairs->getObj(i + 1);
                }
            }
            if (const auto kids = as<PdfObjArray>(resolved(node->getObj("Kids")), PdfObj::Array)) {
                // The search does not rely on the tree's sorted order but may visit every node, so
                // the order in which kids are taken from the stack does not matter here.
                for (std::uint32_t i = 0; i < kids->count(); ++i)
                    nodes.push_back(kids->getObj(i));
            }
        }
        return {};
    }

    // Page object number to page index, from the page tree walked in order once, without
    // recursion, within the node budget; a node met twice is skipped.
    const std::unordered_map<std::uint32_t, int>& pageIndexes()
    {
        // Later destinations reuse the finished map, so the page tree is walked once per reader,
        // and not at all when no destination refers to a page object.
        if (m_pageIndexes)
            return *m_pageIndexes;
        m_pageIndexes.emplace();
        std::vector<PdfObjPtr<PdfObj>> nodes{m_file.getCatalogDictionary()->getObj("Pages")};
        std::unordered_set<std::uint32_t> seen;
        int index = 0;
        while (!nodes.empty() && m_treeNodes++ < DocumentOutline::kMaxTreeNodes) {
            const PdfObjPtr<PdfObj> reference = nodes.back();
            nodes.pop_back();
            const auto ref = as<PdfObjIndirectRef>(reference, PdfObj::IndirectRef);
            if (ref && !seen.insert(ref->refNumber()).second)
                continue;
            const auto node = dictionary(reference);
            if (!node)
                continue;
            const auto kids = as<PdfObjArray>(resolved(node->getObj("Kids")), PdfObj::Array);
            if (!kids) { // a leaf: a page
                if (ref)
                    m_pageIndexes->emplace(ref->refNumber(), index);
                // A page stored directly in its parent has no number to be found by, but is still
                // counted, so that the pages after it keep their right index.
                ++index;
                continue;
            }
            // Pushing backwards makes the stack give the kids in document order. If the first kid
            // holds two pages and the second kid is a page, they get the indexes 0, 1 and 2.
            for (std::uint32_t i = kids->count(); i > 0; --i) // the first kid on top
                nodes.push_back(kids->getObj(i - 1));
        }
        return *m_pageIndexes;
    }

    PdfFileOperator& m_file;
    // Object numbers of outline items only; the tree walks keep sets of their own.
    std::unordered_set<std::uint32_t> m_visited;
    std::optional<std::unordered_map<std::uint32_t, int>> m_pageIndexes;
    int m_treeNodes = 0;
};

} // namespace

DocumentOutline DocumentOutline::read(PdfFileOperator& file)
{
    DocumentOutline outline;
    try {
        // The reader fills the outline's own members, so both handlers below need only mark the
        // result as incomplete.
        OutlineReader(file).read(outline.m_entries, outline.m_truncated);
    } catch (const Exception& error) {
        qWarning().noquote() << "outline read in part:" << error.what();
        outline.m_truncated = true;
    } catch (const std::exception& error) {
        qWarning().noquote() << "outline read in part:" << error.what();
        outline.m_truncated = true;
    }
    return outline;
}

DocumentOutline DocumentOutline::readFile(const QString& path)
{
    PdfFileOperator file;
    try {
        // A file that does not open gives an empty outline that is not marked as truncated. The
        // entries hold copies of their titles, so the result outlives the mapped file.
        file.open(path.toStdString(), DataProviderMemoryMapFile);
    } catch (const Exception& error) {
        qWarning().noquote() << "no outline:" << error.what();
        return {};
    }
    return read(file);
}
