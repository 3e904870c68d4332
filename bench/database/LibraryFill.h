#pragma once
#include <string>

// Fills a library database made by start-up with `count` registered contents, each with its
// information, a tag (20 labels) and a store link (10 stores), in one transaction: the table
// classes commit every statement, which would only measure the disk. Content i has the download
// ID "download-<i>". Raises std::runtime_error on an SQLite error.
void FillLibrary(const std::string& libraryPath, int count);
