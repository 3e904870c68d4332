#pragma once
#include <string>

// The random key of this installation that enciphers the identity database: 32 bytes made at the
// first start and kept, as 64 hexadecimal digits, in $XDG_CONFIG_HOME/vellum/identity.key (file
// 0600 in a 0700 folder). It never lies beside the library and is never built in, so a copy of
// the library alone does not give away the account. Safe from any thread and process: two
// first starts at once agree on one key.
class InstallationKey final {
public:
    // The key as 64 lowercase hexadecimal digits, made and stored when there is none yet. Raises
    // "QNOSErrorException" when the file cannot be made or read, or holds no key: the file is then
    // left as it is, since replacing it would lose what the old key protects.
    static std::string Base16();

    // Where the key is kept.
    static std::string Path();

    static constexpr std::size_t kKeyBytes = 32;
};
