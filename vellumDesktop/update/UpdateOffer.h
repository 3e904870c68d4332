#pragma once
#include <string>

// What the web-library server offers as the next version, with the texts the offer panel shows.
struct UpdateOffer {
    std::string offeredVersion;
    std::string installedVersion;
    // Install without asking the user.
    bool forced = false;
    // The page that describes the new version, the zip archive of the new application (https),
    // and the archive's signature file when the answer names one ("" = beside the archive).
    std::string referURL;
    std::string downloadURL;
    std::string signatureURL;

    // Localized texts of the offer panel: its title, the message, the text shown as a link to
    // referURL, and the two buttons (install, later).
    std::string title;
    std::string message;
    std::string linkText;
    std::string installButton;
    std::string laterButton;
};
