/*
 * Runs the eight window suites in turn under one QApplication and exits with 1 when their failures
 * add up to more than none.
 */
#include <QApplication>

#include "tests/gui/window/WindowTests.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (auto* suite : {runLabelManagerTest, runContentViewsTest, runWindowControllerTest, runLargeLibraryTest,
                        runLabelAgreementTest, runBrowsingTest, runSortAgreementTest, runContentsCommandsTest})
        failures += suite(argc, argv);
    return failures == 0 ? 0 : 1;
}
