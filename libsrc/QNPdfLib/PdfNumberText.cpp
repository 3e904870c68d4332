/*
 * Turns parsed numeric objects and raw digits into 64-bit integers, with out-of-range input
 * reduced to fixed marker values.
 */
#include "QNPdfLib/PdfNumberText.h"

#include <cmath>

#include "QNPdfLib/PdfInterpreter.h"

namespace QNPdfLib {

std::int64_t PdfNumberText::wholeNumber(const PdfObjPtr<PdfObjNumeric>& number, std::int64_t fallback)
{
    if (!number) {
        return fallback;
    }
    const double value = std::trunc(number->value());
    // NaN fails both comparisons and so becomes -1; the cast only sees values within 2^32 either
    // way.
    return (value >= -4294967296.0 && value <= 4294967296.0) ? static_cast<std::int64_t>(value) : -1;
}

std::int64_t PdfNumberText::integerAt(const std::string& text, std::size_t& i)
{
    std::int64_t value = -1;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = (value < 0 ? 0 : value) * 10 + (text[i] - '0');
        // Clamping at each digit keeps `value * 10` from overflowing, while the remaining digits
        // are still consumed.
        if (value >= kBeyondAnyFile) {
            value = kBeyondAnyFile; // every caller refuses it
        }
    }
    return value;
}

std::size_t PdfNumberText::skipBlanks(const std::string& text, std::size_t i)
{
    while (i < text.size() && PdfInterpreter::isWhiteSpace(static_cast<std::uint8_t>(text[i]))) {
        ++i;
    }
    return i;
}

} // namespace QNPdfLib
