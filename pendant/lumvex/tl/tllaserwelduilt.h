#pragma once

#include <QString>
#include <QStringList>

namespace lumva::util {

// Splits a program line "Name(arg, arg, ...)" with at most one ';' directly after the closing
// parenthesis. Arguments are split at commas outside parentheses, trimmed, and empty ones are
// dropped; quotes have no meaning. Both outputs are cleared first.
bool extractFunctionAndParameters(const QString& line, QString& functionName,
                                  QStringList& parameters);

// As extractFunctionAndParameters, but an empty argument stays in its place as an empty text,
// so that every argument keeps its position ("F(a,,b)" gives a, "" and b; "F()" gives none).
bool extractFunctionAndArguments(const QString& line, QString& functionName,
                                 QStringList& arguments);

// The arguments with each quoted text that the splitter cut at its commas put back together
// (the pieces joined by ","); a quote that no later piece closes stays as it is.
QStringList rejoinQuotedTexts(const QStringList& arguments);

// The line without its trailing "//" comment, read as the controller reads it: a "//" inside a
// quoted text starts none. Returns the comment with the blanks before it, or an empty text;
// `code` gets the rest of the line.
QString splitTrailingComment(const QString& line, QString& code);

// A number as the controller reads it: decimal with an optional fraction and exponent, or
// hexadecimal with an optional fraction and binary exponent, signed or not. False for any other
// text and for a value too large to hold.
bool readNumber(const QString& text, double& value);

// An integer argument as the controller takes it: a number written without '.', 'e' or 'E'
// that fits an int, cut toward zero. False for anything else.
bool readInteger(const QString& text, int& value);

// The text without prefix and suffix when it has both and they do not overlap; else unchanged.
QString removePrefixAndSuffix(const QString& text, const QString& prefix, const QString& suffix);

}  // namespace lumva::util
