#pragma once
#include <string>
#include <string_view>

namespace VellumLibrary {

// Folds UTF-8 text so that what a reader would call the same word compares equal: compatibility
// forms unified (full-width "Ａ" and half-width "ｶ" become "a" and "カ"), Unicode case folding,
// and accents removed ("É" -> "e"). The Japanese voiced and semi-voiced sound marks are kept and
// recomposed ("が" stays "が", never "か"): they change the word rather than decorate it.
// Bytes that are not UTF-8 become U+FFFD; never raises for any input. Safe on any thread.
std::string FoldForMatching(std::string_view utf8);

} // namespace VellumLibrary
