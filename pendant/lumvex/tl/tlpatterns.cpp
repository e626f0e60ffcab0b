#include "tl/tlpatterns.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace lumva::pattern {

namespace {

// The controller ends a statement with ';', then only a comment may follow.
const QString kEnd = QStringLiteral(R"(\s*;\s*(?://.*)?$)");

int maxDigit(int base) {
    return base - 1;
}

// The characters of the digits from ... to. A hexadecimal 'e' is left out: written in an
// integer it makes the controller read a fraction, which no int argument takes.
QString digitClass(int from, int to, int base) {
    QString characters;
    for (int digit = from; digit <= to; ++digit) {
        if (base == 16 && digit == 14) {
            continue;
        }
        const QString lower = QString::number(digit, base);
        characters += lower;
        if (lower != lower.toUpper()) {
            characters += lower.toUpper();
        }
    }
    if (characters.isEmpty()) {
        return QStringLiteral("(?!)");
    }
    return characters.size() == 1 ? characters : QStringLiteral("[%1]").arg(characters);
}

QString anyDigits(int count, int base) {
    if (count == 0) {
        return QString();
    }
    return digitClass(0, maxDigit(base), base) + QStringLiteral("{%1}").arg(count);
}

// The numbers lo ... hi, both written with the same number of digits.
QString sameLength(const QString& lo, const QString& hi, int base) {
    if (lo.isEmpty()) {
        return QString();
    }
    const int first = lo.left(1).toInt(nullptr, base);
    const int last = hi.left(1).toInt(nullptr, base);
    const QString restLo = lo.mid(1);
    const QString restHi = hi.mid(1);
    if (first == last) {
        return digitClass(first, first, base) + sameLength(restLo, restHi, base);
    }
    const QString lowest(restLo.size(), QLatin1Char('0'));
    const QString highest(restLo.size(), QString::number(maxDigit(base), base).at(0));
    QStringList alternatives;
    int from = first;
    int to = last;
    if (restLo != lowest) {
        alternatives << digitClass(first, first, base) + sameLength(restLo, highest, base);
        ++from;
    }
    if (restHi != highest) {
        --to;
    }
    if (from <= to) {
        alternatives << digitClass(from, to, base) + anyDigits(restLo.size(), base);
    }
    if (restHi != highest) {
        alternatives << digitClass(last, last, base) + sameLength(lowest, restHi, base);
    }
    return QStringLiteral("(?:%1)").arg(alternatives.join(QLatin1Char('|')));
}

// The numbers lo ... hi (0 <= lo <= hi) in one base, with any leading zeros.
QString digitsIn(qint64 lo, qint64 hi, int base) {
    QStringList alternatives;
    const int longest = QString::number(hi, base).size();
    qint64 smallest = 0;
    for (int length = 1; length <= longest; ++length) {
        const qint64 largest = smallest == 0 ? base - 1 : smallest * base - 1;
        const qint64 from = std::max(lo, smallest);
        const qint64 to = std::min(hi, largest);
        if (from <= to) {
            alternatives << sameLength(QString::number(from, base), QString::number(to, base),
                                       base);
        }
        smallest = smallest == 0 ? base : smallest * base;
    }
    return QStringLiteral("0*(?:%1)").arg(alternatives.join(QLatin1Char('|')));
}

// A magnitude lo ... hi in decimal or hexadecimal.
QString magnitudeIn(qint64 lo, qint64 hi) {
    return QStringLiteral("(?:%1|0[xX]%2)").arg(digitsIn(lo, hi, 10), digitsIn(lo, hi, 16));
}

// Any finite number the controller reads, decimal or hexadecimal, up to exponents of two
// digits (larger ones would overflow past some mantissas and are not written in programs).
QString number() {
    const QString decimal =
        QStringLiteral(R"((?:0*\d{1,100}(?:\.\d*)?|\.\d+)(?:[eE][+-]?0*\d{1,2})?)");
    const QString hex = QStringLiteral(
        R"(0[xX](?:0*[0-9a-fA-F]{1,50}(?:\.[0-9a-fA-F]*)?|\.[0-9a-fA-F]+)(?:[pP][+-]?0*\d{1,2})?)");
    return QStringLiteral(R"(\s*[+-]?(?:%1|%2)\s*)").arg(decimal, hex);
}

}  // namespace

QString noArguments(const QString& instruction) {
    return QStringLiteral(R"(^\s*%1\s*(?:\(\s*\))?%2)").arg(instruction, kEnd);
}

QString call(const QString& instruction, const QString& arguments) {
    return QStringLiteral(R"(^\s*%1\s*\(%2\)%3)").arg(instruction, arguments, kEnd);
}

QString integerIn(qint64 lowest, qint64 highest) {
    QStringList forms;
    if (highest >= 0) {
        forms << QStringLiteral(R"(\+?)") + magnitudeIn(std::max<qint64>(lowest, 0), highest);
    }
    if (lowest <= 0) {
        forms << QStringLiteral("-") + magnitudeIn(std::max<qint64>(-highest, 0), -lowest);
    }
    return QStringLiteral("(?:%1)").arg(forms.join(QLatin1Char('|')));
}

QString quotedName() {
    return QStringLiteral(R"re("([^"]+)")re");
}

QString laserOnArguments() {
    return QStringLiteral(R"(\s*%1\s*(?:,\s*(%2)\s*)?)")
        .arg(quotedName(), integerIn(INT_MIN, 5000));
}

QString paraSetArguments() {
    // "Time" needs 0 to 1000 ms; "Pos" takes no value, or a negative one, which it ignores; an
    // empty ramp type switches at once, whatever the value.
    const QString ramp =
        QStringLiteral(R"((?:"Time"\s*,\s*%1|"Pos"(?:\s*,\s*%2)?|""(?:\s*,\s*%3)?))")
            .arg(integerIn(0, 1000), integerIn(INT_MIN, -1), integerIn(INT_MIN, INT_MAX));
    return QStringLiteral(R"(\s*"[^"]+"\s*(?:,\s*%1\s*)?)").arg(ramp);
}

QString name() {
    return QStringLiteral(R"([A-Za-z_][A-Za-z0-9_]*)");
}

QString point() {
    return QStringLiteral("(?&point)");
}

QString pointDefinition() {
    const QString offs = QStringLiteral(R"(Offs\s*\(\s*(?&point)\s*(?:,%1){3}\))").arg(number());
    const QString relTool =
        QStringLiteral(R"(RelTool\s*\(\s*(?&point)\s*(?:,%1){3}(?:(?:,%1){3})?\))").arg(number());
    return QStringLiteral("(?(DEFINE)(?<point>%1|%2|%3))").arg(name(), offs, relTool);
}

QString runAngle() {
    const QString fraction = QStringLiteral(R"((?:\.\d*)?)");
    const QString positive =
        QStringLiteral(R"(\+?0*(?:(?:\d{1,3}|[12]\d{3}|3[0-5]\d{2})%1|\.\d+|3600(?:\.0*)?))")
            .arg(fraction);
    const QString negative =
        QStringLiteral(R"(-0*(?:(?:\d{1,2}|[12]\d{2}|3[0-4]\d|35[0-8])%1|\.\d+|359(?:\.0*)?))")
            .arg(fraction);
    return QStringLiteral("(?:%1|%2)").arg(positive, negative);
}

}  // namespace lumva::pattern
