/*
 * Tests ArchiveUnpacker against zip archives that the tests write themselves through libarchive. A
 * test lists Member values, writeZip turns them into an archive in one temporary folder, and
 * Unpack extracts it into a second one under a budget of bytes and entries. The checks then look
 * at the disk, with modeOf for permission bits and usageOf for the amount written, and at the
 * exception when an archive is refused. Tests that unpack more than once clear the output folder
 * in between, because leftovers would count in the next check.
 */
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <sys/stat.h>

#include "update/ArchiveUnpacker.h"
#include "common/QNException.h"
#include "tests/support/ScopedTempDir.h"

namespace fs = std::filesystem;

namespace {

// One member of a zip archive the test writes itself, so that names, modes and kinds no zip
// tool would produce can be tried.
struct Member {
    std::string path;
    mode_t type = AE_IFREG;
    mode_t mode = 0644;
    std::string data;
    std::string link; // symbolic link target
    std::uint64_t zeros = 0; // this many zero bytes instead of data
};

Member file(std::string path, std::string data = "x", mode_t mode = 0644)
{
    return {std::move(path), AE_IFREG, mode, std::move(data), {}, 0};
}
Member folder(std::string path, mode_t mode = 0755)
{
    return {std::move(path), AE_IFDIR, mode, {}, {}, 0};
}
Member symlinkTo(std::string path, std::string target)
{
    return {std::move(path), AE_IFLNK, 0777, {}, std::move(target), 0};
}
Member zeros(std::string path, std::uint64_t count)
{
    return {std::move(path), AE_IFREG, 0644, {}, {}, count};
}

// Writes the members in the order given, which the tests rely on when a harmless entry has to come
// before a refused one. The ASSERT macros need a function returning void; a failed one leaves this
// helper but not the calling test.
void writeZip(const std::string& path, const std::vector<Member>& members)
{
    archive* zip = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(zip), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(zip, path.c_str()), ARCHIVE_OK);
    // One shared block of zeros is written again and again, so a huge member never has to be held
    // in memory.
    const std::string zeros(64 * 1024, '\0');
    for (const auto& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.path.c_str());
        archive_entry_set_filetype(entry, member.type);
        archive_entry_set_perm(entry, member.mode);
        if (member.type == AE_IFLNK)
            archive_entry_set_symlink(entry, member.link.c_str());
        // The size belongs to the entry's header, so it is set before archive_write_header;
        // folders and links carry no data and get none.
        if (member.type == AE_IFREG)
            archive_entry_set_size(entry, static_cast<la_int64_t>(member.zeros ? member.zeros : member.data.size()));
        ASSERT_EQ(archive_write_header(zip, entry), ARCHIVE_OK) << archive_error_string(zip);
        if (member.zeros) {
            for (std::uint64_t left = member.zeros; left > 0;) {
                // The last piece may be shorter than the block. For 200 MB the loop writes
                // 209715200 / 65536 = 3200 full pieces and ends with left at exactly 0.
                const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
                ASSERT_EQ(archive_write_data(zip, zeros.data(), piece), static_cast<la_ssize_t>(piece));
                left -= piece;
            }
        } else if (!member.data.empty()) {
            archive_write_data(zip, member.data.data(), member.data.size());
        }
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(zip), ARCHIVE_OK);
    archive_write_free(zip);
}

// Uses lstat, so a link would report its own mode and not its target's. The mask 07777 keeps the
// set-user-ID, set-group-ID and sticky bits: a file left at 04755 would not compare equal to 0755.
mode_t modeOf(const fs::path& path)
{
    struct stat info { };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Bytes of file data and entries under a folder, links not followed.
struct Usage {
    std::uint64_t bytes = 0;
    // Disk space really taken, from st_blocks, which counts units of 512 bytes. It can differ from
    // the apparent size in both directions: a sparse file takes less, a tiny file takes a whole
    // block.
    std::uint64_t allocated = 0;
    std::uint64_t entries = 0;
};
Usage usageOf(const fs::path& folder)
{
    Usage usage;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info { };
        ::lstat(entry.path().c_str(), &info);
        // Folders and links count as entries too, just as they do in the unpacker's budget; only
        // regular files add bytes.
        ++usage.entries;
        if (S_ISREG(info.st_mode)) {
            usage.bytes += static_cast<std::uint64_t>(info.st_size);
            usage.allocated += static_cast<std::uint64_t>(info.st_blocks) * 512;
        }
    }
    return usage;
}

