/*
 * Checks how request parameters are masked before they are logged, and how the log level is
 * chosen. The level test is one sequence whose steps build on each other: neither variable nor
 * file, a write that does not land, a stored preferences file, and then an environment variable on
 * top of that file.
 */
#include <gtest/gtest.h>

#include "common/PropertyListFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestBundle.h"
#include "common/QNUtilFile.h"
#include "common/VLLog.h"

TEST(RequestLog, CredentialsAreMasked)
{
    const VLLog::Parameters parameters = {{"UserID", "u1"},
                                          {"AccessCode", "s3cret"},
                                          {"LibraryID", "lib"},
                                          {"Signature", "sig"},
                                          {"Title", "Password tips"}};
    const std::string text = VLLog::MaskedParameters(parameters);
    EXPECT_EQ(text, "UserID=u1&AccessCode=***&LibraryID=lib&Signature=***&Title=Password tips");
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    // Names match without regard to case, but a short name such as "ac" does not match inside a
    // longer word, so "account" in the next list stays readable.
    for (const char* name : {"AccessCode", "accesscode", "ac", "AwsSecretKey", "HMAC", "password"})
        EXPECT_TRUE(VLLog::IsCredential(name)) << name;
    for (const char* name : {"UserID", "Title", "LibraryID", "account"})
        EXPECT_FALSE(VLLog::IsCredential(name)) << name;
}

TEST(RequestLog, LevelFromEnvironmentOrPreferences)
{
    TestBundle bundle;
    ScopedEnv unset("VELLUM_LOGLEVEL", std::nullopt);
    EXPECT_EQ(VLLog::LogLevel(), 0);
    PropertyListFile::writeStringDict(bundle.configHome() + "/vellum/preferences.plist", {{"LogLevel", "2"}});
    EXPECT_EQ(VLLog::LogLevel(), 0) << "the folder did not exist, so nothing was written";

    QNUtil::createDirectory(bundle.configHome() + "/vellum", {});
    PropertyListFile::writeStringDict(bundle.configHome() + "/vellum/preferences.plist", {{"LogLevel", "2"}});
    EXPECT_EQ(VLLog::LogLevel(), 2);
    EXPECT_TRUE(VLLog::Enabled());

    // The preferences file still says 2, so a 1 here can only come from the variable.
    ScopedEnv one("VELLUM_LOGLEVEL", std::string("1"));
    EXPECT_EQ(VLLog::LogLevel(), 1) << "the environment wins";
    EXPECT_FALSE(VLLog::Enabled());
    EXPECT_EQ(VLLog::Location("Fetch", "/src/dir/File.cpp", 12), "Fetch(File.cpp:12)");
}
