#pragma once
#include <string>

namespace weblibd {

class WebLibDatabase;

// Where GetAwsInfo sends the client and with which key it signs. Host, bucket and access ID are
// settings of the database; the secret key lives in the file "storage-secret" of the data folder,
// readable by the owner only, and is never written to a log or an answer.
struct StorageSettings {
    std::string host = "s3.amazonaws.com";
    std::string bucket;
    std::string accessId;
    std::string secretKey;

    // Reads the settings (the database lock must be held).
    static StorageSettings load(WebLibDatabase& db);
    // Stores them; the secret only when not empty. Throws std::runtime_error on a write failure.
    static void save(WebLibDatabase& db, const StorageSettings& settings);
    static std::string secretPath(const std::string& dataDir);
};

} // namespace weblibd
