#pragma once

// The tags of the View menu's two radio groups. The window saves and compares a group's choice by
// its tag, and tests and tools pick an item by it (MyWindowController::menuItemWithTag).
namespace MenuTag {
// How the library is shown.
inline constexpr int kThumbnails = 211;
inline constexpr int kList = 212;
// Where the next content opens.
inline constexpr int kBuiltInDisplay = 221;
inline constexpr int kWebDisplay = 222;
} // namespace MenuTag
