#pragma once

// The web library's protocol vocabulary, named once for the client, the server and the tests.

// Status codes of the answers. Success codes and the partial-refusal codes are those the client
// compares with; the 200xx codes are the server's common refusals.
namespace WebLibStatus {
inline constexpr const char* kSetContentsOk = "10000";
inline constexpr const char* kSetContentsAllRefused = "10001";
inline constexpr const char* kGetContentsLastPage = "11000";
inline constexpr const char* kGetContentsMorePages = "11001";
inline constexpr const char* kGetContentsInfoOk = "11100";
inline constexpr const char* kGetLabelOk = "12000";
inline constexpr const char* kGetSalesOk = "13000";
inline constexpr const char* kSetLabelOk = "14000";
inline constexpr const char* kSetLabelSomeRefused = "14001";
inline constexpr const char* kUpdateContentsOk = "15000";
inline constexpr const char* kUpdateContentsSomeRefused = "15001";
inline constexpr const char* kUpdateContentsLabelOk = "16000";
inline constexpr const char* kUpdateContentsLabelSomeRefused = "16001";
inline constexpr const char* kUpdateLabelOk = "17000";
inline constexpr const char* kUpdateLabelSomeRefused = "17001";
inline constexpr const char* kGetVersionOk = "40000";
inline constexpr const char* kAwsGranted = "50000";
inline constexpr const char* kAwsInvalidParam = "50010";
inline constexpr const char* kAwsServiceStopped = "50011";
inline constexpr const char* kAwsMaintenance = "50012";
inline constexpr const char* kAwsInternalError = "50099";

inline constexpr const char* kInvalidParam = "20010";
inline constexpr const char* kAuthRefused = "20020";
inline constexpr const char* kNotFound = "20030";
inline constexpr const char* kOtherAccount = "20040";
inline constexpr const char* kInternalError = "20099";
} // namespace WebLibStatus

namespace WebLibLabel {
// The trash box: a label every library has, whose ID the server and every client know.
inline constexpr const char* kTrashBoxId = "_TRASH_BOX";
} // namespace WebLibLabel

// The type codes of a content's file ("file_type"), as data files, the library and the web
// library number them. Only the three PDF kinds open here; the others are listed so that a code
// read from a peer is named, not guessed.
enum class ContentsType : int {
    Unknown = 0,
    Pdf = 1,
    Qnpdf = 2,
    Xmdf = 3,
    DotBook = 4,
    Qnm = 5,
    Epub = 6,
    Qnepub = 7,
    Vlc = 8,
    Qnvlc = 9,
    Qnpdfx = 10,
};

// The PDF kinds whose metadata carries the content's ID and that open mapped, page by page.
inline constexpr bool carriesContentsId(ContentsType type)
{
    return type == ContentsType::Qnpdf || type == ContentsType::Qnpdfx;
}

inline constexpr bool isSupported(ContentsType type)
{
    return type == ContentsType::Pdf || carriesContentsId(type);
}
