#pragma once
#include <string>

#include "common/QNProgress.h"

// Registers the data file given on the command line. Raises what the registration raises.
void OpenKRF(const std::string& dataFilePath, QNProgress::IControl* progress);
// Registers a data file the system asked the application to open; `labelName` receives the
// label the content was filed under. Raises what the registration raises.
void OpenFile(const std::string& dataFilePath, QNProgress::IControl* progress, std::string& labelName);
