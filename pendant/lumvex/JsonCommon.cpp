/*
 * Turns the controller's register data and signal lists into name lists in natural order, and
 * reads single members from JSON values. Signal lists and the full register list go from the
 * facade straight into naturalSort. The typed register lists all pass through GetREGByTypes, which
 * walks the register array, matches type and access words and has the names deduplicated and
 * sorted. Nothing read from the facade is kept between calls.
 */
#include "JsonCommon.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "venkit/interfacemanager.h"

namespace mJson {

namespace {

// One run of a name: a number (ASCII digits, leading zeros dropped) or a text.
struct NameToken {
    bool number;
    QString text;
};

using NameKey = std::vector<NameToken>;

bool isAsciiDigits(const QString& run) {
    return std::all_of(run.cbegin(), run.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Splits a name into letter runs and digit runs; other characters only separate runs and leave no
// token. DO_007 gives the tokens DO and 7, the same key as DO7, so those two names tie when
// compared.
NameKey naturalKey(const QString& name) {
    static const QRegularExpression tokenRe(QStringLiteral("([A-Za-z]+|\\d+)"));
    NameKey key;
    QRegularExpressionMatchIterator it = tokenRe.globalMatch(name);
    while (it.hasNext()) {
        const QString run = it.next().captured(1);
        if (!isAsciiDigits(run)) {
            key.push_back({false, run});
            continue;
        }
        // Stops one digit before the end so that a run of zeros keeps a final 0 instead of
        // becoming an empty token.
        int first = 0;
        while (first < run.size() - 1 && run.at(first) == QLatin1Char('0'))
            ++first;
        key.push_back({true, run.mid(first)});
    }
    return key;
}

// Numbers compare by value whatever their length, so the order stays a strict weak order
// even for digit runs beyond 32 bits; a number against a text compares as its digits.
int compareTokens(const NameToken& a, const NameToken& b) {
    // With leading zeros gone, the longer digit run is the larger number: 10 beats 9 by length,
    // while 12 and 15 are equally long and compare as strings.
    if (a.number && b.number && a.text.size() != b.text.size())
        return a.text.size() < b.text.size() ? -1 : 1;
    return QString::compare(a.text, b.text, Qt::CaseSensitive);
}

// The first differing token decides. If one key is the beginning of the other, the shorter comes
// first, so DO sorts before DO1.
bool naturalLess(const NameKey& a, const NameKey& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int order = compareTokens(a[i], b[i]);
        if (order != 0)
            return order < 0;
    }
    return a.size() < b.size();
}

QString normalizeTypeName(const QString& text) {
    return text.trimmed().toLower();
}

QString normalizeRwName(const QString& text) {
    return text.trimmed().toLower();
}

// The order of keys is a priority: the first member holding non-blank text wins. Numbers, nulls
// and blank strings are passed over, so a numeric id does not serve as a name.
QString firstNonEmptyString(const QJsonObject& object, const QStringList& keys) {
    for (const QString& key : keys) {
        const QJsonValue member = object.value(key);
        if (member.isString() && !member.toString().trimmed().isEmpty())
            return member.toString().trimmed();
    }
    return QString();
}

// A request outside both word lists, including an empty one, accepts every register. Asking for r
// accepts only read-only words, so a register marked rw fails r but passes w. A register without
// an access word fails both.
bool accessPasses(const QString& requested, const QString& registerAccess) {
    static const QStringList readWords = {"r", "read", "rd", "ro"};
    static const QStringList writeWords = {"w", "write", "wr", "wo"};
    static const QStringList readOnly = {"rd", "read", "ro", "r", "readonly"};
    static const QStringList writable = {"wr", "write", "w", "wo", "wt", "rdwr", "rw"};
    const QString want = normalizeRwName(requested);
    const QString have = normalizeRwName(registerAccess);
    if (readWords.contains(want))
        return readOnly.contains(have);
    if (writeWords.contains(want))
        return writable.contains(have);
    return true;
}

void warn(const char* text) {
    QMessageLogger().warning("%s", text);
}

QStringList withoutRepeatsSorted(QStringList names) {
    names.removeDuplicates();
    return naturalSort(names);
}

QStringList ioList(const QString& kind) {
    return naturalSort(venkit::venKitInterface().getIOByType(kind));
}

// Both inputs arrive sorted but their concatenation is not, so the joined list is sorted again.
QStringList numericJoin(const QStringList& integers, const QStringList& floats) {
    return withoutRepeatsSorted(integers + floats);
}

const QStringList& boolTypes() {
    static const QStringList types = {"bool", "bit"};
    return types;
}

const QStringList& integerTypes() {
    static const QStringList types = {"int8", "uint8", "byte",   "int16",  "uint16",
                                      "word", "short", "int32",  "uint32", "dword",
                                      "int",  "int64", "uint64", "long"};
    return types;
}

const QStringList& floatTypes() {
    static const QStringList types = {"float", "double"};
    return types;
}

// Request words for accessPasses. Each must stay in a word list there, since an unknown request
// word would switch the access filter off.
const QString kWritable = QStringLiteral("w");
const QString kReadable = QStringLiteral("r");

}  // namespace

QJsonValue getSubValue(const QJsonValue& value, const QString& key) {
    if (!value.isObject())
        return QJsonValue(QJsonValue::Null);
    return value.toObject().value(key);
}

bool hasSubValue(const QJsonValue& value, const QString& key) {
    return value.isObject() && value.toObject().contains(key);
}

QJsonArray getSubArray(const QJsonValue& value, const QString& key) {
    return hasSubArray(value, key) ? value.toObject().value(key).toArray() : QJsonArray();
}

bool hasSubArray(const QJsonValue& value, const QString& key) {
    return hasSubValue(value, key) && value.toObject().value(key).isArray();
}

// The first entry whose name equals the trimmed argument decides. The entry's own name is compared
// untrimmed, and only under the key "name"; the alternative keys of GetREGByTypes are not tried.
int GetRegisterLen(const QString& name, int defaultLen) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return defaultLen;
    const QJsonValue registers = venkit::venKitInterface().getRegisterValue();
    if (!registers.isArray())
        return defaultLen;
    for (const QJsonValue& element : registers.toArray()) {
        const QJsonValue entryName = element.toObject().value(QStringLiteral("name"));
        if (!element.isObject() || !entryName.isString() || entryName.toString() != wanted)
            continue;
        const QJsonValue len = element.toObject().value(QStringLiteral("len"));
        const double value = len.toDouble();
        // Casting an out-of-range double to int is undefined, so the range is checked first. A len
        // of 16 gives 16, while 2.5 or a string falls back to defaultLen, and 0 becomes 1. That
        // lower bound covers found registers only; an unknown one returns defaultLen unchanged.
        const bool fitsInt = value >= std::numeric_limits<int>::min() &&
                             value <= std::numeric_limits<int>::max() && std::floor(value) == value;
        return std::max(len.isDouble() && fitsInt ? static_cast<int>(value) : defaultLen, 1);
    }
    return defaultLen;
}

QStringList naturalSort(const QStringList& names) {
    // Each key is built once and sorted along with its name, so the regular expression does not
    // run in every comparison. Names with equal keys may end up in either order, since std::sort
    // is not stable.
    std::vector<std::pair<NameKey, QString>> keyed;
    keyed.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names)
        keyed.emplace_back(naturalKey(name), name);
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const auto& entry : keyed)
        sorted.append(entry.second);
    return sorted;
}

