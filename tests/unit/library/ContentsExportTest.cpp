/*
 * Checks how a content leaves the library as a file: first the name built from author and title,
 * then the copy into a folder under a name that is still free. The name tests compare texts only,
 * while the copy tests work on real files in a temporary folder. There they check the returned
 * path, the files already present and what a failed copy leaves behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/ContentsExport.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTempDir.h"

using VellumLibrary::CopyWithoutOverwriting;
using VellumLibrary::ExportFileName;

namespace {

struct NameCase {
    const char* name;
    std::string author;
    std::string title;
    std::string file;
};

// GoogleTest calls PrintTo to show a parameter; without it a failure would print the raw bytes of
// the struct.
void PrintTo(const NameCase& nameCase, std::ostream* out)
{
    *out << nameCase.name;
}

class ExportFileNameTest : public testing::TestWithParam<NameCase> { };

TEST_P(ExportFileNameTest, IsSafeOnAnyFileSystem)
{
    EXPECT_EQ(ExportFileName(GetParam().author, GetParam().title), GetParam().file);
}

// Each refused character becomes one underscore, so "Now": with its quotes and colon turns into
// _Now__. In the invalid UTF-8 case the two stray bytes are replaced one by one and the bracket
// after them is kept. Device names are guarded even before a dot, as in LPT1.txt, but not as the
// start of a longer word such as Console.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFileNameTest,
    testing::Values(
        NameCase{"AuthorAndTitle", "Émile Zola", "Germinal", "Émile Zola - Germinal.pdf"},
        NameCase{"NoAuthor", "", "Germinal", "Germinal.pdf"}, NameCase{"NothingLeft", "", " .. ", "Untitled.pdf"},
        NameCase{"SlashesAndReservedCharacters", "A/B", "Why? \"Now\": <1|2>*\\", "A_B - Why_ _Now__ _1_2___.pdf"},
        NameCase{"ControlCharacters", "", "Line\nbreak\ttab", "Line_break_tab.pdf"},
        NameCase{"InvalidUtf8", "", "Bad\xFF\xC3(", "Bad__(.pdf"},
        NameCase{"DotsAndSpacesAtTheEnds", "", " .hidden title. ", "hidden title.pdf"},
        NameCase{"DeviceName", "", "con", "_con.pdf"}, NameCase{"DeviceNameWithDot", "", "LPT1.txt", "_LPT1.txt.pdf"},
        NameCase{"NotADeviceName", "", "Console", "Console.pdf"},
        NameCase{"JapaneseKept", "夏目漱石", "吾輩は猫である", "夏目漱石 - 吾輩は猫である.pdf"}));

TEST(ExportFileName, ALongTitleIsCutBetweenCharacters)
{
    std::string title;
    for (int i = 0; i < 100; ++i)
        title += "猫"; // three bytes each
    const std::string name = ExportFileName("", title);
    EXPECT_LE(name.size(), 204u);
    // The title has 300 bytes. 66 whole characters take 198; a 67th would make 201, and 205 with
    // ".pdf", over the 204 allowed above.
    EXPECT_EQ(name, std::string(title, 0, 198) + ".pdf");
}

TEST(CopyWithoutOverwriting, TakesTheNextFreeNumberAndKeepsWhatIsThere)
{
    ScopedTempDir dir;
    const std::filesystem::path base(dir.path());
    const std::filesystem::path source = base / "content.pdf";
    writeFile(source.string(), "new");
    const std::filesystem::path folder = base / "out";
    std::filesystem::create_directory(folder);
    writeFile((folder / "Zola - Germinal.pdf").string(), "mine");
    // The plain name and number 2 are both taken, so the copy has to try further and end at 3.
    writeFile((folder / "Zola - Germinal (2).pdf").string(), "mine too");

    const auto first = CopyWithoutOverwriting(source, folder, "Zola - Germinal.pdf");
    EXPECT_EQ(first, folder / "Zola - Germinal (3).pdf");
    EXPECT_EQ(readFile(first.string()), "new");
    EXPECT_EQ(readFile((folder / "Zola - Germinal.pdf").string()), "mine");
    EXPECT_EQ(readFile((folder / "Zola - Germinal (2).pdf").string()), "mine too");
    // A dangling link counts as taken: the copy never follows it.
    std::filesystem::create_symlink(base / "elsewhere", folder / "Other.pdf");
    // A check that follows links would call Other.pdf free, as its target does not exist. The name
    // itself has to be tested.
    EXPECT_EQ(CopyWithoutOverwriting(source, folder, "Other.pdf"), folder / "Other (2).pdf");
    EXPECT_FALSE(std::filesystem::exists(base / "elsewhere"));
}

TEST(CopyWithoutOverwriting, AFailureLeavesNoFileBehind)
{
    ScopedTempDir dir;
    const std::filesystem::path base(dir.path());
    const std::filesystem::path folder = base / "out";
    std::filesystem::create_directory(folder);
    // The source is missing, so the copy fails although the folder is fine; not even an empty
    // A.pdf may remain.
    EXPECT_THROW(CopyWithoutOverwriting(base / "missing.pdf", folder, "A.pdf"), std::filesystem::filesystem_error);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // Now the source exists, which leaves the missing folder as the only cause of the second
    // failure.
    writeFile((base / "content.pdf").string(), "x");
    EXPECT_THROW(CopyWithoutOverwriting(base / "content.pdf", base / "no-such-folder", "A.pdf"),
                 std::filesystem::filesystem_error);
}

} // namespace
