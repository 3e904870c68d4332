#include "tools/weblibd/StorageObjectPolicy.h"

#include <algorithm>
#include <cctype>

#include "tools/weblibd/PurchaseRecord.h"
#include "common/QNUtilCodec.h"

namespace weblibd {

namespace {

bool allOf(const std::string& text, std::size_t from, std::size_t count, int (*test)(int))
{
    return text.size() >= from + count && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                                                      text.begin() + static_cast<std::ptrdiff_t>(from + count),
                                                      [test](unsigned char c) { return test(c) != 0; });
}

// The name without the temporary suffix "_<8 hex>~" of a safe store.
std::string withoutTemporarySuffix(const std::string& name)
{
    constexpr std::size_t kSuffix = 10; // "_" + 8 hexadecimal digits + "~"
    if (name.size() > kSuffix && name.back() == '~' && name[name.size() - kSuffix] == '_' &&
        allOf(name, name.size() - kSuffix + 1, 8, ::isxdigit)) {
        return name.substr(0, name.size() - kSuffix);
    }
    return name;
}

// Whether the account may have the request signed on the object `object` (a content's name, or
// its thumbnail's: "<contents ID>_thumb"), given as `name` (maybe with a temporary suffix).
// Reading needs the store's sale of the content to the account. The object under its final name
// is what every buyer downloads, so it changes (PUT, a copy onto it, DELETE) only while the store
// has sold the content to this account alone. Temporary objects stay open to every buyer: nobody
// downloads them, and carrying one onto the final name takes the sole buyer.
bool allowsContentObject(WebLibDatabase& db, const std::string& userId, const std::string& verb,
                         const std::string& name)
{
    static const std::string kThumb = "_thumb";
    const std::string object = withoutTemporarySuffix(name);
    std::string contentsId = object;
    if (!PurchaseRecord::sold(db, userId, contentsId)) {
        const bool thumb =
            object.size() > kThumb.size() && object.compare(object.size() - kThumb.size(), kThumb.size(), kThumb) == 0;
        contentsId = thumb ? object.substr(0, object.size() - kThumb.size()) : std::string();
        if (!PurchaseRecord::sold(db, userId, contentsId)) {
            return false;
        }
    }
    const bool changes = verb == "PUT" || verb == "DELETE";
    const bool temporary = object != name;
    return !changes || temporary || !PurchaseRecord::soldToAnother(db, userId, contentsId);
}

bool isBackupOf(const std::string& name, const std::string& userId)
{
    constexpr std::size_t kStamp = 12; // "%Y%m%d%H%M"
    return name.size() == userId.size() + 1 + kStamp && name.compare(0, userId.size(), userId) == 0 &&
           name[userId.size()] == '_' && allOf(name, userId.size() + 1, kStamp, ::isdigit);
}

// The object path as storage reads it: "%XX" decoded. False for a broken escape.
bool decodePath(const std::string& path, std::string& decoded)
{
    decoded.clear();
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        if (i + 2 >= path.size() || QNUtil::hexDigitValue(path[i + 1]) < 0 || QNUtil::hexDigitValue(path[i + 2]) < 0) {
            return false;
        }
        decoded += static_cast<char>(QNUtil::hexDigitValue(path[i + 1]) * 16 + QNUtil::hexDigitValue(path[i + 2]));
        i += 2;
    }
    return true;
}

} // namespace

bool StorageObjectPolicy::allows(WebLibDatabase& db, const std::string& userId, const std::string& verb,
                                 const std::string& encodedPath)
{
    // Storage names the object by the decoded path, so that is what is judged.
    std::string path;
    if (userId.empty() || !decodePath(encodedPath, path)) {
        return false;
    }
    if (path == "/") {
        return verb == "GET";
    }
    static const std::string kBackups = "/db/backup/";
    static const std::string kDatabases = "/db/";
    static const std::string kContents = "/contents/";
    static const std::string kReadingStates = "/reading/";
    if (path.rfind(kBackups, 0) == 0) {
        return isBackupOf(path.substr(kBackups.size()), userId);
    }
    if (path.rfind(kReadingStates, 0) == 0) {
        return withoutTemporarySuffix(path.substr(kReadingStates.size())) == userId;
    }
    if (path.rfind(kDatabases, 0) == 0) {
        return withoutTemporarySuffix(path.substr(kDatabases.size())) == userId;
    }
    if (path.rfind(kContents, 0) == 0) {
        const std::string rest = path.substr(kContents.size());
        const std::size_t slash = rest.find('/');
        if (slash != 2 || rest.size() <= 3) {
            return false;
        }
        const std::string name = rest.substr(3);
        if (name.find('/') != std::string::npos || name.compare(0, 2, rest, 0, 2) != 0) {
            return false;
        }
        return allowsContentObject(db, userId, verb, name);
    }
    return false;
}

std::string StorageObjectPolicy::copySourcePath(const std::string& amzHeaders, const std::string& bucket, bool& present)
{
    static const std::string kName = "x-amz-copy-source:";
    present = false;
    std::string found;
    int count = 0;
    std::size_t start = 0;
    while (start < amzHeaders.size()) {
        std::size_t end = amzHeaders.find('\n', start);
        if (end == std::string::npos) {
            end = amzHeaders.size();
        }
        const std::string line = amzHeaders.substr(start, end - start);
        if (line.rfind(kName, 0) == 0) {
            ++count;
            found = line.substr(kName.size());
        }
        start = end + 1;
    }
    present = count > 0;
    const std::string prefix = "/" + bucket + "/";
    // Two sources would be signed as one combined header: never a request of the client's.
    if (count != 1 || bucket.empty() || found.rfind(prefix, 0) != 0) {
        return {};
    }
    return found.substr(prefix.size() - 1);
}

} // namespace weblibd
