#pragma once
#include <string>

// Small content PDFs for the metadata tests: catalog 1, pages 2, metadata 3 (when `xmp` is
// given), one page 4, document information 5, one classic cross-reference table.
struct MetadataFixture {
    std::string id = "<000102030405060708090a0b0c0d0e0f><000102030405060708090a0b0c0d0e0f>";
    std::string info = "<</Title(Plain title)/Author(An Author)/Keywords(a, b)>>";
    const char* xmp = "<x:xmpmeta/>";
    std::string before; // bytes written before the objects

    std::string bytes() const;
};
