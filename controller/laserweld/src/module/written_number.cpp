/*
 * Turns argument text into a double and back into text. Both integer readers go through
 * readWrittenNumber and then decide from its `integral` flag whether to cut; on failure they leave
 * the caller's value untouched.
 */
#include "module/written_number.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace laserweld {

bool readWrittenNumber(const std::string& text, WrittenNumber& number) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // Nothing was consumed: the text is empty or starts with something other than a number.
    if (end == begin) {
        return false;
    }
    const char* last = begin + text.size();
    // Only white space may follow, so "12 " passes and "12 mm" does not.
    if (!std::all_of(static_cast<const char*>(end), last,
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; })) {
        return false;
    }
    number.value = value;
    // As the runtime decides it: hexadecimal E is a digit, yet makes the text a real number.
    number.integral = std::none_of(begin, static_cast<const char*>(end),
                                   [](char c) { return c == '.' || c == 'e' || c == 'E'; });
    return true;
}

bool writtenInteger(const std::string& text, double& value) {
    WrittenNumber number;
    // The finite test is needed because "inf" and "nan" contain no '.', 'e' or 'E' and so count as
    // integral.
    if (!readWrittenNumber(text, number) || !number.integral || !std::isfinite(number.value)) {
        return false;
    }
    value = std::trunc(number.value);
    return true;
}

bool writtenIntegerOrReal(const std::string& text, double& value) {
    WrittenNumber number;
    if (!readWrittenNumber(text, number)) {
        return false;
    }
    // "0x1p-1" becomes 0 while "0.5" stays 0.5; a nan fails both comparisons and is passed on as
    // it is.
    const bool asInt = number.integral && number.value >= INT_MIN && number.value <= INT_MAX;
    value = asInt ? std::trunc(number.value) : number.value;
    return true;
}

std::string integerText(double value) {
    // The largest double has 309 digits before the point, so it fits with its sign.
    char text[400];
    // Adding 0.0 turns -0 into 0.
    std::snprintf(text, sizeof text, "%.0f", std::trunc(value) + 0.0);
    return text;
}

std::string realText(double value) {
    if (std::trunc(value) == value && std::fabs(value) < 1e15) {
        return integerText(value);
    }
    char text[32];
    // 17 significant digits bring any finite double back exactly; 0.1 already stops at one.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (!std::isfinite(value) || std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

long long heldInteger(double value) {
    constexpr double kHeld = 1e15;
    // Clamped before the cast, as converting a double beyond long long is undefined: 1e20 gives
    // 1000000000000000.
    return static_cast<long long>(std::clamp(std::trunc(value), -kHeld, kHeld));
}

}  // namespace laserweld
