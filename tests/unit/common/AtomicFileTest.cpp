#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/AtomicFile.h"
#include "tests/support/ScopedTempDir.h"

namespace {

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t modeOf(const std::string& path)
{
    struct stat info { };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Names in the folder, so a test can see that no temporary file stayed behind.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_mask = ::umask(022);
        std::filesystem::create_directory(m_dir.file("inner"));
    }
    void TearDown() override { ::umask(m_mask); }

    std::string target() const { return m_dir.file("inner/target"); }

    ScopedTempDir m_dir;
    mode_t m_mask = 0;
};

} // namespace

TEST_F(AtomicFileTest, ReplaceWritesTheBytesWithTheRightPermissions)
{
    struct Case {
        const char* name;
        std::optional<mode_t> existingMode;
        std::optional<mode_t> requested;
        mode_t expected;
    };
    const Case cases[] = {
        {"a new file is 0644 less the umask", std::nullopt, std::nullopt, 0644},
        {"a replaced file keeps its permissions", 0600, std::nullopt, 0600},
        {"a requested mode wins over the old one", 0644, 0640, 0640},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(target());
        if (c.existingMode) {
            std::ofstream(target()) << "old";
            ::chmod(target().c_str(), *c.existingMode);
        }
        ASSERT_TRUE(AtomicFile::Replace(target(), "new bytes", c.requested)) << c.name;
        EXPECT_EQ(contentsOf(target()), "new bytes") << c.name;
        EXPECT_EQ(modeOf(target()), c.expected) << c.name;
        EXPECT_EQ(namesIn(m_dir.file("inner")), std::vector<std::string>{"target"}) << c.name;
    }
}

TEST_F(AtomicFileTest, ReplaceSwapsAPlantedLinkInsteadOfFollowingIt)
{
    const std::string elsewhere = m_dir.file("elsewhere");
    std::ofstream(elsewhere) << "not yours";
    ASSERT_EQ(::symlink(elsewhere.c_str(), target().c_str()), 0);

    ASSERT_TRUE(AtomicFile::Replace(target(), "icon", 0600));
    EXPECT_EQ(contentsOf(elsewhere), "not yours");
    EXPECT_FALSE(std::filesystem::is_symlink(target()));
    EXPECT_EQ(contentsOf(target()), "icon");
}

TEST_F(AtomicFileTest, AFailedWriteLeavesWhatWasThereAndNoTemporary)
{
    // A folder under the target's name cannot be replaced by a file: the last step fails after
    // the temporary file was written. (Permissions would not stop the root user the tests may run as.)
    std::filesystem::create_directory(target());
    std::ofstream(target() + "/kept") << "old";
    errno = 0;
    EXPECT_FALSE(AtomicFile::Replace(target(), "new"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(contentsOf(target() + "/kept"), "old");
    EXPECT_EQ(namesIn(m_dir.file("inner")), std::vector<std::string>{"target"});

    errno = 0;
    EXPECT_EQ(AtomicFile::CreateOnce(m_dir.file("missing/key"), "key", 0600), AtomicFile::Created::Failed);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(AtomicFileTest, CreateOnceNeverReplacesWhatIsThere)
{
    EXPECT_EQ(AtomicFile::CreateOnce(target(), "first", 0600), AtomicFile::Created::Written);
    EXPECT_EQ(modeOf(target()), 0600u);
    EXPECT_EQ(AtomicFile::CreateOnce(target(), "second", 0600), AtomicFile::Created::Exists);
    EXPECT_EQ(contentsOf(target()), "first");

    // A dangling link counts as taken: following it would create a file where it points.
    const std::string pointedAt = m_dir.file("pointed-at");
    const std::string link = m_dir.file("inner/link");
    ASSERT_EQ(::symlink(pointedAt.c_str(), link.c_str()), 0);
    EXPECT_EQ(AtomicFile::CreateOnce(link, "key", 0600), AtomicFile::Created::Exists);
    EXPECT_FALSE(std::filesystem::exists(pointedAt));
    EXPECT_EQ(namesIn(m_dir.file("inner")), (std::vector<std::string>{"link", "target"}));
}

TEST_F(AtomicFileTest, OfRacingCreatorsExactlyOneWrites)
{
    constexpr int kWriters = 8;
    std::atomic<int> results[3] = {0, 0, 0};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            results[static_cast<int>(AtomicFile::CreateOnce(target(), "writer " + std::to_string(i), 0600))]++;
        });
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(results[static_cast<int>(AtomicFile::Created::Written)], 1);
    EXPECT_EQ(results[static_cast<int>(AtomicFile::Created::Exists)], kWriters - 1);
    EXPECT_EQ(contentsOf(target()).rfind("writer ", 0), 0u);
}
