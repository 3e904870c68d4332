/*
 * Checks how ErrorReport turns a captured exception into one sentence for the user plus details,
 * and what its alert hands to the presenter. The fixture puts a recorder in the presenter's place,
 * so the alert tests read back messages instead of showing them. One test looks at the report from
 * ErrorReport::Of directly; the other two go through ErrorReport::Alert and inspect the recorder.
 */
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "QNPdfLib/Exception.h"
#include "common/AlertPresenter.h"
#include "common/QNException.h"
#include "library/ErrorReport.h"
#include "tests/support/RecordingAlerts.h"

namespace {

// Installs a recorder for the alerts of one test and puts the previous presenter back.
class ErrorReportTest : public ::testing::Test {
protected:
    // The old presenter is saved before the recorder goes in. The other way round, TearDown would
    // put the recorder back and leave it current for later tests.
    void SetUp() override
    {
        m_previous = AlertPresenter::current();
        AlertPresenter::setCurrent(m_alerts);
    }
    void TearDown() override { AlertPresenter::setCurrent(m_previous); }

    std::shared_ptr<RecordingAlerts> m_alerts = std::make_shared<RecordingAlerts>();
    std::shared_ptr<AlertPresenter> m_previous;
};

TEST_F(ErrorReportTest, EveryKindOfFailureReadsAsOneSentenceWithItsDetails)
{
    const struct {
        const char* name;
        // An exception_ptr can hold whatever was thrown, so a plain int and the PDF library's own
        // class fit in one table with the standard exceptions.
        std::exception_ptr error;
        std::string sentence;
        std::string inDetails;
    } cases[] = {
        {"the PDF library's exception, which is no std::exception",
         std::make_exception_ptr(QNPdfLib::Exception("ReadXref", "no cross-reference table", "/src/PdfFile.cpp", 12)),
         "The PDF file could not be read.", "ReadXref : no cross-reference table PdfFile.cpp(12)"},
        {"the system's own exception",
         std::make_exception_ptr(QNException(QNExceptionName::kDesktop, 0, "The file is gone.")), "The file is gone.",
         "VellumDesktopException0"},
        {"a standard exception", std::make_exception_ptr(std::runtime_error("disk gone")),
         "The command failed unexpectedly.", "disk gone"},
        {"out of memory", std::make_exception_ptr(std::bad_alloc()), "There was not enough memory to finish.",
         "bad_alloc"},
        {"anything else", std::make_exception_ptr(42), "The command failed unexpectedly.", "unknown exception"},
    };
    for (const auto& c : cases) {
        const ErrorReport report = ErrorReport::Of(c.error);
        EXPECT_EQ(report.sentence, c.sentence) << c.name;
        // Matched as a substring, so other text may surround the expected part. The first row
        // expects /src/PdfFile.cpp to be cut down to PdfFile.cpp(12).
        EXPECT_NE(report.details.find(c.inDetails), std::string::npos) << c.name << ": " << report.details;
    }
}

TEST_F(ErrorReportTest, AnAlertShowsThePdfLibrarysFailureClearly)
{
    ErrorReport::Alert(
        std::make_exception_ptr(QNPdfLib::Exception("ReadXref", "no cross-reference table", "/src/PdfFile.cpp", 12)),
        std::nullopt, "VellumDesktop");
    // ASSERT stops the test when nothing was recorded, since front() below needs an element.
    ASSERT_EQ(m_alerts->count(), 1);
    const std::string shown = m_alerts->messages().front();
    // With start position 0, rfind can match at index 0 alone, which makes this a starts-with
    // check.
    EXPECT_EQ(shown.rfind("The PDF file could not be read.\n----------\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("no cross-reference table"), std::string::npos) << shown;
}

TEST_F(ErrorReportTest, AnAlertOfTheSystemsOwnExceptionKeepsItsTextAndACancellationShowsNothing)
{
    const QNException locked(QNExceptionName::kDataBase, 5, "locked");
    ErrorReport::Alert(std::make_exception_ptr(locked), std::nullopt, "VellumDesktop");
    ErrorReport::Alert(std::make_exception_ptr(QNException(QNExceptionName::kCancel, 0, "stopped")), std::nullopt,
                       "VellumDesktop");
    // Both alerts went to the same recorder, so a count of 1 shows that kCancel added nothing and
    // that front() belongs to the kDataBase exception.
    ASSERT_EQ(m_alerts->count(), 1);
    EXPECT_EQ(m_alerts->messages().front(), locked.localizedDesc());
}

} // namespace
