// A file the user opens is judged by what it is, wherever it lies: only a store's data file for
// this library is registered; everything else is refused with a reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "acquisition/DataFileCheck.h"
#include "common/DataFileCipher.h"
#include "tests/support/ScopedTempDir.h"

namespace {

// The same XML is enciphered for both libraries below, so the library alone makes the difference
// between the first two cases.
const std::string kLibrary = "0123456789abcdef0123456789abcdef";
const std::string kOtherLibrary = "fedcba9876543210fedcba9876543210";
const std::string kXml = "<VellumData><DownloadID>D1</DownloadID></VellumData>";

} // namespace

TEST(DataFileCheck, JudgesTheFileItselfWhereverItLies)
{
    using Verdict = DataFileCheck::Verdict;
    ScopedTempDir dir;
    // A browser's download folder, not a folder the application made.
    const std::string downloads = dir.path() + "/home/reader/Downloads";
    std::filesystem::create_directories(downloads);
    const struct {
        const char* what;
        // Called in the loop, just before the check. The lambdas hold `downloads` by reference and
        // share that folder, so each case uses a file name of its own.
        std::function<std::string()> make; // gives the path
        Verdict verdict;
        // Compared besides the verdict because two verdicts share a key: NotAFile and NotADataFile
        // both expect "VLErrNotADataFile".
        const char* reasonKey;
    } cases[] = {
        {"a data file for this library",
         [&] {
             DataFileCipher(kLibrary).encipherToFile(kXml, downloads + "/purchase.vld");
             return downloads + "/purchase.vld";
         },
         Verdict::DataFile, ""},
        {"a data file for another library",
         [&] {
             DataFileCipher(kOtherLibrary).encipherToFile(kXml, downloads + "/other.vld");
             return downloads + "/other.vld";
         },
         Verdict::OtherLibrary, "VLErrDataFileOtherLibrary"},
        {"this library's cipher around text that is not XML",
         [&] {
             // Enciphered for the right library, so the content is what has to fail: the "<" opens
             // a tag that never ends.
             DataFileCipher(kLibrary).encipherToFile("not xml <", downloads + "/damaged.vld");
             return downloads + "/damaged.vld";
         },
         Verdict::Damaged, "VLErrDataFileDamaged"},
        {"a PDF named like a data file",
         [&] {
             // The name ends like a data file's; only the content tells them apart.
             std::ofstream(downloads + "/book.vld") << "%PDF-1.4\n%%EOF\n";
             return downloads + "/book.vld";
         },
         Verdict::NotADataFile, "VLErrNotADataFile"},
        {"an empty file",
         [&] {
             // Opening the stream already creates the file; nothing is written to it.
             std::ofstream(downloads + "/empty.vld").flush();
             return downloads + "/empty.vld";
         },
         Verdict::NotADataFile, "VLErrNotADataFile"},
        {"the header and then far too much",
         [&] {
             // Begins with the header, so that the size has to be the reason for the refusal.
             // Seeking to kMaxFileSize + 1 and writing one byte makes the file two bytes larger
             // than the limit without writing all that lies between.
             std::ofstream big(downloads + "/huge.vld", std::ios::binary);
             big << "VLDATA";
             big.seekp(static_cast<std::streamoff>(DataFileCipher::kMaxFileSize) + 1);
             big << 'x';
             return downloads + "/huge.vld";
         },
         Verdict::NotADataFile, "VLErrNotADataFile"},
        {"a folder", [&] { return downloads; }, Verdict::NotAFile, "VLErrNotADataFile"},
        {"nothing there", [&] { return downloads + "/gone.vld"; }, Verdict::Missing, "VLErrDataFileMissing"},
    };
    for (const auto& c : cases) {
        const std::string path = c.make();
        const Verdict verdict = DataFileCheck::Check(path, kLibrary);
        EXPECT_EQ(verdict, c.verdict) << c.what;
        EXPECT_STREQ(DataFileCheck::ReasonKey(verdict), c.reasonKey) << c.what;
        // The refusal names the file, so that a user who opened several knows which.
        const std::string text = DataFileCheck::RefusalText(path, verdict);
        // An accepted file has no refusal text. Otherwise rfind from position 0 tests the start of
        // the text, such as "other.vld: "; for the folder case the name is its last part,
        // "Downloads: ".
        if (c.verdict == Verdict::DataFile)
            EXPECT_TRUE(text.empty()) << c.what;
        else
            EXPECT_EQ(text.rfind(std::filesystem::path(path).filename().string() + ": ", 0), 0u) << c.what << text;
    }
}
