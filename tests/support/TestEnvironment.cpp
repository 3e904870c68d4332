// Compiled into every test program: gives the tests the build's application folder as their
// bundle, and the source and build folders, unless the environment already names them.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("VELLUM_BUNDLE", VELLUM_TEST_APP_DIR, 0);
        setenv("VELLUM_SOURCE_DIR", VELLUM_TEST_SOURCE_DIR, 0);
        setenv("VELLUM_BINARY_DIR", VELLUM_TEST_BINARY_DIR, 0);
        setenv("LANGUAGE", "en", 0);
    }
};

const TestEnvironment g_environment;

} // namespace
