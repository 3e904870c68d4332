#pragma once
#include <functional>
#include <string>

// The first line of the PDF library's error that `action` raises, or "(nothing raised)": the
// line a test compares, without the details that follow it.
std::string raised(const std::function<void()>& action);
