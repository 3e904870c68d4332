/*
 * Pins down how a selected label path becomes a list of label IDs, and which contents those IDs
 * bring up. The first suite runs LabelIDsOfPath over a fixed label table, the next checks
 * IsShownUnder for one label and one tag, and the last passes label IDs to ContentsUnderLabels.
 * All three share the same fixed names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/LabelSelection.h"
#include "library/LibraryContents.h"

using namespace VellumLibrary;

namespace {

// All Contents and Unlabeled serve as their own label IDs in the expectations below, while the
// name Trash stands for the ID _TRASH_BOX.
const FixedLabelNames kNames{"All Contents", "Unlabeled", "Trash"};

VellumDB_labeltable Label(const std::string& id, const std::string& name, int deleteFlag = 0)
{
    VellumDB_labeltable row;
    row.label_id = id;
    row.name = name;
    row.delete_flag = deleteFlag;
    return row;
}

// Table order differs from name order on purpose: the IDs come in table order.
const std::vector<VellumDB_labeltable> kLabels = {
    Label("novels", "Novels"),       Label("novel", "Novel"),       Label("sf", "Novels/SF"),
    Label("manga", "Comics/Manga"),  Label("old", "Novels/SF/Old"), Label("_TRASH_BOX", "Trash"),
    Label("novelsx", "NovelsExtra"),
};

struct PathCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Slashes separate the levels of a path; nullopt means that no label is selected.
    std::optional<std::string> path;
    std::vector<std::string> ids;
};

// googletest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failing parameter would show as raw bytes.
void PrintTo(const PathCase& pathCase, std::ostream* out)
{
    *out << pathCase.name;
}

class LabelIDsOfPathTest : public testing::TestWithParam<PathCase> { };

TEST_P(LabelIDsOfPathTest, StandsForTheLabelAndThoseBelowIt)
{
    EXPECT_EQ(LabelIDsOfPath(GetParam().path, kLabels, kNames), GetParam().ids);
}

// Paths match by whole levels: Novels takes in Novels/SF and Novels/SF/Old, but not NovelsExtra,
// and gives novels, sf, old. A leading All Contents may be left out. Comics has no row of its own
// yet still stands for the manga row below it, and a path that matches nothing falls back to
// Unlabeled.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelIDsOfPathTest,
    testing::Values(PathCase{"NoSelectionIsTheTrashBox", std::nullopt, {"_TRASH_BOX"}},
                    PathCase{"TrashBox", "Trash", {"_TRASH_BOX"}},
                    PathCase{"AllContents", "All Contents", {"All Contents"}},
                    PathCase{"Unlabeled", "All Contents/Unlabeled", {"Unlabeled"}},
                    PathCase{"NovelDoesNotTakeInNovels", "All Contents/Novel", {"novel"}},
                    PathCase{"SubLabelsInTableOrder", "All Contents/Novels", {"novels", "sf", "old"}},
                    PathCase{"StoredNameWithoutAllContents", "Novels/SF", {"sf", "old"}},
                    PathCase{"Leaf", "Novels/SF/Old", {"old"}}, PathCase{"NodeWithoutItsOwnRow", "Comics", {"manga"}},
                    PathCase{"UnknownLabelIsUnlabeled", "Poetry", {"Unlabeled"}}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// The first argument is a label ID, the second the content's tag, with nullopt for an untagged
// content. All Contents takes tagged and untagged ones but not those tagged _TRASH_BOX; an
// ordinary label wants its exact ID.
TEST(IsShownUnder, FollowsTheTagOfTheContent)
{
    EXPECT_TRUE(IsShownUnder("All Contents", std::nullopt, kNames));
    EXPECT_TRUE(IsShownUnder("All Contents", "novels", kNames));
    EXPECT_FALSE(IsShownUnder("All Contents", "_TRASH_BOX", kNames));
    EXPECT_TRUE(IsShownUnder("Unlabeled", std::nullopt, kNames));
    EXPECT_FALSE(IsShownUnder("Unlabeled", "novels", kNames));
    EXPECT_TRUE(IsShownUnder("novels", "novels", kNames));
    EXPECT_FALSE(IsShownUnder("novels", "novel", kNames));
    EXPECT_FALSE(IsShownUnder("novels", std::nullopt, kNames));
}

// The defaults describe an ordinary content: not recycled, not deleted, its file present. Contents
// 4, 5 and 6 below each change just one of these.
LibraryContent Content(std::int32_t id, std::optional<std::string> tag, int recycle = 0, int deleteFlag = 0,
                       bool fileExists = true)
{
    LibraryContent content;
    content.id = id;
    content.tag = std::move(tag);
    content.recycle = recycle;
    content.deleteFlag = deleteFlag;
    content.fileExists = fileExists;
    return content;
}

TEST(ContentsUnderLabels, ShowsWhatTheGridShows)
{
    const std::vector<LibraryContent> contents = {
        Content(1, "novels"),     Content(2, "sf"),           Content(3, std::nullopt),
        Content(4, "novels", 1),  Content(5, "novels", 0, 1), Content(6, "sf", 0, 0, false),
        Content(7, "_TRASH_BOX"), Content(8, "novel"),
    };
    // ContentsUnderLabels returns positions in the vector, not IDs: position 1 is content 2.
    // Mapping them lets the expectations name contents.
    const auto ids = [&](const std::vector<std::string>& labelIDs, bool withoutFile) {
        std::vector<std::int32_t> found;
        for (std::size_t position : ContentsUnderLabels(contents, labelIDs, kNames, withoutFile))
            found.push_back(contents[position].id);
        return found;
    };
    // Label by label, each in content order; the trash box's contents and deleted ones never.
    EXPECT_EQ(ids({"sf", "novels"}, false), (std::vector<std::int32_t>{2, 1}));
    // Content 6, whose file is absent, now joins the sf group after 2 and ahead of the novels
    // group.
    EXPECT_EQ(ids({"sf", "novels"}, true), (std::vector<std::int32_t>{2, 6, 1}));
    EXPECT_EQ(ids({"All Contents"}, false), (std::vector<std::int32_t>{1, 2, 3, 8}));
    EXPECT_EQ(ids({"Unlabeled"}, false), (std::vector<std::int32_t>{3}));
    // Content 4 is here for its recycle flag although its tag is novels; content 7 carries the
    // trash box's ID as its tag and is not listed.
    EXPECT_EQ(ids({"_TRASH_BOX"}, false), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(ids({"novel"}, false), (std::vector<std::int32_t>{8}));
}

} // namespace