// 64 MB and 1000 entries, far above what the small archives need, so a refusal under this budget
// has another cause.
constexpr ArchiveUnpacker::Budget kRoomy{64u * 1024 * 1024, 1000};

// The archive and the unpacked files live in separate folders, so whatever appears under out() was
// put there by the unpacker.
class ArchiveUnpacking : public ::testing::Test {
protected:
    std::string archive() const { return m_dir.path() + "/update.zip"; }
    fs::path out() const { return fs::path(m_out.path()); }

    ScopedTempDir m_dir;
    ScopedTempDir m_out;
};

} // namespace

// Whatever modes the archive carries, folders and programs come out 0755 and other files 0644:
// nothing writable by others, nothing set-user-ID.
TEST_F(ArchiveUnpacking, ModesAreNormalised)
{
    struct Case {
        const char* path;
        mode_t type;
        mode_t archived;
        mode_t expected;
    };
    // Among files the execute bit decides: 0700 becomes 0755 though only the owner could run it,
    // while 0400 becomes 0644. The last path has parent folders with no entry of their own, so the
    // unpacker has to create them.
    const Case cases[] = {
        {"App/", AE_IFDIR, 0777, 0755},
        {"App/bin/", AE_IFDIR, 0700, 0755},
        {"App/bin/vellumDesktop", AE_IFREG, 0777, 0755},
        {"App/bin/helper", AE_IFREG, 04755, 0755},
        {"App/bin/owner-only", AE_IFREG, 0700, 0755},
        {"App/Resources/Info.plist", AE_IFREG, 0666, 0644},
        {"App/Resources/locked.txt", AE_IFREG, 0400, 0644},
        {"App/deep/folder/made/on/the/way.txt", AE_IFREG, 0666, 0644},
    };
    std::vector<Member> members;
    for (const auto& c : cases)
        members.push_back(c.type == AE_IFDIR ? folder(c.path, c.archived) : file(c.path, "x", c.archived));
    writeZip(archive(), members);

    const auto totals = ArchiveUnpacker::Unpack(archive(), m_out.path(), "App", kRoomy);
    // Only the archive's own 8 members are counted; folders made on the way, such as App/deep, are
    // not.
    EXPECT_EQ(totals.entries, std::size(cases));
    for (const auto& c : cases)
        EXPECT_EQ(modeOf(out() / c.path), c.expected) << c.path;
    for (const char* implicit : {"App/Resources", "App/deep", "App/deep/folder/made/on/the"})
        EXPECT_EQ(modeOf(out() / implicit), 0755u) << implicit;
}

TEST_F(ArchiveUnpacking, UnsafeEntriesAreRefused)
{
    struct Case {
        const char* name;
        Member member;
        const char* reason;
    };
    // Link targets are resolved from the folder holding the link. App/lib/up with "../../.."
    // climbs from App/lib to App, to the output folder and then above it; App/up with ".." reaches
    // the output folder, which is already one level too far.
    const Case cases[] = {
        {"absolute path", file("/tmp/App/x"), "unsafe path"},
        {"dot-dot", file("App/../../escaped"), "unsafe path"},
        {"empty component", file("App//x"), "unsafe path"},
        {"outside the application folder", file("Other/x"), "outside the application folder"},
        {"absolute link", symlinkTo("App/etc", "/etc"), "leaves the application folder"},
        {"link climbing out", symlinkTo("App/lib/up", "../../.."), "leaves the application folder"},
        {"link to the folder's parent", symlinkTo("App/up", ".."), "leaves the application folder"},
    };
    for (const auto& c : cases) {
        // A harmless entry comes first, so the refusal must come from the second member and not
        // from an archive that is bad as a whole.
        writeZip(archive(), {file("App/a"), c.member});
        try {
            ArchiveUnpacker::Unpack(archive(), m_out.path(), "App", kRoomy);
            ADD_FAILURE() << c.name << ": unpacked";
        } catch (const QNException& e) {
            EXPECT_EQ(e.name(), "QNInvalidParam") << c.name;
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << c.name << ": " << e.reason();
        }
        EXPECT_FALSE(fs::exists(m_dir.path() + "/escaped")) << c.name;
        // App/../../escaped would land here: App and the first ".." cancel out, and the second
        // ".." steps out of the output folder.
        EXPECT_FALSE(fs::exists(fs::path(m_out.path()).parent_path() / "escaped")) << c.name;
        // App/a may already have been written before the refusal, so both possible folders are
        // removed before the next case.
        fs::remove_all(out() / "App");
        fs::remove_all(out() / "Other");
    }
    // A link that stays inside is fine, and is never followed to write.
    writeZip(archive(), {file("App/lib/libreader.so.1", "library"), symlinkTo("App/lib/libreader.so", "libreader.so.1"),
                         symlinkTo("App/bin/lib", "../lib")});
    ArchiveUnpacker::Unpack(archive(), m_out.path(), "App", kRoomy);
    EXPECT_EQ(fs::read_symlink(out() / "App/lib/libreader.so"), "libreader.so.1");
    // Seen from App/bin, "../lib" is App/lib, which is still inside; the target text is kept as
    // archived, not rewritten.
    EXPECT_EQ(fs::read_symlink(out() / "App/bin/lib"), "../lib");
}

