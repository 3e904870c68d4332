#pragma once
#include <string>

#include "tools/weblibd/AccountStore.h"

namespace weblibd {

class FormParams;
class ServerClock;
class WebLibDatabase;

// What one message handler works with: the database (locked by the caller, inside a
// transaction), the server's clock, the decoded parameters, the authenticated account, and the
// address under which the store's files are served.
struct MessageContext {
    WebLibDatabase& db;
    const ServerClock& clock;
    const FormParams& params;
    AccountStore::Auth auth;
    std::string storeBaseUrl;
};

} // namespace weblibd
