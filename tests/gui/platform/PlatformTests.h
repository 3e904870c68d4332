#pragma once
// Each suite runs its Qt Test class and returns the number of failures.
int runToolbarTest(int argc, char** argv);
int runTreeControllerTest(int argc, char** argv);
int runMainThreadTest(int argc, char** argv);
int runAlertPanelTest(int argc, char** argv);
int runProgressTest(int argc, char** argv);
int runReachabilityTest(int argc, char** argv);
int runSingleInstanceTest(int argc, char** argv);
