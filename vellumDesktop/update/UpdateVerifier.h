#pragma once
#include <string>

// Decides whether an unpacked application folder may be installed: its manifest must carry a
// valid Ed25519 signature by the update signer, and the folder must hold exactly what the
// manifest lists, byte for byte. Safe from any thread.
class UpdateVerifier final {
public:
    struct Verdict {
        bool accepted = false;
        std::string reason; // why it was refused (for the log); "" when accepted
    };

    // `publicKey` is the signer's key in base16 (CustomFile "UpdatePublicKey"); an empty key
    // refuses every update, since nothing can be verified.
    static Verdict Verify(const std::string& appFolder, const std::string& publicKey);
};
