// Lists the contents of one account (10,000 unless given) page by page (DataMax 50) from a loopback
// client and prints requests per second and the total time, and, as the anchor of the same run,
// what the pages at the start of the list cost beside those at its end: paging that scans up to
// the offset makes the last pages cost more the longer the list is.
// Usage: weblibd_bench_contents [contents] [page]
#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/weblibd/PurchaseRecord.h"
#include "tools/weblibd/StoreAdmin.h"
#include "tools/weblibd/WebLibServer.h"

namespace {
// libcurl may call this several times for one answer, so it appends to the string in user.
// Returning anything but size * count would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// An answer that is not XML leaves these defaults. The paging loop in main then sees an empty
// status and ends the run with 1.
struct Page {
    std::string status;
    int offset = 0;
    int records = 0;
};

// Gives the text of the first matching node, or an empty string when nothing matches. For a
// missing Offset, readPage turns that empty string into 0 through atoi.
std::string firstValue(xmlXPathContext* ctx, const char* xpath)
{
    std::string value;
    xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), ctx);
    if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
        // xmlNodeGetContent allocates a new string that the caller owns, so it is copied into
        // value before xmlFree releases it.
        xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
        value = reinterpret_cast<const char*>(text);
        xmlFree(text);
    }
    xmlXPathFreeObject(result);
    return value;
}

Page readPage(const std::string& body)
{
    Page page;
    // The length is passed explicitly, "a.xml" only names the document in parser messages, and
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), "a.xml", nullptr, XML_PARSE_NONET);
    if (!doc) {
        return page;
    }
    xmlXPathContext* ctx = xmlXPathNewContext(doc);
    page.status = firstValue(ctx, "/GetContents/Status");
    page.offset = std::atoi(firstValue(ctx, "/GetContents/Offset").c_str());
    // count() yields an XPath number instead of a node set, so firstValue would return an empty
    // string here. The result is read from floatval: 50 records give 50.0, cast to 50.
    xmlXPathObject* count =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("count(/GetContents/ContentsNew)"), ctx);
    page.records = count ? static_cast<int>(count->floatval) : 0;
    xmlXPathFreeObject(count);
    // The context refers to the document, so it is freed first.
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return page;
}

// Callers pass the same handle each time, so libcurl can keep the connection open between requests
// and the timings leave out most connection set-up. A transport failure ends the program; an HTTP
// error status does not, so callers judge the answer by its body.
std::string post(CURL* curl, const std::string& url, const std::string& body)
{
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps only the pointer to the body, which therefore has to live until
    // curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    if (curl_easy_perform(curl) != CURLE_OK) {
        std::fprintf(stderr, "request failed\n");
        std::exit(1);
    }
    return answer;
}
} // namespace

