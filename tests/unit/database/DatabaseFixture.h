#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sqlite3.h>

#include "common/QNException.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"

// A library in a fresh temporary application folder with a user configuration folder of its own
// (where the installation key lives) and no keyring, and raw SQL access to its files for setting
// up and inspecting what the classes under test cannot.
class DatabaseFixture : public ::testing::Test {
protected:
    std::string libraryPath() const;
    std::string identityPath() const;
    std::string configPath() const;

    // Runs statements on the file; fails the test when they fail.
    static void execSql(const std::string& path, const std::string& sql);
    // The first column of the first row, nullopt when there is no row or it is NULL.
    static std::optional<std::string> queryText(const std::string& path, const std::string& sql);
    static int queryInt(const std::string& path, const std::string& sql);

    ScopedTempDir m_dir;
    ScopedEnv m_bundle{"VELLUM_BUNDLE", m_dir.path() + "/VellumDesktop.app"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.path() + "/xdg"};
    ScopedEnv m_noKeyring{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
};

// Runs `body`, expecting the database exception with that code and "userinfo" (none when nullopt).
#define EXPECT_DB_EXCEPTION(body, expectedCode, expectedUserInfo)                                                      \
    do {                                                                                                               \
        try {                                                                                                          \
            body;                                                                                                      \
            ADD_FAILURE() << "no exception from " #body;                                                               \
        } catch (const QNException& e) {                                                                               \
            EXPECT_EQ(e.name(), "VellumDataBaseException");                                                            \
            EXPECT_EQ(e.code(), (expectedCode));                                                                       \
            EXPECT_FALSE(e.reason().empty());                                                                          \
            const std::optional<std::string> wanted = (expectedUserInfo);                                              \
            if (wanted)                                                                                                \
                EXPECT_EQ(e.userInfo(), (QNUserInfo{{"userinfo", *wanted}}));                                          \
            else                                                                                                       \
                EXPECT_TRUE(e.userInfo().empty());                                                                     \
        }                                                                                                              \
    } while (false)
