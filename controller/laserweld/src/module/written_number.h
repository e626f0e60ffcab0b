#pragma once
// A number written as an argument of a program line, read as the runtime reads it before the
// instruction receives it: the C library's strtod over the whole text, so a sign, leading
// zeros, a decimal fraction and exponent, hexadecimal digits with an optional binary exponent
// (0x400, 0x1p3). A text without '.', 'e' or 'E' is integral; an integer parameter receives it
// cut toward zero (0x1p-1 gives 0). Anything else (a name, an expression) is held in a
// variable, whose value only the run knows. The words inf and nan, names to the runtime, read
// here as the values no range takes.

#include <string>

namespace laserweld {

struct WrittenNumber {
    double value = 0.0;
    bool integral = false;
};

// False unless `text` is one whole number, white space around it aside.
bool readWrittenNumber(const std::string& text, WrittenNumber& number);

// The value an integer parameter receives: false unless the text is an integral, finite number.
// Values beyond an int are kept (the runtime refuses to bind them), so that a range still
// judges them.
bool writtenInteger(const std::string& text, double& value);

// The value a parameter that takes an integer or a real number receives: integral texts within
// an int are cut toward zero, everything else is taken as it reads.
bool writtenIntegerOrReal(const std::string& text, double& value);

// An integral value as the instructions print theirs: decimal digits, "-" when negative.
std::string integerText(double value);

// The shortest decimal text that reads back as `value` ("3600.001", "1e+308", "inf", "nan").
std::string realText(double value);

// A long long for range tests, held at a quadrillion either way, which no range comes near.
long long heldInteger(double value);

}  // namespace laserweld
