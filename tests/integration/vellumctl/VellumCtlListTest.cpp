/*
 * Checks what vellumctl list, search, labels and info print for one fixed library: which contents
 * appear, in what order, and in which form. The fixture fills a fresh library before each test,
 * and the tests then only read it through the program. Plain listings are reduced to their titles
 * and compared as ordered lists, so a wrong order fails just as a wrong selection does. The
 * expected orders rest on the download dates, which follow the order of the add() calls in
 * SetUp().
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/integration/vellumctl/CtlLibrary.h"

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
        // Reads up to four columns and keeps the last one read: "a\tb\tc\tLoose\tx" gives "Loose".
        // The count is tested before the read, so a fifth column can't overwrite the title. A line
        // without tabs yields its whole text, so a heading line would show up as an extra title.
        for (int i = 0; i < 4 && std::getline(columns, column, '\t'); ++i) { }
        titles.push_back(column);
    }
    return titles;
}

// Gives each test its own bundle with five labels and nine contents. Binned is in the trash box
// and Gone is flagged as deleted, which leaves seven contents for a plain listing. Adding a
// content or moving an add() call changes the dates, and with them the expected orders below.
class VellumCtlListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The library must exist before rows can be written into it.
        ASSERT_EQ(m_bundle.run({"init"}).exitCode, 0);
        // Table order differs from name order: a label's contents come label by label.
        const std::string novels = m_library.addLabel("Novels");
        const std::string novel = m_library.addLabel("Novel");
        const std::string sf = m_library.addLabel("Novels/SF");
        const std::string manga = m_library.addLabel("Comics/Manga");
        const std::string old = m_library.addLabel("Novels/SF/Old");
        add({.title = "Novel book",
             .labelId = novel,
             .author = "Émile Zola",
             .distributor = "Bravo",
             .lastAccessDate = "2026-02-03 00:00:00"});
        add({.title = "Novels book",
             .labelId = novels,
             .author = "anne",
             .distributor = "alpha",
             .keywords = "classique"});
        add({.title = "SF book",
             .labelId = sf,
             .author = "Zed",
             .distributor = "Charlie",
             .lastAccessDate = "2026-02-01 00:00:00"});
        add({.title = "Old SF", .labelId = old, .author = "bob", .distributor = "delta"});
        add({.title = "Manga", .labelId = manga, .author = "カイト", .distributor = "Ｅｃｈｏ"});
        add({.title = "Loose"});
        add({.title = "Binned", .labelId = novels, .recycle = 1});
        // No listing in these tests expects this title, not even the trash box's.
        add({.title = "Gone", .labelId = novels, .deleteFlag = 1});
        add({.title = "Not downloaded", .labelId = sf, .author = "Carl", .withFile = false});
    }

    // Each content is downloaded a day after the one before.
    void add(TestContent content)
    {
        // Replaces whatever date the caller gave: Novel book gets January 1, Loose January 6 and
        // Not downloaded January 9.
        content.downloadDate = date(++m_day);
        m_library.addContent(content);
    }

    // Good for days 1 to 9 only, since the zero is fixed: day 10 would give "2026-01-010". The
    // nine contents of SetUp() use up that range.
    static std::string date(int day) { return "2026-01-0" + std::to_string(day) + " 00:00:00"; }
    std::vector<std::string> titles(const std::vector<std::string>& args)
    {
        const auto result = m_bundle.run(args);
        // EXPECT, not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a failed run the test goes on with whatever was printed.
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return TitlesOf(result.out);
    }
    nlohmann::json json(const std::vector<std::string>& args)
    {
        const auto result = m_bundle.run(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // parse() throws on text that is not JSON and on anything after the document, so a stray
        // message on standard output fails the test.
        return nlohmann::json::parse(result.out);
    }

    int m_day = 0;
    // The bundle must be declared before the library, whose initializer reads the bundle's path.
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
    // "Novels" shows the order by label: its own Novels book (day 2) comes first, then Novels/SF
    // with Not downloaded (day 9) and SF book (day 3), then Old SF from Novels/SF/Old. "All
    // Contents" is ordered by date alone, across labels, and equals a listing without options. In
    // front of another label, "All Contents/" changes nothing.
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
        {{"--label", "All Contents"},
         {"Not downloaded", "Loose", "Manga", "Old SF", "SF book", "Novels book", "Novel book"}},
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
    // "Nov" begins both Novel and Novels, so this also shows that a label has to be given in full.
    const auto result = m_bundle.run({"list", "--label", "Nov"});
    EXPECT_EQ(result.exitCode, 1);
    // The whole of standard error is compared, so no details may follow when --verbose is absent.
    EXPECT_EQ(result.err, "vellumctl: no label \"Nov\".\n");
    EXPECT_TRUE(result.out.empty());
}

// The same failure with --verbose (before the command or among its options) adds the details.
TEST_F(VellumCtlListTest, VerboseAddsTheDetailsOfAnError)
{
    for (const auto& args : {std::vector<std::string>{"--verbose", "list", "--label", "Nov"},
                             std::vector<std::string>{"list", "--label", "Nov", "--verbose"}}) {
        const auto result = m_bundle.run(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err.rfind("vellumctl: no label \"Nov\".\ndetails: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("QNInvalidParam"), std::string::npos) << result.err;
    }
}

TEST_F(VellumCtlListTest, SortsByEveryFieldBothWays)
{
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> titles;
    };
    // Reversing is not always a mirror image. By distributor, Not downloaded (day 9) and Loose
    // (day 6) have no name, and they keep that order both ways. By last opening, only Novel book
    // (February 3) and SF book (February 1) change places; the five unopened contents stay as they
    // are.
    const Case cases[] = {
        {{}, {"Not downloaded", "Loose", "Manga", "Old SF", "SF book", "Novels book", "Novel book"}},
        {{"--reverse"}, {"Novel book", "Novels book", "SF book", "Old SF", "Manga", "Loose", "Not downloaded"}},
        {{"--sort", "title"}, {"Loose", "Manga", "Not downloaded", "Novel book", "Novels book", "Old SF", "SF book"}},
        {{"--sort", "title", "--reverse"},
         {"SF book", "Old SF", "Novels book", "Novel book", "Not downloaded", "Manga", "Loose"}},
        // Case and accents do not count ("Émile" between "Carl" and "Zed"); no author comes first.
        {{"--sort", "author"}, {"Loose", "Novels book", "Old SF", "Not downloaded", "Novel book", "SF book", "Manga"}},
        {{"--sort", "author", "--reverse"},
         {"Manga", "SF book", "Novel book", "Not downloaded", "Old SF", "Novels book", "Loose"}},
        // Full-width "Ｅｃｈｏ" sorts as "echo"; equal keys keep newest download first.
        {{"--sort", "distributor"},
         {"Not downloaded", "Loose", "Novels book", "Novel book", "SF book", "Old SF", "Manga"}},
        {{"--sort", "distributor", "--reverse"},
         {"Manga", "Old SF", "SF book", "Novel book", "Novels book", "Not downloaded", "Loose"}},
        // Dates come newest first, as a first click on the window's heading sorts them.
        {{"--sort", "downloaded"},
         {"Not downloaded", "Loose", "Manga", "Old SF", "SF book", "Novels book", "Novel book"}},
        {{"--sort", "downloaded", "--reverse"},
         {"Novel book", "Novels book", "SF book", "Old SF", "Manga", "Loose", "Not downloaded"}},
        // Never opened comes last both ways, newest download first among them.
        {{"--sort", "last-opened"},
         {"Novel book", "SF book", "Not downloaded", "Loose", "Manga", "Old SF", "Novels book"}},
        {{"--sort", "last-opened", "--reverse"},
         {"SF book", "Novel book", "Not downloaded", "Loose", "Manga", "Old SF", "Novels book"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"list"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(titles(args), c.titles) << testing::PrintToString(c.options);
    }
}

TEST_F(VellumCtlListTest, SearchWantsEveryWordInTitleAuthorDistributorOrKeywords)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> titles;
    };
    // Words may match in different fields ("zola" the author, "bravo" the distributor) but must
    // belong to one content, so "zola" with "zed" finds nothing. One argument may hold several
    // words, as "ZOLA émile" does. Accents, case and character width do not count: "echo" finds
    // "Ｅｃｈｏ" and half-width "ｶｲﾄ" finds "カイト". With a label the order goes by label again, so
    // Novels book precedes the newer SF book.
    const Case cases[] = {
        {{"zola"}, {"Novel book"}},
        {{"emile"}, {"Novel book"}},
        {{"ZOLA émile"}, {"Novel book"}},
        {{"zola", "bravo"}, {"Novel book"}},
        {{"book"}, {"SF book", "Novels book", "Novel book"}},
        {{"classique"}, {"Novels book"}},
        {{"echo"}, {"Manga"}},
        {{"ｶｲﾄ"}, {"Manga"}},
        {{"zola", "zed"}, {}},
        {{"tolstoy"}, {}},
        {{"book", "--label", "Novels"}, {"Novels book", "SF book"}},
        {{"book", "--sort", "title"}, {"Novel book", "Novels book", "SF book"}},
        {{"binned", "--trash"}, {"Binned"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"search"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // titles() also demands exit code 0, so a search that finds nothing counts as a success.
        EXPECT_EQ(titles(args), c.titles) << testing::PrintToString(c.args);
    }
}

// Each --json output is one document a JSON parser reads, with numbers and flags as such.
TEST_F(VellumCtlListTest, JsonOutputIsOneDocument)
{
    const nlohmann::json list = json({"list", "--json"});
    ASSERT_TRUE(list.is_array());
    // Nine contents less Binned and Gone. Index 0 is the newest download and index 6 the oldest.
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0]["title"], "Not downloaded");
    EXPECT_EQ(list[0]["file_present"], false);
    EXPECT_EQ(list[0]["label"], "Novels/SF");
    EXPECT_TRUE(list[0]["last_opened"].is_null());
    EXPECT_EQ(list[6]["title"], "Novel book");
    EXPECT_EQ(list[6]["author"], "Émile Zola");
    EXPECT_EQ(list[6]["file_present"], true);
    EXPECT_EQ(list[6]["last_opened"], "2026-02-03 00:00:00");
    EXPECT_TRUE(list[6]["id"].is_number_integer());

    const nlohmann::json found = json({"search", "classique", "--json"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["keywords"], "classique");
    // No match still gives a document, an empty array.
    EXPECT_EQ(json({"search", "tolstoy", "--json"}), nlohmann::json::array());

    const nlohmann::json labels = json({"labels", "--json"});
    ASSERT_TRUE(labels.is_array());
    std::vector<std::string> names;
    for (const auto& label : labels)
        names.push_back(label["name"]);
    EXPECT_NE(std::find(names.begin(), names.end(), "Novels/SF/Old"), names.end()) << labels.dump();

    const nlohmann::json library = json({"info", "--json"});
    EXPECT_EQ(library["library_id"].get<std::string>().size(), 32u);
    // The plain output says "off" for the normal mode; the JSON has null instead.
    EXPECT_TRUE(library["debug_mode"].is_null());

    // The id comes from the listing, since the database assigns it. With an operand, info
    // describes that content and not the library.
    const nlohmann::json content = json({"info", std::to_string(list[6]["id"].get<int>()), "--json"});
    EXPECT_EQ(content["title"], "Novel book");
    EXPECT_EQ(content["label"], "Novel");
    // Only the type is checked here; the content's file is the tiny placeholder, which holds no
    // page objects.
    EXPECT_TRUE(content["pages"].is_number_integer());
    EXPECT_TRUE(content["stores"].is_array());
}

} // namespace
