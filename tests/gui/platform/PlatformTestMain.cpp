/*
 * Runs the platform suites one after another under a single QApplication and exits with 1 if any
 * of them failed.
 */
#include <QApplication>

#include "tests/gui/platform/PlatformTests.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failures = 0;
    for (auto* suite : {runToolbarTest, runTreeControllerTest, runMainThreadTest, runAlertPanelTest, runProgressTest,
                        runReachabilityTest, runSingleInstanceTest})
        failures += suite(argc, argv);
    return failures == 0 ? 0 : 1;
}
