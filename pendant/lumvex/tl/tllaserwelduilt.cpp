/*
 * Takes program lines apart and reads their numbers. Both extract functions share splitCall and
 * differ in whether empty arguments survive. A trailing comment should be cut off with
 * splitTrailingComment first, because the call pattern expects the line to end after the closing
 * parenthesis. Quoted texts cut at their commas can be repaired afterwards with rejoinQuotedTexts.
 */
#include "tl/tllaserwelduilt.h"

#include <QLocale>
#include <QRegularExpression>

#include <climits>
#include <cmath>

#include "tl/tllaserweldlog.h"

namespace lumva::util {

namespace {

// The end position is exclusive. For "a,,b" the ranges are 0 to 1, 2 to 2 and 3 to 4; the middle
// one is empty and stays only with keepEmpty.
void appendPiece(QStringList& parameters, const QString& text, int from, int to, bool keepEmpty) {
    const QString piece = text.mid(from, to - from).trimmed();
    if (keepEmpty || !piece.isEmpty()) {
        parameters.append(piece);
    }
}

// Commas inside nested parentheses belong to their argument; a stray ')' never goes below 0.
QStringList splitArguments(const QString& text, bool keepEmpty) {
    QStringList parameters;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')')) {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (ch == QLatin1Char(',') && depth == 0) {
            appendPiece(parameters, text, start, i, keepEmpty);
            start = i + 1;
        }
    }
    // The last argument has no comma behind it and is added here. After a trailing comma this
    // piece is empty.
    appendPiece(parameters, text, start, text.size(), keepEmpty);
    return parameters;
}

void logResult(const QString& functionName, const QStringList& parameters) {
    lumva::log::debug() << "LASER::"
                        << "extractFunctionAndParameters" << __LINE__
                        << "functionName:" << functionName << ",parameterList:"
                        << QStringLiteral("(%1)").arg(parameters.join(QStringLiteral(", ")));
}

bool splitCall(const QString& line, QString& functionName, QStringList& parameters,
               bool keepEmpty) {
    functionName.clear();
    parameters.clear();

    // The lazy group grows until a ')' is followed by nothing but an optional ';' and blanks, so
    // F(Offs(p,1),v); yields Offs(p,1),v and not a text cut at the inner parenthesis. A blank
    // between ')' and ';' makes the match fail.
    static const QRegularExpression callPattern(QStringLiteral(R"(^\s*(\w+)\s*\((.*?)\);?\s*$)"));
    const QRegularExpressionMatch match = callPattern.match(line);
    if (!match.hasMatch()) {
        lumva::log::error(lumva::log::editorLogName())
            << "extractFunctionAndParameters" << __LINE__
            << "Parsing failed: Input string does not match function call format. input:" << line;
        return false;
    }

    functionName = match.captured(1).trimmed();
    const QString argumentText = match.captured(2).trimmed();
    // Empty parentheses succeed with no arguments. Without this branch, splitting with keepEmpty
    // would report one empty argument for F().
    if (argumentText.isEmpty()) {
        lumva::log::error(lumva::log::editorLogName())
            << "LASER::"
            << "extractFunctionAndParameters" << __LINE__ << "Extracted Parameter List: (Empty)";
    } else {
        parameters = splitArguments(argumentText, keepEmpty);
    }
    logResult(functionName, parameters);
    return true;
}

}  // namespace

bool extractFunctionAndParameters(const QString& line, QString& functionName,
                                  QStringList& parameters) {
    return splitCall(line, functionName, parameters, false);
}

bool extractFunctionAndArguments(const QString& line, QString& functionName,
                                 QStringList& arguments) {
    return splitCall(line, functionName, arguments, true);
}

QString removePrefixAndSuffix(const QString& text, const QString& prefix, const QString& suffix) {
    if (!text.startsWith(prefix) || !text.endsWith(suffix)) {
        return text;
    }
    // Stops prefix and suffix from sharing characters: "aba" with "ab" and "ba" would need four
    // characters, and the length passed to mid would be -1, which means the whole rest.
    if (prefix.size() + suffix.size() > text.size()) {
        return text;
    }
    return text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
}