QStringList GetDO() {
    return ioList(QStringLiteral("DO"));
}

QStringList GetDI() {
    return ioList(QStringLiteral("DI"));
}

QStringList GetAO() {
    return ioList(QStringLiteral("AO"));
}

QStringList GetGO() {
    return ioList(QStringLiteral("GO"));
}

QStringList GetAI() {
    return ioList(QStringLiteral("AI"));
}

QStringList GetGI() {
    return ioList(QStringLiteral("GI"));
}

// Takes the keys of the register hash, not the array the type filters walk, so missing type or
// access words do not matter here.
QStringList GetREG() {
    return naturalSort(venkit::venKitInterface().getRegisterHash().keys());
}

// Type words are compared trimmed and in lower case, so INT16 in the data matches int16. A types
// list that is empty or all blank returns early without asking the facade.
QStringList GetREGByTypes(const QStringList& types, const QString& access) {
    QSet<QString> wanted;
    for (const QString& type : types) {
        // A blank name would match every register that has no type word.
        if (!normalizeTypeName(type).isEmpty())
            wanted.insert(normalizeTypeName(type));
    }
    if (wanted.isEmpty())
        return QStringList();
    const QJsonValue registers = venkit::venKitInterface().getRegisterValue();
    if (!registers.isArray()) {
        warn(
            "[lumvex][JsonCommon] getRegisterValue is not an array, cannot filter registers by "
            "type.");
        return QStringList();
    }
    static const QStringList typeKeys = {"type", "reg_type", "value_type", "data_type"};
    static const QStringList accessKeys = {"rw", "access", "perm", "permission", "mode"};
    static const QStringList nameKeys = {"name", "reg_name", "key", "id"};
    // Set once a single register carries a type, an access word and a name. It only controls the
    // warning below: with an empty access request, a register lacking an access word is still
    // listed.
    bool metadataSeen = false;
    QStringList names;
    for (const QJsonValue& element : registers.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QString type = normalizeTypeName(firstNonEmptyString(object, typeKeys));
        const QString rw = firstNonEmptyString(object, accessKeys);
        const QString name = firstNonEmptyString(object, nameKeys);
        if (!type.isEmpty() && !rw.isEmpty() && !name.isEmpty())
            metadataSeen = true;
        if (wanted.contains(type) && accessPasses(access, rw) && !name.isEmpty())
            names.append(name);
    }
    if (!metadataSeen) {
        warn(
            "[lumvex][JsonCommon] register metadata missing name/type/rw "
            "(type/reg_type/value_type/data_type + rw/access/perm/permission/mode), cannot "
            "filter by type and read/write.");
    }
    if (names.isEmpty())
        return QStringList();
    return withoutRepeatsSorted(names);
}

