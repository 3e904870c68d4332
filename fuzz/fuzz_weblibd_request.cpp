// The reference server's reading of a request: the form parameters of the body and of the
// address's query, and every message handler they reach, on a real database. Any bytes must give
// an XML answer, never a crash, a hang or an unbounded allocation.
//
// Input: one byte choosing the message, then the query text, a line break, and the body. The
// body follows a signed-in account's own parameters (the first occurrence of a key wins), so the
// handlers are reached without paying the slow hash of a sign-in on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageDispatcher.h"
#include "tools/weblibd/PurchaseRecord.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/StorageSettings.h"
#include "tools/weblibd/StoreAdmin.h"
#include "tools/weblibd/WebLibDatabase.h"

namespace {
const char* const kApis[] = {"GetContents", "SetContents", "UpdateContents", "GetContentsInfo",     "GetLabel",
                             "GetSales",    "SetLabel",    "UpdateLabel",    "UpdateContentsLabel", "GetVersion",
                             "GetAwsInfo"};
const char* const kAccount = "UserID=fz&AccessCode=fuzz-code-1&LibraryID=lib1&";

struct Server {
    std::filesystem::path dir;
    std::unique_ptr<weblibd::WebLibDatabase> db;
    weblibd::ManualClock clock{1767225600};
    std::unique_ptr<weblibd::MessageDispatcher> dispatcher;

    Server()
    {
        char pattern[] = "/tmp/fuzz-weblibd-XXXXXX";
        dir = ::mkdtemp(pattern);
        db = std::make_unique<weblibd::WebLibDatabase>(dir.string());
        // The store's own commands take the lock themselves; the lower-level writers need it held.
        weblibd::StoreAdmin(*db, clock).createAccount("fz", "fuzz-code-1");
        {
            auto lock = db->lock();
            weblibd::PurchaseRecord::record(*db, "d1", "fz", "c1", clock.now());
            weblibd::StorageSettings storage;
            storage.bucket = "bucket";
            storage.accessId = "AKID";
            storage.secretKey = "secret";
            weblibd::StorageSettings::save(*db, storage);
        }
        dispatcher = std::make_unique<weblibd::MessageDispatcher>(*db, clock);
        // The code is checked once here; the inputs then find it among the verified codes.
        dispatcher->answer("GetLabel", weblibd::FormParams::parse(kAccount), "http://127.0.0.1:1", "127.0.0.1");
    }
    ~Server()
    {
        dispatcher.reset();
        db.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Server server;
    if (size == 0) {
        return 0;
    }
    const char* api = kApis[data[0] % (sizeof kApis / sizeof kApis[0])];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t lineEnd = text.find('\n');
    const std::string_view query = text.substr(0, lineEnd);
    const std::string body =
        kAccount + std::string(lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1));
    weblibd::FormParams params = weblibd::FormParams::parse(body);
    params.merge(weblibd::FormParams::parse(query));
    const std::string answer = server.dispatcher->answer(api, params, "http://127.0.0.1:1", "127.0.0.1");
    if (answer.rfind("<?xml", 0) != 0) {
        std::abort();
    }
    return 0;
}
