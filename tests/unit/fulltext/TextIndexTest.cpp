/*
 * Checks the full-text index from storing to searching: pages are stored under a content id, typed
 * text becomes a query, and hits come back ranked, with a page number and a marked snippet. The
 * fixture opens an index file in a temporary folder and stores four small documents before each
 * test, so a test may replace or remove them freely. The last test works without the fixture,
 * because its damaged file must be there before the index is opened.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "fulltext/TextIndex.h"
#include "fulltext/TextQuery.h"
#include "tests/support/ScopedTempDir.h"

using namespace VellumText;

namespace {

class TextIndexTest : public testing::Test {
protected:
    // Contents 1 and 3 both hold quick and brown, but only 1 has them side by side in that order,
    // which separates the phrase cases from the plain ones. The word fox stands once in 1 and six
    // times in 4, which settles the ranking test.
    void SetUp() override
    {
        store(1, {"The quick brown fox jumps over the lazy dog.", "", "A Résumé of CAFÉ society in Zürich."});
        store(2, {"日本語の本を読む。東京都に住んでいます。", "カタカナとひらがな"});
        store(3, {"brown paper, quick thinking", "Ｆｕｌｌ－ｗｉｄｔｈ ＡＢＣ letters"});
        store(4, {"fox fox fox fox: the fox page", "a fox"});
    }

    void store(std::int32_t id, const std::vector<std::string>& pages)
    {
        IndexedDocument document;
        document.contentId = id;
        document.contentsKey = "key" + std::to_string(id);
        document.file = {100 + id, 1000};
        m_index.store(document, pages);
    }

    std::vector<std::int32_t> found(const std::string& typed)
    {
        std::vector<std::int32_t> ids;
        for (const TextHit& hit : m_index.search(typed, 10))
            ids.push_back(hit.contentId);
        // search gives the best hit first; sorting by id lets the cases list their ids without
        // depending on the ranking.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The folder is declared before the index, so it exists when the index file is created and is
    // destroyed after the index.
    ScopedTempDir m_folder;
    TextIndex m_index{m_folder.file("cache/text-index/library.sqlite")};
};

TEST_F(TextIndexTest, FindsWordsAsTheLibrarySearchFoldsThem)
{
    struct Case {
        const char* name;
        const char* typed;
        std::vector<std::int32_t> ids;
    };
    // In the operator case content 1 holds fox and lazy but neither "near" nor "or", so taking the
    // operators as words finds nothing. In the same way, no content holds both "text" and "fox".
    const Case cases[] = {
        {"an English word", "lazy", {1}},
        {"every word must be found", "quick brown", {1, 3}},
        {"case does not matter", "LAZY Dog", {1}},
        {"accents folded in the text", "resume cafe zurich", {1}},
        {"accents folded in the search", "RÉSUMÉ", {1}},
        {"full-width forms folded", "abc full", {3}},
        {"a two-character Japanese word", "日本", {2}},
        {"a longer Japanese word", "東京都", {2}},
        {"a word inside Japanese text", "読む", {2}},
        {"one Japanese character", "本", {2}},
        {"the last character of a run", "む", {2}},
        {"katakana", "カタカナ", {2}},
        {"Japanese that is not there", "大阪", {}},
        {"a phrase in order", "\"quick brown\"", {1}},
        {"a phrase out of order is not found", "\"brown quick\"", {}},
        {"a phrase across punctuation", "\"paper quick\"", {3}},
        {"a part of a word is no word", "qui", {}},
        {"search operators are plain words", "fox NEAR(lazy) OR", {}},
        {"a column filter is a plain word", "text:fox", {}},
        {"an unclosed quote runs to the end", "\"lazy dog", {1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.typed), c.ids) << c.name;
}

TEST_F(TextIndexTest, TypedTextWithoutWordsSearchesNothing)
{
    for (const char* typed : {"", "   ", "\"\"", "!?,.", "\"", "-"}) {
        // Expression gives no value when the typed text leaves no word, and search must then
        // return nothing instead of every content.
        EXPECT_FALSE(TextQuery::Expression(typed)) << typed;
        EXPECT_TRUE(m_index.search(typed, 10).empty()) << typed;
    }
}

TEST_F(TextIndexTest, HitsComeBestFirstWithTheirPageAndMarkedSnippet)
{
    const std::vector<TextHit> hits = m_index.search("fox", 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].contentId, 4); // many times before once
    EXPECT_EQ(hits[1].contentId, 1);
    ASSERT_FALSE(hits[1].marks.empty());
    // A mark is a pair of byte offsets into the snippet, the end exclusive, so the length is end -
    // start.
    const auto [start, end] = hits[1].marks[0];
    EXPECT_EQ(hits[1].snippet.substr(start, end - start), "fox");

    const std::vector<TextHit> japanese = m_index.search("ひらがな", 10);
    ASSERT_EQ(japanese.size(), 1u);
    // Pages count from 1: ひらがな stands in the second string stored for content 2.
    EXPECT_EQ(japanese[0].page, 2);
    // The four characters must come back as one mark, although a single character can be searched
    // on its own.
    ASSERT_EQ(japanese[0].marks.size(), 1u);
    EXPECT_EQ(japanese[0].snippet.substr(japanese[0].marks[0].first,
                                         japanese[0].marks[0].second - japanese[0].marks[0].first),
              "ひらがな");
}

TEST_F(TextIndexTest, StoringAgainReplacesAndRemovingForgets)
{
    // Content 1 shrinks from three pages to one. Its old pages must go with it, or lazy would
    // still be found.
    store(1, {"completely new words"});
    EXPECT_EQ(found("lazy"), std::vector<std::int32_t>{});
    EXPECT_EQ(found("completely"), std::vector<std::int32_t>{1});
    m_index.remove(2);
    EXPECT_EQ(found("日本"), std::vector<std::int32_t>{});
    IndexedDocument skipped;
    skipped.contentId = 3;
    skipped.notIndexedReason = "it is protected by a password";
    // Storing a reason with no pages also drops the text that content 3 had, so brown is no longer
    // found there.
    m_index.store(skipped, {});
    EXPECT_EQ(found("brown"), std::vector<std::int32_t>{});

    const IndexStatus status = m_index.status();
    // Of the four contents 1 and 4 are indexed and 3 is skipped; 2 was removed and counts in
    // neither number.
    EXPECT_EQ(status.indexed, 2u);
    ASSERT_EQ(status.skipped.size(), 1u);
    EXPECT_EQ(status.skipped[0].contentId, 3);
    EXPECT_EQ(status.skipped[0].notIndexedReason, "it is protected by a password");
    EXPECT_EQ(status.pages, 3); // content 1's page, content 4's two
}

TEST_F(TextIndexTest, TheIndexIsPrivateToTheUserAndOpensAgain)
{
    struct stat info { };
    ASSERT_EQ(::stat(m_index.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(m_folder.file("cache/text-index").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A second index on the same path, opened while the first still exists, must see all four
    // stored documents.
    TextIndex again(m_index.path());
    EXPECT_EQ(again.documents().size(), 4u);
    EXPECT_EQ(again.search("lazy", 10).size(), 1u);
}

TEST(TextIndexFileTest, ADamagedIndexIsMadeAnew)
{
    const ScopedTempDir folder;
    const std::string path = folder.file("index.sqlite");
    // Sixty-four runs of 128 x characters are no SQLite header, so the file cannot be read as a
    // database. The temporary stream closes at the end of this statement, before the index opens
    // the path.
    std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
    TextIndex index(path);
    EXPECT_TRUE(index.documents().empty());
    IndexedDocument document;
    document.contentId = 7;
    index.store(document, {"found again"});
    EXPECT_EQ(index.search("again", 10).size(), 1u);
}

} // namespace
