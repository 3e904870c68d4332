#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "RunProgram.h"
#include "TestBundle.h"
#include "VellumConfigFile.h"

namespace {

constexpr const char* kNotice = "Debug mode: staging server over plain HTTP";

// An application folder named like an installed one (so that its ".debug" twin can exist), with
// the build's strings tables.
class CtlBundle {
public:
    CtlBundle() : m_app(m_bundle.path() + "/VellumDesktop.app")
    {
        std::filesystem::create_directories(m_app + "/Resources");
        std::filesystem::copy(std::string(std::getenv("VELLUM_BINARY_DIR")) + "/VellumDesktop.app/Resources/locale",
                              m_app + "/Resources/locale", std::filesystem::copy_options::recursive);
    }
    ProgramResult run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {BuiltProgram("vellumctl"), "--bundle", m_app});
        return RunProgram(args);
    }
    void addMarker() const { m_bundle.writeFile("VellumDesktop.debug", ""); }
    void removeMarker() const { std::filesystem::remove(m_bundle.path() + "/VellumDesktop.debug"); }

private:
    TestBundle m_bundle;
    std::string m_app;
};

} // namespace

TEST(VellumCtlDebugMode, LibraryInformationTellsTheMode)
{
    CtlBundle bundle;
    auto info = bundle.run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("debug mode: off\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("web library: https://"), std::string::npos) << info.out;

    bundle.addMarker();
    const auto init = bundle.run({"init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_NE(init.out.find(std::string("debug mode: ") + kNotice + "\n"), std::string::npos) << init.out;

    // The marker has switched the library for good: without it, the mode and its notice stay.
    bundle.removeMarker();
    info = bundle.run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find(std::string("debug mode: ") + kNotice + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("web library: http://"), std::string::npos) << info.out;
}

TEST(VellumCtlDebugMode, CommandsThatReachTheServerWarnFirst)
{
    CtlBundle bundle;
    const auto normal = bundle.run({"add", "/nonexistent/purchase.vld"});
    EXPECT_EQ(normal.err.find("warning:"), std::string::npos) << normal.err;

    bundle.addMarker();
    const auto debug = bundle.run({"add", "/nonexistent/purchase.vld"});
    EXPECT_EQ(debug.err.rfind(std::string("warning: ") + kNotice + "\n", 0), 0u) << debug.err;
}
