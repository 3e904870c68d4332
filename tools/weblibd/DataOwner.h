#pragma once
#include <string>

// The identity admin commands work under. The service keeps its data folder as its own user;
// an administrator runs "weblibd admin" as root. Files root made there would be root's, and the
// server could no longer read or change them. So root takes the folder owner's identity first,
// completely (real, effective and saved IDs and groups), before it opens anything.
class DataOwner final {
public:
    // Does nothing unless the process runs as root and `dataDir` exists and belongs to another
    // user. Throws std::runtime_error when that user's identity cannot be taken.
    static void become(const std::string& dataDir);
};
