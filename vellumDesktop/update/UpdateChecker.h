#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "common/QNTypes.h"
#include "common/QNXmlValue.h"
#include "update/UpdateOffer.h"

class VellumConfigFile;

// Asks the web-library server, at most once per update interval, whether a newer version of the
// application exists. Waits for the server: call it from a worker thread (or during start-up
// before any window exists). Never raises: a failed check means there is nothing to offer.
class UpdateChecker final {
public:
    // The whole check of the running application's library: claims the interval, asks the
    // server and returns the offer, or nullopt when it is not due, failed or found nothing newer.
    static std::optional<UpdateOffer> UpdateCheck();

    // Whether a check is due: "lvcd" of the configuration database is absent, unreadable or
    // more than `intervalSeconds` before `now`. When due, records `now` as "lvcd" first, so a
    // failing check is not repeated before the next interval. Raises "VellumDataBaseException"
    // when the database cannot be opened or written.
    static bool ClaimCheck(const std::string& configDBPath, std::int64_t intervalSeconds, QNDate now);

    // "update_interval" in seconds; 86400 when absent or not a whole number.
    static std::int64_t IntervalSetting(const VellumConfigFile& config);

    // Asks the server (GetVersion) for the library and turns the answer into an offer; nullopt
    // when the server cannot be reached, answers with a failure status or offers nothing newer.
    static std::optional<UpdateOffer> RunUpdate(const std::string& libraryId, const std::string& installedVersion,
                                                bool offerSameVersion);

    // The offer of a successful answer ("Status" 40000): only a newer "Version", or an equal one
    // when `offerSameVersion`, and only with an https "DownloadURL" (and an https "SignatureURL"
    // when the answer names one). nullopt otherwise.
    static std::optional<UpdateOffer> MakeOffer(const QNXmlDict& answer, const std::string& installedVersion,
                                                bool offerSameVersion);

    // The running application's version ("CFBundleVersion" of its Info.plist).
    static std::string InstalledVersion();

    static constexpr const char* kLastCheckName = "lvcd";
    static constexpr std::int64_t kDefaultInterval = 86400;
};