QStringList GetREGByTypes(const QStringList& types) {
    return GetREGByTypes(types, QString());
}

QStringList GetREGBool() {
    return GetREGByTypes(boolTypes(), QString());
}

QStringList GetREGBoolWritable() {
    return GetREGByTypes(boolTypes(), kWritable);
}

QStringList GetREGBoolReadable() {
    return GetREGByTypes(boolTypes(), kReadable);
}

QStringList GetREGInteger() {
    return GetREGByTypes(integerTypes(), QString());
}

QStringList GetREGIntegerWritable() {
    return GetREGByTypes(integerTypes(), kWritable);
}

QStringList GetREGIntegerReadable() {
    return GetREGByTypes(integerTypes(), kReadable);
}

QStringList GetREGFloat() {
    return GetREGByTypes(floatTypes(), QString());
}

QStringList GetREGFloatWritable() {
    return GetREGByTypes(floatTypes(), kWritable);
}

QStringList GetREGFloatReadable() {
    return GetREGByTypes(floatTypes(), kReadable);
}

QStringList GetREGNumeric() {
    return numericJoin(GetREGInteger(), GetREGFloat());
}

QStringList GetREGNumericWritable() {
    return numericJoin(GetREGIntegerWritable(), GetREGFloatWritable());
}

QStringList GetREGNumericReadable() {
    return numericJoin(GetREGIntegerReadable(), GetREGFloatReadable());
}

}  // namespace mJson
