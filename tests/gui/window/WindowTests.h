#pragma once
// Each suite runs its Qt Test class and returns the number of failures.
int runLabelManagerTest(int argc, char** argv);
int runContentViewsTest(int argc, char** argv);
int runWindowControllerTest(int argc, char** argv);
int runLargeLibraryTest(int argc, char** argv);
int runLabelAgreementTest(int argc, char** argv);
int runBrowsingTest(int argc, char** argv);
int runSortAgreementTest(int argc, char** argv);
int runContentsCommandsTest(int argc, char** argv);