QString splitTrailingComment(const QString& line, QString& code) {
    bool inText = false;
    for (int i = 0; i < line.size(); ++i) {
        // Each quote flips the state, as there is no escape for it. After an unclosed quote the
        // rest of the line counts as text, and a "//" in it starts no comment.
        inText = line.at(i) == QLatin1Char('"') ? !inText : inText;
        if (!inText && line.midRef(i, 2) == QLatin1String("//")) {
            // Steps back over the blanks so that they go with the comment; code and comment put
            // together give the original line again.
            int end = i;
            while (end > 0 && line.at(end - 1).isSpace()) {
                --end;
            }
            code = line.left(end);
            return line.mid(end);
        }
    }
    code = line;
    return QString();
}

namespace {

// Mantissa digits, then the binary exponent less four bits per digit after the point.
bool readHexNumber(const QRegularExpressionMatch& hex, double& value) {
    // Example: 0x1.8p1 has the digits 18, which is 24, and the exponent 1 - 4 = -3, so the value
    // is 24 / 8 = 3.
    const QString whole = hex.captured(2);
    const QString fraction = hex.captured(3);
    // The pattern lets both digit groups be empty, so "0x" alone is refused here.
    if (whole.isEmpty() && fraction.isEmpty()) {
        return false;
    }
    long double mantissa = 0;
    for (const QChar digit : whole + fraction) {
        mantissa = mantissa * 16 + QString(digit).toInt(nullptr, 16);
    }
    bool ok = true;
    const qlonglong exponent = hex.captured(4).isEmpty() ? 0 : hex.captured(4).toLongLong(&ok);
    // Bounds the exponent before it is narrowed to int for ldexp.
    if (!ok || qAbs(exponent) > 100000) {
        return false;
    }
    const long double magnitude =
        std::ldexp(mantissa, static_cast<int>(exponent - 4LL * fraction.size()));
    value = static_cast<double>(hex.captured(1) == QLatin1String("-") ? -magnitude : magnitude);
    return std::isfinite(value);
}

}  // namespace

bool readNumber(const QString& text, double& value) {
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$)"));
    static const QRegularExpression hex(
        QStringLiteral(R"(^([+-]?)0[xX]([0-9a-fA-F]*)(?:\.([0-9a-fA-F]*))?(?:[pP]([+-]?\d+))?$)"));
    if (decimal.match(text).hasMatch()) {
        bool ok = false;
        // The C locale keeps '.' as the decimal point whatever language the system uses.
        value = QLocale::c().toDouble(text, &ok);
        return ok && std::isfinite(value);
    }
    const QRegularExpressionMatch hexMatch = hex.match(text);
    return hexMatch.hasMatch() && readHexNumber(hexMatch, value);
}

bool readInteger(const QString& text, int& value) {
    double number = 0;
    // The range is tested before the cast, since converting a double outside int is undefined. A
    // binary exponent can still give a fraction: 0x1p-1 is 0.5 and becomes 0.
    if (text.contains(QRegularExpression(QStringLiteral("[.eE]"))) || !readNumber(text, number) ||
        number < INT_MIN || number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

namespace {

// A lone quote both starts and ends with the sign, so its length decides that it opens a text.
bool opensQuote(const QString& piece) {
    return piece.startsWith(QLatin1Char('"')) &&
           (piece.size() == 1 || !piece.endsWith(QLatin1Char('"')));
}

}  // namespace

// Pieces "a and b" become "a,b" again. Blanks beside the comma were trimmed by the splitter and do
// not return. Empty pieces must have been kept, or "a,,b" would lose a comma.
QStringList rejoinQuotedTexts(const QStringList& arguments) {
    QStringList joined;
    for (int i = 0; i < arguments.size(); ++i) {
        int close = i + 1;
        while (opensQuote(arguments.at(i)) && close < arguments.size() &&
               !arguments.at(close).endsWith(QLatin1Char('"'))) {
            ++close;
        }
        if (opensQuote(arguments.at(i)) && close < arguments.size()) {
            joined << arguments.mid(i, close - i + 1).join(QLatin1Char(','));
            // Skips the pieces already joined; the loop then goes on behind the closing one.
            i = close;
        } else {
            joined << arguments.at(i);
        }
    }
    return joined;
}

}  // namespace lumva::util
