#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace weblibd {

class ContentsIdStamper;
class ServerClock;
class WebLibDatabase;

// What the "weblibd admin" commands do to a data folder: accounts, the store's publications,
// purchases (which write the store's data file for a library) and the update manifest.
// Failures throw std::exception with a message for the operator. Takes the database lock itself.
class StoreAdmin final {
public:
    struct Sale {
        std::string title, url, iconUrl;
        int type = 0;
    };
    struct Publication {
        std::string file; // the PDF (or other content file) to sell
        std::string type = "QNPDF"; // content type name
        std::string contentsId; // QNPDF/QNPDFX: given or made; other types: the file's MD5
        std::string publishedName; // file name in the store's address; default: the file's name
        std::string thumbFile; // optional image
        std::string title, author, keywords, distributorName, distributorUrl;
        std::optional<std::int64_t> pageCount;
        std::vector<Sale> sales;
    };
    struct Purchase {
        std::string userId, contentsId, libraryId;
        std::string outPath; // the enciphered data file to write
        std::string downloadId; // the store's download ID; made when empty
        std::string tag; // label path for the data file
        bool includeGlobalId = false;
        std::string baseUrl; // address of the store's files; default: the running server's
    };

    StoreAdmin(WebLibDatabase& db, const ServerClock& clock) : m_db(db), m_clock(clock) { }

    void createAccount(const std::string& userId, const std::string& accessCode);
    // Returns the contents ID.
    std::string addPublication(const Publication& publication, ContentsIdStamper& stamper);
    // Records the purchase for the account and writes the data file; returns the global download ID.
    std::string purchase(const Purchase& purchase);
    void setUpdate(const std::string& program, const std::string& os, const std::string& version,
                   const std::string& downloadUrl, const std::string& referUrl, bool force);

    // The data file's XML for a purchase (exposed for tests of its content).
    std::string dataFileXml(const Purchase& purchase, const std::string& baseUrl);

private:
    std::int64_t newSalesId();

    WebLibDatabase& m_db;
    const ServerClock& m_clock;
};

} // namespace weblibd