int main(int argc, char** argv)
{
    const int contents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pageSize = argc > 2 ? std::atoi(argv[2]) : 50;
    // The process id keeps the data folders of simultaneous runs apart.
    auto dir = std::filesystem::temp_directory_path() / ("weblibd-bench-" + std::to_string(::getpid()));

    weblibd::WebLibServer::Options options;
    options.dataDir = dir.string();
    options.logRequests = false;
    auto server = std::make_unique<weblibd::WebLibServer>(options);
    server->start();
    weblibd::SystemClock clock;
    weblibd::StoreAdmin(server->database(), clock).createAccount("bench", "bench-code-1");
    const std::string account = "UserID=bench&AccessCode=bench-code-1";
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);

    // The store sold them all; then one library registers them, 1,000 per request.
    {
        auto lock = server->database().lock();
        // A single transaction around all the purchases avoids a commit for each one. The lock
        // taken above is held until after COMMIT, because the server is already running on this
        // database.
        server->database().connection().exec("BEGIN");
        for (int i = 1; i <= contents; ++i) {
            weblibd::PurchaseRecord::record(server->database(), "download" + std::to_string(i), "bench",
                                            "contents" + std::to_string(i), clock.now());
        }
        server->database().connection().exec("COMMIT");
    }
    // With 2,500 contents this sends requests of 1,000, 1,000 and 500 records. The second has
    // first = 1000 and registers download1001 to download2000.
    for (int first = 0; first < contents; first += 1000) {
        int n = std::min(1000, contents - first);
        std::string body = "DataCount=" + std::to_string(n) + "&" + account + "&LibraryID=filler";
        for (int i = 1; i <= n; ++i) {
            // k numbers the fields within one request and restarts at 1, while id runs through the
            // whole list and matches the purchases recorded above.
            std::string k = std::to_string(i), id = std::to_string(first + i);
            body += "&DownloadID" + k + "=download" + id + "&ContentsID" + k + "=contents" + id + "&FileType" + k +
                    "=2&Title" + k + "=Title%20number%20" + id + "&Author" + k + "=Author%20" + id;
        }
        std::string answer = post(curl.get(), server->baseUrl() + "/Vellum/SetContents", body);
        // Status 10000 alone does not count as success: an Error element anywhere in the answer
        // also stops the run, since a partly registered list would spoil the measurement.
        if (answer.find("<Status>10000</Status>") == std::string::npos || answer.find("<Error>") != std::string::npos) {
            std::fprintf(stderr, "registration failed: %.300s\n", answer.c_str());
            return 1;
        }
    }

    // List them all from another library, as its first synchronisation does.
    auto start = std::chrono::steady_clock::now();
    int offset = 0, requests = 0, listed = 0;
    std::vector<double> pageMs;
    // Status 11001 means more pages follow and 11000 ends the list; anything else is a failure.
    // Full pages of 50 need at least 200 requests for 10,000 contents.
    for (;;) {
        const auto pageStart = std::chrono::steady_clock::now();
        std::string body = account + "&LibraryID=reader";
        if (offset != 0) {
            body += "&Offset=" + std::to_string(offset);
        }
        body += "&DataMax=" + std::to_string(pageSize);
        Page page = readPage(post(curl.get(), server->baseUrl() + "/Vellum/GetContents", body));
        // The time covers building the body, the round trip and parsing the XML, not the server's
        // work alone.
        pageMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pageStart).count());
        ++requests;
        listed += page.records;
        if (page.status == "11001") {
            // The next offset comes from the server's answer; it is not computed from the number
            // of records listed so far.
            offset = page.offset;
        } else if (page.status == "11000") {
            break;
        } else {
            std::fprintf(stderr, "unexpected status %s\n", page.status.c_str());
            return 1;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The server is stopped and destroyed before its data folder is removed, so that it no longer
    // uses the files there.
    server->stop();
    server.reset();
    std::filesystem::remove_all(dir);

    std::printf("GetContents paging: %d contents, %d per page, %d requests, %d listed\n", contents, pageSize, requests,
                listed);
    std::printf("total %.3f s, %.1f requests/s, %.2f ms per page\n", seconds, requests / seconds,
                1000.0 * seconds / requests);
    // The first page also fixes the run's list, so the start is measured from the second page on;
    // medians of a tenth of the pages (at least 20), so that a stall of the machine does not count.
    const std::size_t window = std::min(std::max<std::size_t>(20, pageMs.size() / 10), (pageMs.size() - 1) / 2);
    // For 200 pages the window is 20: indexes 1 to 20 are compared with 180 to 199. For 10 pages
    // it shrinks to 4, comparing 1 to 4 with 6 to 9, so the two parts never overlap. One or two
    // pages give 0 and no comparison is printed.
    if (window > 0) {
        const auto median = [&](std::size_t from) {
            std::vector<double> part(pageMs.begin() + static_cast<std::ptrdiff_t>(from),
                                     pageMs.begin() + static_cast<std::ptrdiff_t>(from + window));
            // Only the middle element has to be in its sorted place. For a window of 20 that is
            // index 10, the upper of the two middle values.
            std::nth_element(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(window / 2), part.end());
            return part[window / 2];
        };
        const double first = median(1), last = median(pageMs.size() - window);
        std::printf("first page (fixes the run) %.2f ms; median of pages 2-%zu %.3f ms (anchor), of the last %zu"
                    " pages %.3f ms: %.2fx the anchor\n",
                    pageMs.front(), window + 1, first, window, last, last / first);
    }
    // A total that differs from the number registered means that paging lost or repeated records,
    // so the run fails whatever its speed.
    return listed == contents ? 0 : 1;
}
