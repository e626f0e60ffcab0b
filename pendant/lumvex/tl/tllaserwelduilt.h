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

// The text without prefix and suffix when it has both and they do not overlap; else unchanged.
QString removePrefixAndSuffix(const QString& text, const QString& prefix, const QString& suffix);

}  // namespace lumva::util
