#include <QApplication>
#include <csignal>

#include "tests/gui/labels/LabelsTests.h"

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN); // a server in the test may see a connection close early
    QApplication app(argc, argv);
    int failures = 0;
    for (auto* suite : {runLabelCommandsTest, runFilingAndTrashTest})
        failures += suite(argc, argv);
    return failures == 0 ? 0 : 1;
}
