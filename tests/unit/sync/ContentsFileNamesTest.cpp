// New contents of a merge never get a file name another content's file or thumbnail holds.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "sync/ContentsFileNames.h"
#include "common/QNException.h"
#include "tests/support/ScopedTempDir.h"
#include "database/DatabaseStatement.h"
#include "database/VellumDBTransaction.h"

namespace {

// Three names are taken, each in a different place: "aaaaaaaa" in a content row, "bbbbbbbb" in a
// thumbnail row and "cccccccc" only as a file in the folder. The NULL and the empty name are rows
// that hold no name.
class ContentsFileNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VellumDBTransaction setup(database());
        for (const char* sql : {"CREATE TABLE library_contents(id INTEGER PRIMARY KEY, file_name TEXT)",
                                "CREATE TABLE library_contents_info(id INTEGER PRIMARY KEY, thumb_filename TEXT)",
                                "INSERT INTO library_contents(file_name) VALUES('aaaaaaaa'), (NULL)",
                                "INSERT INTO library_contents_info(thumb_filename) VALUES('bbbbbbbb'), ('')"})
            ASSERT_TRUE(VellumDBDetail::DatabaseStatement(setup.connection()->handle(), sql).execute()) << sql;
        // The tests open transactions of their own on this file, so the tables have to be
        // committed before they start.
        setup.Commit();
        std::ofstream(m_dir.path() + "/cccccccc") << "a downloaded file no row names";
    }

    std::string database() const { return m_dir.path() + "/library.db"; }

    // Gives the names in turn, then the last one again and again.
    static ContentsFileNames::Generator sequence(std::deque<std::string> names)
    {
        // The lambda is mutable because it removes names from its own copy of the list. The last
        // name is not removed, so front() stays valid as long as the list began with at least one
        // name.
        return [names]() mutable {
            std::string next = names.front();
            if (names.size() > 1)
                names.pop_front();
            return next;
        };
    }

    ScopedTempDir m_dir;
};

} // namespace

TEST_F(ContentsFileNamesTest, NamesInUseAreSkipped)
{
    struct Case {
        const char* name;
        std::deque<std::string> drawn;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a fresh name is used at once", {"dddddddd", "eeeeeeee"}, {"dddddddd", "eeeeeeee"}},
        {"a content file's name", {"aaaaaaaa", "dddddddd"}, {"dddddddd"}},
        {"a thumbnail's name", {"bbbbbbbb", "dddddddd"}, {"dddddddd"}},
        {"a file in the folder", {"cccccccc", "dddddddd"}, {"dddddddd"}},
        {"a name given earlier in the merge", {"dddddddd", "dddddddd", "eeeeeeee"}, {"dddddddd", "eeeeeeee"}},
    };
    for (const Case& c : cases) {
        // Nothing is committed and each case makes its own ContentsFileNames, so a name given in
        // one case is free again in the next: "dddddddd" is expected in all five.
        VellumDBTransaction merge(database());
        ContentsFileNames names(m_dir.path(), sequence(c.drawn));
        std::vector<std::string> given;
        // One Take() may draw several names. In the last case the first call gives "dddddddd"; the
        // second draws it again, passes over it and gives "eeeeeeee".
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            given.push_back(names.Take(merge));
        EXPECT_EQ(given, c.expected) << c.name;
    }
}

TEST_F(ContentsFileNamesTest, AGeneratorThatOnlyRepeatsTakenNamesRaises)
{
    VellumDBTransaction merge(database());
    ContentsFileNames names(m_dir.path(), sequence({"aaaaaaaa"}));
    try {
        // A one-name sequence repeats "aaaaaaaa" without end, so Take() has to stop drawing by
        // itself; otherwise this test would hang instead of failing.
        names.Take(merge);
        FAIL() << "a taken name was given";
    } catch (const QNException& error) {
        EXPECT_EQ(error.name(), QNExceptionName::kOSError);
    }
}
