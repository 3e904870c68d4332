/*
 * Runs the indexer over PDF files written to a temporary folder and checks both its summary and
 * what the index holds afterwards. Each call of run builds a new extractor with the given limits
 * but keeps the same index, so the counts of a later run depend on the runs before it. Tests
 * change the library by editing m_sources or rewriting a file, then run again.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fulltext/TextExtractor.h"
#include "fulltext/TextIndex.h"
#include "fulltext/TextIndexer.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/pdf/TextPdf.h"

using namespace VellumText;

namespace {

// Generous for a small file on a busy machine, and far below what the endless file takes.
ExtractionLimits TestLimits()
{
    ExtractionLimits limits;
    limits.time = std::chrono::seconds(5);
    return limits;
}

class TextIndexerTest : public testing::Test {
protected:
    // The empty pages matter: "japanese" has three pages with nothing on the second, and "scanned"
    // has two pages without any text.
    void SetUp() override
    {
        TextPdf::write(pdf("english"), {{"Call me Ishmael. Some years ago,", "never mind how long precisely"},
                                        {"the whale was white"}});
        TextPdf::write(pdf("japanese"),
                       {{"吾輩は猫である。名前はまだ無い。"}, {}, {"どこで生れたかとんと見当がつかぬ。"}});
        TextPdf::write(pdf("french"), {{"À la recherche du temps perdu, Éditions Gallimard"}});
        TextPdf::write(pdf("scanned"), {{}, {}});
        m_sources = {source(1, "english"), source(2, "japanese"), source(3, "french"), source(4, "scanned")};
    }

    std::string pdf(const std::string& name) const { return m_folder.file(name + ".pdf"); }
    // Id, key and path follow from the arguments alone, so rewriting a PDF leaves its source
    // equal. The indexer has to notice the change from the file itself.
    TextSource source(std::int32_t id, const std::string& name) const { return {id, "key-" + name, pdf(name)}; }

    TextIndexer::Summary run(const ExtractionLimits& limits = TestLimits())
    {
        const TextExtractor extractor(TextExtractor::DefaultHelperPath(), limits);
        return TextIndexer(m_index, extractor).run(m_sources);
    }

    // The ids stay in ranking order, unsorted; the tests here expect at most one id from each
    // search.
    std::vector<std::int32_t> found(const std::string& typed)
    {
        std::vector<std::int32_t> ids;
        for (const TextHit& hit : m_index.search(typed, 10))
            ids.push_back(hit.contentId);
        return ids;
    }

    // No value means that the index has no record of the id. A file that could not be read does
    // have a record, with its reason, so the two cases can be told apart.
    std::optional<IndexedDocument> document(std::int32_t id)
    {
        for (IndexedDocument& document : m_index.documents())
            if (document.contentId == id)
                return document;
        return std::nullopt;
    }

    ScopedTempDir m_folder;
    TextIndex m_index{m_folder.file("index.sqlite")};
    std::vector<TextSource> m_sources;
};

TEST_F(TextIndexerTest, IndexesTheTextOfEveryPage)
{
    const TextIndexer::Summary summary = run();
    EXPECT_EQ(summary.indexed, 4u);
    EXPECT_EQ(summary.notIndexed, 0u);

    EXPECT_EQ(found("ishmael"), std::vector<std::int32_t>{1});
    EXPECT_EQ(found("\"never mind\""), std::vector<std::int32_t>{1});
    EXPECT_EQ(found("猫"), std::vector<std::int32_t>{2});
    EXPECT_EQ(found("名前"), std::vector<std::int32_t>{2});
    // Both words match without their accents and in another order than in the file, since they are
    // not typed as a phrase.
    EXPECT_EQ(found("editions recherche"), std::vector<std::int32_t>{3});
    const std::vector<TextHit> whale = m_index.search("WHALE", 10);
    ASSERT_EQ(whale.size(), 1u);
    EXPECT_EQ(whale[0].page, 2);
    const std::vector<TextHit> born = m_index.search("見当", 10);
    ASSERT_EQ(born.size(), 1u);
    // The empty second page still counts, so this text is on page 3 and not on page 2.
    EXPECT_EQ(born[0].page, 3);

    // Pages of images only are counted but hold no text.
    const auto scanned = document(4);
    ASSERT_TRUE(scanned);
    EXPECT_FALSE(scanned->notIndexedReason);
    EXPECT_EQ(scanned->pages, 2);
    EXPECT_EQ(scanned->textPages, 0);
    EXPECT_EQ(document(2)->textPages, 2);
}

TEST_F(TextIndexerTest, FollowsTheLibraryAsItChanges)
{
    run();
    // Nothing changed: nothing is read again.
    TextIndexer::Summary summary = run();
    EXPECT_EQ(summary.indexed, 0u);
    EXPECT_EQ(summary.unchanged, 4u);

    // A content removed from the library leaves the index; a changed file is read again.
    m_sources.erase(m_sources.begin() + 1);
    // The file is written anew under the same id, key and path, with no word "Gallimard" in it any
    // more.
    TextPdf::write(pdf("french"), {{"Du côté de chez Swann, nouvelle édition"}});
    summary = run();
    // Of the four contents known from the first run, "japanese" is gone from the list, "french" is
    // read again, and "english" and "scanned" stay as they were: 1 + 1 + 2.
    EXPECT_EQ(summary.removed, 1u);
    EXPECT_EQ(summary.indexed, 1u);
    EXPECT_EQ(summary.unchanged, 2u);
    EXPECT_EQ(found("猫"), std::vector<std::int32_t>{});
    EXPECT_EQ(found("gallimard"), std::vector<std::int32_t>{});
    EXPECT_EQ(found("cote swann"), std::vector<std::int32_t>{3});
    EXPECT_FALSE(document(2));
}

TEST_F(TextIndexerTest, AFileThatCannotBeReadIsRecordedWithItsReasonAndTheRestIndexed)
{
    TextPdf::writeEndless(pdf("endless"), 400, 200'000);
    // This one starts like a PDF but has no objects behind its header, so it fails for its content
    // and not for its time.
    std::ofstream(pdf("broken"), std::ios::binary) << "%PDF-1.4\nnothing else\n";
    m_sources.push_back(source(5, "endless"));
    m_sources.push_back(source(6, "broken"));
    ExtractionLimits limits = TestLimits();
    // The limit returns in the recorded reason, written with one decimal: 3 seconds becomes "3.0
    // seconds" below.
    limits.time = std::chrono::seconds(3);

    TextIndexer::Summary summary = run(limits);
    EXPECT_EQ(summary.indexed, 4u);
    EXPECT_EQ(summary.notIndexed, 2u);
    EXPECT_EQ(found("ishmael"), std::vector<std::int32_t>{1});
    // The record is asserted first because the next line dereferences it.
    ASSERT_TRUE(document(5));
    EXPECT_EQ(document(5)->notIndexedReason, "reading its text took longer than 3.0 seconds");
    ASSERT_TRUE(document(6));
    EXPECT_EQ(document(6)->notIndexedReason, "it is no PDF whose text can be read");

    // Skipped next time, unless the file changed.
    summary = run(limits);
    // notIndexed counts the failures of this run only. The two recorded ones now fall under
    // unchanged, together with the four indexed files: 4 + 2 = 6.
    EXPECT_EQ(summary.notIndexed, 0u);
    EXPECT_EQ(summary.unchanged, 6u);
    TextPdf::write(pdf("broken"), {{"mended at last"}});
    summary = run(limits);
    EXPECT_EQ(summary.indexed, 1u);
    EXPECT_EQ(found("mended"), std::vector<std::int32_t>{6});
    // A successful reading must also clear the old reason, or the content would be searchable and
    // still listed as skipped.
    EXPECT_FALSE(document(6)->notIndexedReason);
}

TEST_F(TextIndexerTest, LimitsOnPagesAndTextAreReasonsToo)
{
    ExtractionLimits limits = TestLimits();
    // The limit itself is allowed: "english" has exactly 2 pages and is indexed, while "japanese"
    // with 3 is refused.
    limits.maxPages = 2;
    run(limits);
    EXPECT_EQ(document(2)->notIndexedReason, "it has more than 2 pages");
    EXPECT_FALSE(document(1)->notIndexedReason);

    // An unchanged file is not read again, so its entry is removed to make the next run read it
    // under the new limit.
    m_index.remove(1);
    limits = TestLimits();
    // The first line of "english" alone takes 32 bytes, well over 10.
    limits.maxTextBytes = 10;
    run(limits);
    EXPECT_EQ(document(1)->notIndexedReason, "it holds more than 10 bytes of text");
}

} // namespace
