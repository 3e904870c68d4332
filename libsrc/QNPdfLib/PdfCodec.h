#pragma once
#include <cstdint>
#include <string>

#include "QNPdfLib/BinaryData.h"

// The library's byte codecs: pure functions of their arguments, safe from any thread.
namespace QNPdfLib {

// zlib one-call decompression into a buffer of `capacity` bytes; raises "zlib uncompress" with
// "error:<zlib code>" on any zlib error (-5 when the output does not fit, -3 for corrupt data).
BinaryData Inflate(const BinaryData& data, std::uint32_t capacity);
// zlib compression (deflate, window bits 15, memory level 9) finished in one step; raises
// "zlib compress" with "error:<zlib code>".
BinaryData Deflate(const BinaryData& data, int level = 9, int strategy = 0);

// Two hexadecimal digits per byte, lower case unless `uppercase`.
std::string Base16Enc(const BinaryData& data, bool uppercase = false);
// Characters that are not hexadecimal digits are ignored; a last unpaired digit is dropped.
BinaryData Base16Dec(const std::string& text);
// Three characters per byte: first*64 + second*8 + third (a non-digit counts 0). Empty when the
// length is not a multiple of 3.
BinaryData Base8Dec(const std::string& text);
// Undoes the PNG "Up" predictor on rows of 1 + columns bytes (the filter-type byte is dropped).
// A last partial row is decoded as far as it goes.
BinaryData PngPredictionUpDec(const BinaryData& data, std::uint32_t columns);

// printf into a std::string, cut to 4095 characters.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace QNPdfLib
