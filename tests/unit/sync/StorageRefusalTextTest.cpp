/*
 * Checks how S3Sync::LocalizeStorageError() turns a storage service's error code into text for the
 * user. Each case pairs a code with the expected text, and the strings come from a test bundle
 * filled in the test body. A code with a text comes back as a kHttp error worded from the bundle;
 * the others keep their name and reason. The code itself is kept either way.
 */
#include <gtest/gtest.h>

#include "common/QNException.h"
#include "sync/S3Sync.h"
#include "tests/support/TestBundle.h"

namespace {

struct RefusalCase {
    const char* name;
    std::int32_t code;
    const char* text; // nullptr: the error passes unchanged
};

// GoogleTest finds this overload through the namespace of RefusalCase and prints the case's name
// in failure messages instead of the struct's raw bytes.
void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class StorageRefusalTextTest : public testing::TestWithParam<RefusalCase> { };

// The window and vellumctl word the storage service's refusals through this one table, whichever
// layer raised the code.
TEST_P(StorageRefusalTextTest, RefusalsAreWordedForTheUser)
{
    TestBundle bundle;
    bundle.addStrings({{"VLErrS3ServiceStop", "The storage service has stopped."},
                       {"VLErrS3Maintenance", "The storage is under maintenance."},
                       {"VLErrS3InvalidParam", "The storage refused the request."},
                       {"VLErrS3InternalErr", "The storage failed."}});
    // Each code is tried under both error names, as the wording must depend on the code alone.
    for (const char* name : {QNExceptionName::kURLConnect, QNExceptionName::kHttp}) {
        const QNException original(name, GetParam().code, "from the server");
        const QNException shown = S3Sync::LocalizeStorageError(original);
        EXPECT_EQ(shown.code(), GetParam().code);
        if (!GetParam().text) {
            EXPECT_EQ(shown.name(), original.name());
            EXPECT_EQ(shown.reason(), original.reason());
        } else {
            // A worded refusal has this name even if it went in as kURLConnect.
            EXPECT_EQ(shown.name(), QNExceptionName::kHttp);
            EXPECT_EQ(shown.reason(), GetParam().text);
        }
    }
}

// 50013 directly follows the worded codes 50010 to 50012, so matching one code too many would show
// up here. The case names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StorageRefusalTextTest,
                         testing::Values(RefusalCase{"ServiceStopped", 50011, "The storage service has stopped."},
                                         RefusalCase{"Maintenance", 50012, "The storage is under maintenance."},
                                         RefusalCase{"InvalidParameter", 50010, "The storage refused the request."},
                                         RefusalCase{"InternalError", 50099, "The storage failed."},
                                         RefusalCase{"OtherCode", 50013, nullptr}, RefusalCase{"NoCode", 0, nullptr}),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
