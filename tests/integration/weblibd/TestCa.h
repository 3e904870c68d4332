#pragma once
#include <string>

// A throw-away certificate authority and a server certificate for 127.0.0.1 and localhost,
// made with the openssl command in a folder of the caller's.
struct TestCa {
    std::string caPem;
    std::string serverPem;
    std::string serverKey;

    // Throws std::runtime_error when openssl fails.
    static TestCa make(const std::string& folder);
};
