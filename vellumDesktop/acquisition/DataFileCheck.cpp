/*
 * Sorts a path into a verdict by running the cheap tests first: file system entry, size, leading
 * bytes, and only then a full read through QNpdfdFile, whose state decides the rest. The verdict
 * then selects a strings-table key, and the refusal text joins that to the file's name.
 */
#include "acquisition/DataFileCheck.h"

#include <fstream>
#include <sys/stat.h>

#include "common/DataFileCipher.h"
#include "common/QNBundle.h"
#include "common/QNUtilFile.h"
#include "database/VellumDBUtil.h"
#include "metadata/QNpdfdFile.h"

namespace {

// The first bytes of every data file (see DataFileCipher).
constexpr char kMagic[] = "VLDATA";
// sizeof counts the terminating NUL, so 7 - 1 leaves the 6 bytes compared.
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;

bool startsWithMagic(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[kMagicSize] = {};
    in.read(head, kMagicSize);
    // A file shorter than the header, or one that cannot be opened, gives a smaller gcount and
    // does not match.
    return in.gcount() == static_cast<std::streamsize>(kMagicSize) && std::string(head, kMagicSize) == kMagic;
}

} // namespace

DataFileCheck::Verdict DataFileCheck::Check(const std::string& path, const std::string& libraryId)
{
    struct stat entry { };
    if (::stat(path.c_str(), &entry) != 0)
        return Verdict::Missing;
    if (!S_ISREG(entry.st_mode))
        return Verdict::NotAFile;
    // The size is tested first, so an oversized file is refused without being opened.
    if (static_cast<std::uint64_t>(entry.st_size) > DataFileCipher::kMaxFileSize || !startsWithMagic(path))
        return Verdict::NotADataFile;
    // Missing and NotAFile can still come back here, because the entry may change between stat and
    // this read.
    switch (QNpdfdFile(path, libraryId).state()) {
    case QNpdfdFile::State::Read:
        return Verdict::DataFile;
    case QNpdfdFile::State::Missing:
        return Verdict::Missing;
    case QNpdfdFile::State::NotAFile:
        return Verdict::NotAFile;
    case QNpdfdFile::State::NotForThisLibrary:
        return Verdict::OtherLibrary;
    case QNpdfdFile::State::NotXml:
        return Verdict::Damaged;
    }
    return Verdict::Damaged;
}

DataFileCheck::Verdict DataFileCheck::Check(const std::string& path)
{
    VellumDBUtil identity;
    identity.GetIdentityDBData();
    return Check(path, identity.libraryId.value_or(""));
}

const char* DataFileCheck::ReasonKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::DataFile:
        return "";
    case Verdict::Missing:
        return "VLErrDataFileMissing";
    case Verdict::NotAFile:
    case Verdict::NotADataFile:
        return "VLErrNotADataFile";
    case Verdict::OtherLibrary:
        return "VLErrDataFileOtherLibrary";
    case Verdict::Damaged:
        return "VLErrDataFileDamaged";
    }
    return "VLErrNotADataFile";
}

std::string DataFileCheck::RefusalText(const std::string& path, Verdict verdict)
{
    // Callers can take an empty result as acceptance.
    if (verdict == Verdict::DataFile)
        return {};
    return QNUtil::lastPathComponent(path) + ": " +
           QNBundle::mainBundle()->localizedString(ReasonKey(verdict), std::nullopt);
}
