#pragma once
#include <memory>
#include <optional>
#include <string>

#include "common/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"

// A real freedesktop Secret Service of the test's own: a private D-Bus session daemon and
// gnome-keyring-daemon with an unlocked "login" keyring in a temporary home, named by
// DBUS_SESSION_BUS_ADDRESS while the object lives. Nothing of the user's own session is touched.
// Where the daemons cannot be run, started() is false and failure() says why, so the test can
// skip. The keyring may need a moment after start before it answers.
class TestSecretService final {
public:
    TestSecretService();
    ~TestSecretService();
    TestSecretService(const TestSecretService&) = delete;
    TestSecretService& operator=(const TestSecretService&) = delete;

    bool started() const { return m_failure.empty(); }
    const std::string& failure() const { return m_failure; }
    // The bus address, for a test that sets DBUS_SESSION_BUS_ADDRESS itself.
    const std::string& address() const { return m_busAddress; }

    // One service for the whole test program: a process's D-Bus connection outlives a bus.
    static TestSecretService& Shared();

private:
    void start();

    ScopedTempDir m_home;
    std::optional<ChildProcess> m_bus;
    std::optional<ChildProcess> m_keyring;
    std::string m_busAddress;
    std::unique_ptr<ScopedEnv> m_address;
    std::string m_failure;
};
