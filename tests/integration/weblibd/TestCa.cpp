/*
 * Builds a small certificate chain by running openssl four times through the shell: a self-signed
 * CA, a server key with its signing request, and the server certificate signed by that CA. Each
 * step reads files the previous ones left in the folder, so their order is fixed.
 */
#include "tests/integration/weblibd/TestCa.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {
// Paths in the command are put in single quotes by the caller, so folders with blanks work. The
// output is discarded; the exception carries the command instead.
void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}
} // namespace

TestCa TestCa::make(const std::string& folder)
{
    TestCa ca{folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("openssl req -x509" + ec + " -keyout '" + folder + "/ca.key' -out '" + ca.caPem +
        "' -days 2 -subj /CN=weblibd-test-ca");
    run("openssl req" + ec + " -keyout '" + ca.serverKey + "' -out '" + folder + "/server.csr' -subj /CN=127.0.0.1");
    // Signing a request does not copy extensions from it by default, so the names clients check
    // are supplied in this file. The temporary stream closes at the end of the statement, before
    // openssl reads it.
    std::ofstream(folder + "/ext.cnf") << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n";
    run("openssl x509 -req -in '" + folder + "/server.csr' -CA '" + ca.caPem + "' -CAkey '" + folder +
        "/ca.key' -CAcreateserial -out '" + ca.serverPem + "' -days 2 -extfile '" + folder + "/ext.cnf'");
    return ca;
}
