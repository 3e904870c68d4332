/*
 * Compile-time spellings of dictionary keys, such as Length, and of name values, such as
 * FlateDecode. They carry no leading "/", because PdfObjName keeps its text without one and the
 * dictionary lookups compare against that text. The comparison is exact, so upper and lower case
 * must match the file's.
 */
#pragma once

// The PDF keys and names the library uses, spelt once.
namespace QNPdfLib::PdfKey {
// Each constant is a plain `const char*`: the dictionary getters turn it into a std::string, while
// `==` between two such pointers compares addresses, not text.
inline constexpr const char* Author = "Author";
inline constexpr const char* Columns = "Columns";
inline constexpr const char* Count = "Count";
inline constexpr const char* CreationDate = "CreationDate";
inline constexpr const char* Creator = "Creator";
inline constexpr const char* DecodeParms = "DecodeParms";
inline constexpr const char* Filter = "Filter";
inline constexpr const char* First = "First";
inline constexpr const char* FlateDecode = "FlateDecode";
inline constexpr const char* ASCII85Decode = "ASCII85Decode";
inline constexpr const char* ID = "ID";
inline constexpr const char* Index = "Index";
inline constexpr const char* Info = "Info";
inline constexpr const char* Keywords = "Keywords";
inline constexpr const char* Length = "Length";
inline constexpr const char* Metadata = "Metadata";
inline constexpr const char* ModDate = "ModDate";
inline constexpr const char* N = "N";
inline constexpr const char* ObjStm = "ObjStm";
inline constexpr const char* Pages = "Pages";
inline constexpr const char* Predictor = "Predictor";
inline constexpr const char* Prev = "Prev";
inline constexpr const char* Producer = "Producer";
inline constexpr const char* Root = "Root";
inline constexpr const char* Size = "Size";
inline constexpr const char* Subject = "Subject";
inline constexpr const char* Title = "Title";
inline constexpr const char* Type = "Type";
inline constexpr const char* W = "W";
inline constexpr const char* XRefStm = "XRefStm";
} // namespace QNPdfLib::PdfKey
