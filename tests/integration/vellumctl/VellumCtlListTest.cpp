#include <gtest/gtest.h>

#include <sstream>

#include "CtlLibrary.h"

using namespace ctltest;

namespace {

// The titles of a listing, in order (the fourth column of each line).
std::vector<std::string> TitlesOf(const std::string& listing)
{
    std::vector<std::string> titles;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream columns(line);
        std::string column;
        for (int i = 0; i < 4 && std::getline(columns, column, '\t'); ++i) {
        }
        titles.push_back(column);
    }
    return titles;
}

class VellumCtlListTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_bundle.run({"init"}).exitCode, 0);
        // Table order differs from name order: a label's contents come label by label.
        const std::string novels = m_library.addLabel("Novels");
        const std::string novel = m_library.addLabel("Novel");
        const std::string sf = m_library.addLabel("Novels/SF");
        const std::string manga = m_library.addLabel("Comics/Manga");
        const std::string old = m_library.addLabel("Novels/SF/Old");
        add("Novel book", novel, 1);
        add("Novels book", novels, 2);
        add("SF book", sf, 3);
        add("Old SF", old, 4);
        add("Manga", manga, 5);
        add("Loose", std::nullopt, 6);
        m_library.addContent({.title = "Binned", .labelId = novels, .downloadDate = date(7), .recycle = 1});
        m_library.addContent({.title = "Gone", .labelId = novels, .downloadDate = date(8), .deleteFlag = 1});
        m_library.addContent({.title = "Not downloaded", .labelId = sf, .downloadDate = date(9), .withFile = false});
    }

    static std::string date(int day) { return "2026-01-0" + std::to_string(day) + " 00:00:00"; }
    void add(const std::string& title, std::optional<std::string> label, int day)
    {
        m_library.addContent({.title = title, .labelId = std::move(label), .downloadDate = date(day)});
    }

    CtlBundle m_bundle;
    CtlLibrary m_library{m_bundle};
};

// What a label lists is what the window shows for it: its sub-labels too, never a label whose name
// merely begins alike, the trash box's contents only in the trash box; newest download first within
// each label. Contents not downloaded yet are listed as well (their file column says "no").
TEST_F(VellumCtlListTest, ALabelListsItsSubLabelsAsTheWindowShowsThem)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {{"--label", "Novel"}, {"Novel book"}},
        {{"--label", "Novels"}, {"Novels book", "Not downloaded", "SF book", "Old SF"}},
        {{"--label", "All Contents/Novels/SF"}, {"Not downloaded", "SF book", "Old SF"}},
        {{"--label", "Novels/SF/Old"}, {"Old SF"}},
        {{"--label", "Comics"}, {"Manga"}},
        {{"--label", "Unlabeled"}, {"Loose"}},
        {{"--label", "All Contents/Unlabeled"}, {"Loose"}},
        {{"--label", "Trash"}, {"Binned"}},
        {{"--trash"}, {"Binned"}},
        {{"--label", "All Contents"}, {"Not downloaded", "Loose", "Manga", "Old SF", "SF book", "Novels book", "Novel book"}},
        {{}, {"Not downloaded", "Loose", "Manga", "Old SF", "SF book", "Novels book", "Novel book"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"list"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = m_bundle.run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(TitlesOf(result.out), c.titles) << (c.options.empty() ? "" : c.options.back());
    }
}

TEST_F(VellumCtlListTest, AnUnknownLabelIsAFailure)
{
    const auto result = m_bundle.run({"list", "--label", "Nov"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("no label \"Nov\".\n", 0), 0u) << result.err;
    EXPECT_TRUE(result.out.empty());
}

} // namespace
