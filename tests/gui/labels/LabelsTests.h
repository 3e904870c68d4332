#pragma once
// Each suite runs its Qt Test class and returns the number of failures.
int runLabelCommandsTest(int argc, char** argv);
int runFilingAndTrashTest(int argc, char** argv);