// A member of 200 MB of zeros packs into a few hundred kilobytes; unpacking stops at the budget
// and never writes past it.
TEST_F(ArchiveUnpacking, ZipBombStopsWithinTheByteBudget)
{
    // 8 MB against a member of 200 MB, so the limit is met in the middle of a file and not between
    // two entries.
    constexpr std::uint64_t kBudget = 8u * 1024 * 1024;
    writeZip(archive(), {folder("App/"), file("App/small.txt", "fine"), zeros("App/bomb", 200u * 1024 * 1024)});
    EXPECT_LT(fs::file_size(archive()), 2u * 1024 * 1024) << "the test archive is a real bomb";
    EXPECT_THROW(
        {
            try {
                ArchiveUnpacker::Unpack(archive(), m_out.path(), "App", {kBudget, 1000});
            } catch (const QNException& e) {
                EXPECT_NE(e.reason().find("unpacks to more than"), std::string::npos) << e.reason();
                // Thrown again so that EXPECT_THROW still sees it after the reason has been
                // checked.
                throw;
            }
        },
        QNException);
    const Usage usage = usageOf(out());
    EXPECT_LE(usage.bytes, kBudget);
    // Files take whole blocks on disk, even the 4 bytes of small.txt, so the allocated space gets
    // 64 KB of leeway over the budget.
    EXPECT_LE(usage.allocated, kBudget + 64 * 1024);

    // The signer's view counts it all, without writing anything.
    const auto totals = ArchiveUnpacker::Measure(archive());
    // The 4 extra bytes are the text "fine" in small.txt; the folder adds an entry but no bytes.
    EXPECT_EQ(totals.bytes, 200u * 1024 * 1024 + 4);
    EXPECT_EQ(totals.entries, 3u);
}

TEST_F(ArchiveUnpacking, EntryBudgetIsKept)
{
    std::vector<Member> members = {folder("App/")};
    for (int i = 0; i < 50; ++i)
        members.push_back(file("App/file" + std::to_string(i)));
    writeZip(archive(), members);
    // The 50 files hold one byte each, well below 1024 bytes, so only the limit of 10 entries can
    // stop this.
    EXPECT_THROW(ArchiveUnpacker::Unpack(archive(), m_out.path(), "App", {1024, 10}), QNException);
    EXPECT_LE(usageOf(out()).entries, 10u);
    fs::remove_all(out() / "App");
    // The folder and its 50 files make 51 entries: a budget that is met exactly is still accepted.
    EXPECT_EQ(ArchiveUnpacker::Unpack(archive(), m_out.path(), "App", {1024, 51}).entries, 51u);
}

TEST_F(ArchiveUnpacking, WhatIsNotAZipArchiveIsRefused)
{
    // No bytes at all, a zip local header signature followed by rubbish, and plain text. Each must
    // fail before anything is created in the output folder.
    for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 broken"), std::string(4096, 'x')}) {
        FILE* file = std::fopen(archive().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        EXPECT_THROW(ArchiveUnpacker::Unpack(archive(), m_out.path(), "App", kRoomy), QNException) << bytes.size();
        EXPECT_TRUE(fs::is_empty(out()));
    }
}
