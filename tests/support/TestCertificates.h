#pragma once
#include <string>

#include "tests/support/ScopedTempDir.h"

// A throw-away certificate authority and a server certificate for "localhost" / 127.0.0.1,
// made with the openssl command. Trust caFile() to talk to a server using certFile()/keyFile().
class TestCertificates final {
public:
    TestCertificates();
    const std::string& caFile() const { return m_ca; }
    const std::string& certFile() const { return m_cert; }
    const std::string& keyFile() const { return m_key; }
    const std::string& folder() const { return m_dir.path(); }

private:
    ScopedTempDir m_dir;
    std::string m_ca;
    std::string m_cert;
    std::string m_key;
};
