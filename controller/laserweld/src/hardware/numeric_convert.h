#pragma once
// Conversions to the integer and float widths of ports and registers, defined for every input:
// doubles saturate at the target's limits and NaN gives 0, bit patterns wrap.

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace numeric {

// Toward zero, saturating at the int32 limits; NaN gives 0.
inline int32_t toInt32(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Toward zero, saturating at 0 and the uint32 maximum; NaN gives 0.
inline uint32_t toUInt32(double v) {
    if (std::isnan(v) || v <= 0.0)
        return 0;
    if (v >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(v);
}

// Rounded to float, saturating at the float limits; NaN stays NaN.
inline float toFloat(double v) {
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

// The 32 bits read as a signed number.
inline int32_t asSigned32(uint32_t bits) {
    return bits <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int32_t>(bits)
                                                    : -static_cast<int32_t>(~bits) - 1;
}

// The low 16 bits read as a signed number.
inline int16_t low16(uint32_t bits) {
    const uint32_t low = bits & 0xFFFFu;
    return static_cast<int16_t>(low <= 0x7FFFu ? static_cast<int32_t>(low)
                                               : static_cast<int32_t>(low) - 0x10000);
}

}  // namespace numeric
