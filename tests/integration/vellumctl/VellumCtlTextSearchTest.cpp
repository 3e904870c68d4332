/*
 * Checks the full-text side of vellumctl: index reads the text of the contents' PDF files, and
 * search --text answers from that index with page, snippet and marks. The fixture writes three
 * small PDFs with known words into a fresh library. Nothing is indexed in SetUp(), so each test
 * starts without an index and has to run index before it can search.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/integration/vellumctl/CtlLibrary.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/pdf/TextPdf.h"

using namespace ctltest;

namespace {

class VellumCtlTextSearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_bundle.run({"init"}).exitCode, 0);
        m_whale = add("Moby-Dick", {{"Call me Ishmael."}, {"the white whale, the Pequod's quarry"}});
        m_cat = add("吾輩は猫である", {{"吾輩は猫である。名前はまだ無い。"}});
        m_other = add("Another", {{"a whale of a time"}});
    }

    std::int32_t add(const std::string& title, const std::vector<std::vector<std::string>>& pages)
    {
        // A running number names the file, because titles may hold any characters.
        const std::string path = m_files.file(std::to_string(++m_count) + ".pdf");
        TextPdf::write(path, pages);
        return m_library.addContent({.title = title, .fileFrom = path});
    }

    nlohmann::json json(const std::vector<std::string>& args)
    {
        const auto result = m_bundle.run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return nlohmann::json::parse(result.out);
    }

    // The order of the members matters: the cache path is taken from m_files, and XDG_CACHE_HOME
    // has to be set before SetUp() runs vellumctl, so that the runs use the temporary cache
    // folder.
    ScopedTempDir m_files;
    ScopedEnv m_cache{"XDG_CACHE_HOME", m_files.file("cache")};
    CtlBundle m_bundle;
    CtlLibrary m_library{m_bundle};
    int m_count = 0;
    std::int32_t m_whale = 0;
    std::int32_t m_cat = 0;
    std::int32_t m_other = 0;
};

TEST_F(VellumCtlTextSearchTest, IndexesThenFindsWordsWithPageAndSnippet)
{
    const auto first = m_bundle.run({"search", "--text", "whale"});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_NE(first.err.find("vellumctl index"), std::string::npos) << first.err;

    const nlohmann::json indexed = json({"index", "--json"});
    EXPECT_EQ(indexed["indexed"], 3);
    EXPECT_EQ(indexed["not_indexed"], 0);

    // Both terms must hold. Another has "whale" but not the quoted phrase, which leaves page 2 of
    // Moby-Dick; pages count from 1.
    const nlohmann::json hits = json({"search", "--text", "WHALE", "\"white whale\"", "--json"});
    ASSERT_EQ(hits.size(), 1u) << hits.dump();
    EXPECT_EQ(hits[0]["id"], m_whale);
    EXPECT_EQ(hits[0]["title"], "Moby-Dick");
    EXPECT_EQ(hits[0]["page"], 2);
    const std::string snippet = hits[0]["snippet"];
    EXPECT_NE(snippet.find("white whale"), std::string::npos) << snippet;
    ASSERT_FALSE(hits[0]["marks"].empty());

    const nlohmann::json cat = json({"search", "--text", "名前", "--json"});
    ASSERT_EQ(cat.size(), 1u);
    EXPECT_EQ(cat[0]["id"], m_cat);
    // Marks count characters, as a JSON reader does.
    const auto mark = cat[0]["marks"][0];
    // "名前" follows eight characters, so the mark must be 8; a count of UTF-8 bytes would give 24.
    const std::u32string marked = std::u32string(U"吾輩は猫である。名前はまだ無い。").substr(mark[0], 2);
    EXPECT_EQ(marked, U"名前");

    // A quoted phrase keeps its word order, and the text has only "white whale".
    EXPECT_TRUE(json({"search", "--text", "\"whale white\"", "--json"}).empty());
}

TEST_F(VellumCtlTextSearchTest, StatusAndRebuild)
{
    const auto plain = m_bundle.run({"index"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "indexed: 3\nnot indexed: 0\nremoved: 0\nunchanged: 0\n");
    const nlohmann::json status = json({"index", "--status", "--json"});
    EXPECT_EQ(status["indexed"], 3);
    // Under --status this is a collection, not the number that a plain index run reports; empty()
    // would be false for a 0.
    EXPECT_TRUE(status["not_indexed"].empty());
    // Two pages of Moby-Dick and one from each of the other two.
    EXPECT_EQ(status["pages"], 4);
    EXPECT_GT(status["index_bytes"].get<std::int64_t>(), status["text_bytes"].get<std::int64_t>());

    const nlohmann::json again = json({"index", "--json"});
    EXPECT_EQ(again["indexed"], 0);
    EXPECT_EQ(again["unchanged"], 3);
    // Rebuilding takes up all three again although no file has changed.
    const nlohmann::json rebuilt = json({"index", "--rebuild", "--json"});
    EXPECT_EQ(rebuilt["indexed"], 3);

    EXPECT_EQ(m_bundle.run({"index", "--status", "--rebuild"}).exitCode, 2);
    EXPECT_EQ(m_bundle.run({"search", "--text", "whale", "--trash"}).exitCode, 2);
}

} // namespace
