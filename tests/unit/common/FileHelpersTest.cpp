/*
 * Checks the helpers that create, name, hash and remove files, and those that start other
 * programs. Each test works in its own temporary folder and looks at the result on disk, by stat,
 * by reading back or by existence, besides the returned value. The launch tests compare wait
 * statuses, which must be taken apart with the W macros before an exit code can be read. The unzip
 * test uses the launcher to build its archive, so it needs sh and zip on the machine.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "common/QNUtilFile.h"
#include "tests/support/ScopedTempDir.h"
#include "tests/support/FileContents.h"
#include "tests/support/TestBundle.h"
#include "common/VellumUtilFile.h"

using namespace QNUtil;

namespace {
// Creates the file or replaces its content; the folder must already exist, and a failure is not
// reported.
void touch(const std::string& path, const std::string& text = {})
{
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(FolderCreation, WalksComponentsAndKeepsExistingOnes)
{
    ScopedTempDir dir;
    // No path counts as nothing to do, and so as success.
    EXPECT_TRUE(createDirectory(std::nullopt, {}));
    EXPECT_TRUE(createDirectory(dir.file("a/b/c"), createFileAttr(0700)));
    EXPECT_TRUE(isDirectory(dir.file("a/b/c")));
    struct stat info { };
    ::stat(dir.file("a/b").c_str(), &info);
    // Looks at the middle folder, to show that the attributes go to the folders made on the way
    // and not just to the last.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    touch(dir.file("file"));
    EXPECT_FALSE(createDirectory(dir.file("file/below"), {})) << "a file in the way fails the walk";
}

TEST(FileCreation, NeverTouchesAnExistingFile)
{
    ScopedTempDir dir;
    EXPECT_TRUE(createFileWithDirectory(std::nullopt, {}, {}));
    EXPECT_TRUE(createFileWithDirectory(dir.file("x/y/new"), createFileAttr(0600), {}));
    struct stat info { };
    ::stat(dir.file("x/y/new").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    touch(dir.file("old"), "content");
    // An existing file is reported as false, so the caller can tell it from one just made.
    EXPECT_FALSE(createFileWithDirectory(dir.file("old"), {}, {}));
    EXPECT_EQ(readFile(dir.file("old")), "content");

    // The file was made with 0600, so finding 0750 on it two levels down proves that the walk
    // reached it.
    EXPECT_TRUE(setAllFileAttributes(dir.file("x"), createFileAttr(0750), true));
    ::stat(dir.file("x/y/new").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0750u) << "recursive";
    EXPECT_TRUE(setAllFileAttributes(dir.file("missing"), createFileAttr(0750), true)) << "failures are ignored";

    // The folder still holds y/new, so the removal has to take the whole tree.
    removeFileIfExist(dir.file("x"));
    EXPECT_FALSE(fileExists(dir.file("x")));
    removeFileIfExist(std::nullopt);
}

TEST(UniqueNames, NumberedAndRandomNames)
{
    ScopedTempDir dir;
    // The slash matters: the name is appended directly to this string.
    const std::string folder = dir.path() + "/";
    touch(folder + "VL000");
    touch(folder + "VL001");
    EXPECT_EQ(getUniqueFilePath(folder, std::string("VL")), folder + "VL002");
    // Without a prefix the VL files do not collide, so numbering starts at 000.
    EXPECT_EQ(getUniqueFilePath(folder, std::nullopt), folder + "000");
    EXPECT_FALSE(fileExists(folder + "VL002")) << "not created";

    // The length is in hex digits, and an odd one comes out one shorter: 7 gives 6.
    for (const auto& [length, digits] : {std::pair{32, 32u}, std::pair{7, 6u}}) {
        // The sub folder does not exist on the first round, so the call has to create it as well
        // as the file. This differs from getUniqueFilePath above, which only returns a free name.
        const std::string path = VellumUtil::GetUniqueFilePath(folder + "sub/", length, {}, {}, std::nullopt);
        const std::string name = lastPathComponent(path);
        EXPECT_EQ(name.size(), digits);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
        EXPECT_TRUE(fileExists(path)) << "created empty";
    }
    const std::string pdf = VellumUtil::GetUniqueFilePath(folder, 32, {}, {}, std::string("pdf"));
    EXPECT_EQ(pdf.substr(pdf.size() - 4), ".pdf");
}

TEST(FileHash, WholeFileDigestOrEmptyWhenItCannotBeOpened)
{
    ScopedTempDir dir;
    touch(dir.file("empty"));
    // This is the MD5 digest of no bytes, so an empty file stays distinct from one that cannot be
    // opened, which gives an empty string.
    EXPECT_EQ(VellumUtil::GetFileHash(dir.file("empty")), "d41d8cd98f00b204e9800998ecf8427e");

    // Larger than one 1 MiB block, so block boundaries are crossed.
    std::string big(3 * 1048576 + 17, 'a');
    touch(dir.file("big"), big);
    const std::string expected = VellumUtil::GetFileHash(dir.file("big"));
    EXPECT_EQ(expected.size(), 32u);
    // Only the last byte differs. It lies in the 17 bytes after the third full block, so a hash
    // that dropped the partial block would not notice.
    touch(dir.file("big2"), big.substr(0, big.size() - 1) + "b");
    EXPECT_NE(VellumUtil::GetFileHash(dir.file("big2")), expected);

    EXPECT_EQ(VellumUtil::GetFileHash(dir.file("missing")), "");
    EXPECT_EQ(VellumUtil::GetFileHash(dir.path()), "") << "a folder cannot be opened for writing";
}

TEST(ProcessLaunch, ArgumentsReachTheProgramUnchanged)
{
    ScopedTempDir dir;
    // Shell metacharacters in an argument are plain text: nothing is run, the file gets that name.
    const std::string tricky = dir.file("a b;touch pwned$(id)'\"");
    const int status = VellumUtil::LaunchApplication({"touch", tricky});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fileExists(tricky));
    // A shell would have run the touch in the working directory, hence the relative name.
    EXPECT_FALSE(fileExists("pwned"));

    // 100000 bytes are more than a Linux pipe holds by default (65536), so a parent that waited
    // without reading would hang here.
    const int failed = VellumUtil::LaunchApplication({"sh", "-c", "yes | head -c 100000; exit 3"});
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 3) << "output is drained and the status reported";
    // A program that cannot be started gives -1, as does an empty argument list, and not a wait
    // status.
    EXPECT_EQ(VellumUtil::LaunchApplication({"/nonexistent/program"}), -1);
    EXPECT_EQ(VellumUtil::LaunchApplication({}), -1);
}

TEST(ProcessLaunch, UnzipUnpacksBesideTheArchive)
{
    ScopedTempDir dir;
    QNUtil::createDirectory(dir.file("src"), {});
    touch(dir.file("src/hello.txt"), "hello");
    // The folder arrives as $0, outside the script text, so its characters need no escaping.
    // Changing into it first stores hello.txt without a folder name.
    ASSERT_EQ(VellumUtil::LaunchApplication(
                  {"sh", "-c", "cd \"$0\" && zip -q -r ../my\\ archive.zip hello.txt", dir.file("src")}),
              0);
    QNUtil::createDirectory(dir.file("out dir"), {});
    // The target folder has a space in its name too, and holds no hello.txt yet, so finding one
    // later proves the unpacking.
    ASSERT_EQ(::rename(dir.file("my archive.zip").c_str(), dir.file("out dir/my archive.zip").c_str()), 0);

    const int status = VellumUtil::UnzipFile(dir.file("out dir/my archive.zip"));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(dir.file("out dir/hello.txt")), "hello");

    // Reuses the unpacked text file, which exists and can be read, so the failure comes from its
    // content.
    const int broken = VellumUtil::UnzipFile(dir.file("out dir/hello.txt"));
    EXPECT_NE(broken, 0) << "not an archive";
}
