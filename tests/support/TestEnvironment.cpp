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

// Leaks that LeakSanitizer finds inside Qt 6.4 itself, for the test programs that drive the Qt
// layers without the Qt tests' suppression file (tests/gui/lsan-system.supp): every QPdfView
// keeps its flick gesture recognizer, and a PDF document that fails to load keeps pdfium's
// availability checker. Frames of our own code stay reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QScroller::grabGesture\n"
           "leak:QPdfDocumentPrivate::initiateAsyncLoadWithTotalSizeKnown\n";
}
