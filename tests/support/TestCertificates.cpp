/*
 * Calls openssl three times: for a self-signed authority, for a server key with its signing
 * request, and for the server certificate. The last call needs the files of the first two, so the
 * order is fixed; an exit code other than 0 throws, including the -1 of a program that could not
 * start.
 */
#include "tests/support/TestCertificates.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/RunProgram.h"

namespace {
void run(const std::vector<std::string>& argv)
{
    const auto result = RunProgram(argv);
    if (result.exitCode != 0)
        throw std::runtime_error("openssl failed: " + result.err);
}
} // namespace

TestCertificates::TestCertificates()
{
    const std::string d = m_dir.path();
    m_ca = d + "/ca.pem";
    m_cert = d + "/server.pem";
    m_key = d + "/server.key";
    // With -nodes the key is stored unencrypted, so openssl does not ask for a passphrase.
    run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out", m_ca, "-days",
         "2", "-subj", "/CN=Vellum Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"});
    run({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", m_key, "-out", d + "/server.csr", "-subj",
         "/CN=localhost"});
    // A wildcard covers one label, so a name such as a.s3.localhost needs its own *.s3.localhost
    // entry.
    std::ofstream(d + "/ext.cnf") << "subjectAltName=DNS:localhost,DNS:*.localhost,DNS:*.s3.localhost,IP:127.0.0.1\n"
                                     "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
    run({"openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", m_ca, "-CAkey", d + "/ca.key", "-CAcreateserial",
         "-out", m_cert, "-days", "2", "-extfile", d + "/ext.cnf"});
}
