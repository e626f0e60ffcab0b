// JSON member access, natural order, IO-port lists and register lists from a prepared tree.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <random>

#include "JsonCommon.h"
#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "uiscale_test_support.h"

namespace {

using toolkit_test::parse;

const QString kRegisters = QStringLiteral("kiremo.robot.register._list");
// The register tests count these two warnings separately: this one is for data that is no array,
// the next for an array in which no register carries the needed members.
const char* const kNotArrayWarning =
    "[lumvex][JsonCommon] getRegisterValue is not an array, cannot filter registers by type.";
const char* const kMetadataWarning =
    "[lumvex][JsonCommon] register metadata missing name/type/rw "
    "(type/reg_type/value_type/data_type + rw/access/perm/permission/mode), cannot filter by "
    "type and read/write.";

// The tree is shared by the whole process, so it is reset on both sides of a test: before, against
// leftovers, and after, so that nothing reaches the next suite.
class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override { toolkit_test::resetTree(); }
    void TearDown() override { toolkit_test::resetTree(); }
};

// ---- JSON member access ----

TEST(JsonAccessTest, SubValueOnObjectsAndOtherKinds) {
    const QJsonValue object = parse(R"({"a": 1, "n": null, "arr": [1, 2], "obj": {"x": 1}})");
    EXPECT_EQ(mJson::getSubValue(object, "a"), QJsonValue(1));
    // A missing member of an object is undefined, while a lookup in anything but an object gives
    // null. Callers can tell the two apart, and the loop below checks both predicates for that
    // reason.
    EXPECT_TRUE(mJson::getSubValue(object, "missing").isUndefined());
    EXPECT_TRUE(mJson::getSubValue(object, "n").isNull());
    for (const char* other : {"[1, 2]", "3", "\"a\"", "null", "true"}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(mJson::getSubValue(parse(other), "a").isNull());
        EXPECT_FALSE(mJson::getSubValue(parse(other), "a").isUndefined());
        EXPECT_FALSE(mJson::hasSubValue(parse(other), "a"));
        EXPECT_FALSE(mJson::hasSubArray(parse(other), "a"));
        EXPECT_TRUE(mJson::getSubArray(parse(other), "a").isEmpty());
    }
    EXPECT_TRUE(mJson::getSubValue(QJsonValue(QJsonValue::Undefined), "a").isNull());
}

TEST(JsonAccessTest, HasSubValueCountsNullMembers) {
    const QJsonValue object = parse(R"({"n": null, "a": 0})");
    // Presence is what counts, not the value: null and 0 are both members. Keys are
    // case-sensitive.
    EXPECT_TRUE(mJson::hasSubValue(object, "n"));
    EXPECT_TRUE(mJson::hasSubValue(object, "a"));
    EXPECT_FALSE(mJson::hasSubValue(object, "A"));
}

TEST(JsonAccessTest, SubArrayOnlyForArrayMembers) {
    // The member s is a string that merely looks like an array and must not be parsed. For e the
    // array is empty but present, so only hasSubArray tells it from a missing member.
    const QJsonValue object = parse(R"({"arr": [1, "x"], "obj": {"x": 1}, "s": "[1]", "e": []})");
    EXPECT_TRUE(mJson::hasSubArray(object, "arr"));
    EXPECT_EQ(mJson::getSubArray(object, "arr"), parse(R"([1, "x"])").toArray());
    EXPECT_TRUE(mJson::hasSubArray(object, "e"));
    EXPECT_TRUE(mJson::getSubArray(object, "e").isEmpty());
    for (const char* key : {"obj", "s", "missing"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(mJson::hasSubArray(object, key));
        EXPECT_TRUE(mJson::getSubArray(object, key).isEmpty());
    }
}

// ---- Natural order ----

struct SortCase {
    QStringList input;
    QStringList expected;
};

TEST(NaturalSortTest, OrdersNamesByTextAndNumberRuns) {
    // Digit runs compare by value, so DO2 precedes DO10, and in x.2.10 each run is compared at its
    // own place. Digits come before letters (A1, AB), capitals before small letters (Reg, reg),
    // and a name before its own extension (DO1, DO1A). Underscores are skipped: A_2 sorts as A2,
    // between A1 and A10, and "__" sorts like an empty name. Repeated names are kept.
    const SortCase cases[] = {
        {{"DO10", "DO2", "DO1"}, {"DO1", "DO2", "DO10"}},
        {{"reg", "Reg"}, {"Reg", "reg"}},
        {{"DO1A", "DO1"}, {"DO1", "DO1A"}},
        {{"A_2", "A10", "A1"}, {"A1", "A_2", "A10"}},
        {{"register10", "register9"}, {"register9", "register10"}},
        {{"Ai1", "AI1"}, {"AI1", "Ai1"}},
        {{"AB", "A1"}, {"A1", "AB"}},
        {{"DO1", "DO"}, {"DO", "DO1"}},
        {{"DO10A", "DO10"}, {"DO10", "DO10A"}},
        {{"R2", "__", "R1"}, {"__", "R1", "R2"}},
        {{"R1", ""}, {"", "R1"}},
        {{"x.2.10", "x.2.9", "x.10.1"}, {"x.2.9", "x.2.10", "x.10.1"}},
        {{"B2", "B2", "A1"}, {"A1", "B2", "B2"}},
        {{"A9", "10", "9A"}, {"9A", "10", "A9"}},
        {{}, {}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.input.join(",").toStdString());
        EXPECT_EQ(mJson::naturalSort(c.input), c.expected);
    }
}

TEST(NaturalSortTest, LeadingZerosAndSeparatorsMakeNamesEqual) {
    // Equal names may come out in either order; both must stay.
    const QStringList zeros = mJson::naturalSort({"DO8", "DO007", "DO7", "DO6"});
    EXPECT_EQ(zeros.first(), "DO6");
    EXPECT_EQ(zeros.last(), "DO8");
    EXPECT_TRUE(zeros.contains("DO007") && zeros.contains("DO7"));
    const QStringList separators = mJson::naturalSort({"DO_1", "DO0", "DO1", "DO2"});
    EXPECT_EQ(separators.first(), "DO0");
    EXPECT_EQ(separators.last(), "DO2");
    EXPECT_EQ(separators.size(), 4);
}

TEST(NaturalSortTest, LongDigitRunsKeepAConsistentOrder) {
    // Beyond 32 bits the runs still compare by value, so the order is total.
    const QStringList names = {
        "R20",         "R3",          "R25000000000", "R99999999999999999999",
        "R2147483648", "R2147483647", "R007",         "Rx"};
    // 2147483647 is the largest signed 32-bit value and the next name is one above it, while the
    // run of twenty nines exceeds 64 bits as well. R007 has the value 7 and so falls between R3
    // and R20. Rx comes last because a letter follows digits.
    EXPECT_EQ(mJson::naturalSort(names),
              (QStringList{"R3", "R007", "R20", "R2147483647", "R2147483648", "R25000000000",
                           "R99999999999999999999", "Rx"}));
    // Many shuffles of a list full of such names: the sort stays within it and agrees.
    QStringList many;
    // Every third name gets twelve equal digits taken from the last digit of i: 3 and 33 both give
    // R333333333333, and 30 gives twelve zeros. The list thus mixes short runs, long runs and
    // exact repeats.
    for (int i = 0; i < 200; ++i)
        many << QString("R%1").arg(i % 3 ? QString::number(i) : QString(12, QChar('0' + i % 10)));
    const QStringList once = mJson::naturalSort(many);
    // The fixed seed makes the same shuffles come up in each run.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(many.begin(), many.end(), random);
        const QStringList again = mJson::naturalSort(many);
        ASSERT_EQ(again.size(), once.size());
        // Plain sorted copies are compared because names of equal rank may come out in either
        // order; what must hold is that no name is lost, added or altered.
        QStringList a = again, b = once;
        a.sort();
        b.sort();
        EXPECT_EQ(a, b);
    }
}

// ---- Native IO lists ----

class IoListTest : public ToolkitTest {
  protected:
    // The name becomes one segment of the tree path and the type code is stored in the leaf below
    // it. The list functions work from this pair.
    void addSignal(const QString& name, int type) {
        kemra::m()
            ->regist(nullptr, QString("kiremo.robot.io.signal_detail.%1.signal_type").arg(name))
            ->set(nullptr, type);
    }
};

TEST_F(IoListTest, EachKindInNaturalOrder) {
    // signal type codes: DI 1, DO 2, GI 3, GO 4, AI 5, AO 6
    const std::pair<const char*, int> io[] = {
        {"DO10", 2}, {"DO2", 2},  {"DI_10", 1}, {"DI_9", 1}, {"GI2", 3}, {"GI1", 3}, {"GO12", 4},
        {"GO3", 4},  {"AI11", 5}, {"AI1", 5},   {"AO20", 6}, {"AO3", 6}, {"DO1", 2}};
    for (const auto& [name, type] : io)
        addSignal(name, type);
    const struct {
        const char* kind;
        std::function<QStringList()> list;
        QStringList expected;
    } cases[] = {
        {"DO", mJson::GetDO, {"DO1", "DO2", "DO10"}}, {"DI", mJson::GetDI, {"DI_9", "DI_10"}},
        {"GI", mJson::GetGI, {"GI1", "GI2"}},         {"GO", mJson::GetGO, {"GO3", "GO12"}},
        {"AI", mJson::GetAI, {"AI1", "AI11"}},        {"AO", mJson::GetAO, {"AO3", "AO20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.list(), c.expected);
    }
}

TEST_F(IoListTest, EmptyWithoutSignalsAndFreshOnEveryCall) {
    // This first call also guards against caching: a remembered empty list would hide the signal
    // added next.
    EXPECT_TRUE(mJson::GetDO().isEmpty());
    addSignal("DO5", 2);
    EXPECT_EQ(mJson::GetDO(), QStringList{"DO5"});
}

// ---- Registers ----

class RegisterTest : public ToolkitTest {
  protected:
    void setRegisters(const char* json) { toolkit_test::setJson(kRegisters, parse(json)); }
    // The counts build up over a test, so a later expectation includes the warnings of earlier
    // calls.
    toolkit_test::WarningCapture warnings;
};

TEST_F(RegisterTest, AllRegistersAreTheHashKeysInNaturalOrder) {
    setRegisters(R"([
        {"name": "R10", "value": [1]}, {"name": "R2", "value": 0}, {"name": "R1"},
        {"name": " R3 ", "value": "x", "type": "int"}])");
    // R1 has no value member and is left out. " R3 " keeps its spaces in the result, yet sorts by
    // its 3 between 2 and 10. No type or access word is needed for this list.
    EXPECT_EQ(mJson::GetREG(), (QStringList{"R2", " R3 ", "R10"}));
}

TEST_F(RegisterTest, AccessDecidesWritableAndReadableLists) {
    setRegisters(R"([
        {"name": "B_rw", "type": "bool", "rw": "rw"},
        {"name": "B_ro", "type": "bit", "rw": "  RO "},
        {"name": "B_wt", "type": "bool", "access": "wt"},
        {"name": "B_rdwr", "type": "bool", "perm": "rdwr"},
        {"name": "B_read", "type": "bool", "permission": "Read"},
        {"name": "B_readonly", "type": "bool", "mode": "readonly"},
        {"name": "B_odd", "type": "bool", "rw": "execute"},
        {"name": "B_none", "type": "bool"}])");
    // Readable means read-only here: rw and rdwr put a register in the writable list alone. Words
    // are trimmed and compared without case, so "  RO " counts. B_odd and B_none are in neither
    // list, which leaves 3 + 3 + 2 = 8 bool registers for the list that ignores access.
    EXPECT_EQ(mJson::GetREGBoolWritable(), (QStringList{"B_rdwr", "B_rw", "B_wt"}));
    EXPECT_EQ(mJson::GetREGBoolReadable(), (QStringList{"B_read", "B_readonly", "B_ro"}));
    EXPECT_EQ(mJson::GetREGBool().size(), 8);
    // Words outside both rules filter by type only.
    for (const char* access : {"rw", "readonly", "execute", ""}) {
        SCOPED_TRACE(access);
        // The words for a request are fewer than those understood in the data: rw and readonly
        // classify a register but, when asked for, do not restrict the result, so all 8 come back.
        EXPECT_EQ(mJson::GetREGByTypes({"bool", "bit"}, access).size(), 8);
    }
    for (const char* access : {"read", "rd", " RO "})
        EXPECT_EQ(mJson::GetREGByTypes({"bool", "bit"}, access), mJson::GetREGBoolReadable());
    for (const char* access : {"write", "wr", "WO"})
        EXPECT_EQ(mJson::GetREGByTypes({"bool", "bit"}, access), mJson::GetREGBoolWritable());
    EXPECT_EQ(warnings.count(kMetadataWarning), 0);
}

TEST_F(RegisterTest, TypeWordsPickTheFamily) {
    setRegisters(R"([
        {"name": "A", "type": " Bool ", "rw": "rw"},
        {"name": "B", "type": "INT", "rw": "rw"},
        {"name": "C", "reg_type": "double", "rw": "rw"},
        {"name": "D", "type": "int32_t", "rw": "rw"},
        {"name": "E", "value_type": "uint64", "rw": "rw"},
        {"name": "F", "data_type": "Float", "rw": "r"},
        {"name": "G", "type": "", "reg_type": "dword", "rw": "rw"},
        {"name": "H", "type": 3, "value_type": "word", "rw": "rw"},
        {"name": "I", "rw": "rw"}])");
    EXPECT_EQ(mJson::GetREGBoolWritable(), QStringList{"A"});
    EXPECT_EQ(mJson::GetREGIntegerWritable(), (QStringList{"B", "E", "G", "H"}));
    EXPECT_EQ(mJson::GetREGFloatWritable(), QStringList{"C"});
    EXPECT_EQ(mJson::GetREGFloatReadable(), QStringList{"F"});
    // The numeric list joins integers and floats in one natural order, which is why C stands
    // between B and E instead of after H.
    EXPECT_EQ(mJson::GetREGNumericWritable(), (QStringList{"B", "C", "E", "G", "H"}));
    EXPECT_EQ(mJson::GetREGNumericReadable(), QStringList{"F"});
    EXPECT_TRUE(mJson::GetREGIntegerReadable().isEmpty());
    // A type outside the families can still be asked for by name; the requested word is trimmed
    // and compared without case too.
    EXPECT_EQ(mJson::GetREGByTypes({" INT32_T "}), QStringList{"D"});
}

TEST_F(RegisterTest, EveryIntegerTypeNameCounts) {
    QJsonArray registers;
    const QStringList names = {"int8",  "uint8",  "byte",  "int16", "uint16", "word",   "short",
                               "int32", "uint32", "dword", "int",   "int64",  "uint64", "long"};
    // The single letter w is enough to make a register writable. All 14 names must land in the
    // integer family, and the empty float and bool lists show that none is counted twice.
    for (int i = 0; i < names.size(); ++i)
        registers.append(
            QJsonObject{{"name", QString("R%1").arg(i)}, {"type", names[i]}, {"rw", "w"}});
    toolkit_test::setJson(kRegisters, registers);
    EXPECT_EQ(mJson::GetREGInteger().size(), 14);
    EXPECT_EQ(mJson::GetREGIntegerWritable().size(), 14);
    EXPECT_EQ(mJson::GetREGNumeric().size(), 14);
    EXPECT_TRUE(mJson::GetREGFloat().isEmpty());
    EXPECT_TRUE(mJson::GetREGBool().isEmpty());
}

TEST_F(RegisterTest, NameKeysAndRepeats) {
    setRegisters(R"([
        {"reg_name": " R5 ", "type": "int", "rw": "w"},
        {"name": 7, "type": "int", "rw": "w"},
        {"name": 8, "key": "K8", "type": "int", "rw": "w"},
        {"id": "I1", "type": "int", "rw": "w"},
        {"name": "R2", "type": "int", "rw": "w"},
        {"name": "R2", "type": "int", "rw": "w"},
        {"name": "N", "type": "int", "rw": "w"},
        {"name": "N", "type": "float", "rw": "w"},
        "text", 5, null])");
    // When name is not a string another name key is used, so 8 gives way to K8, while the entry
    // named 7 has no other key and is dropped. Here names are trimmed, unlike in GetREG, and R2 is
    // listed once. Entries that are not objects are skipped.
    EXPECT_EQ(mJson::GetREGIntegerWritable(), (QStringList{"I1", "K8", "N", "R2", "R5"}));
    // N is both an int and a float register, yet joining the two families must list it only once.
    EXPECT_EQ(mJson::GetREGNumericWritable(), (QStringList{"I1", "K8", "N", "R2", "R5"}));
    EXPECT_EQ(mJson::GetREGNumeric(), mJson::GetREGNumericWritable());
}

TEST_F(RegisterTest, MissingAccessWordsWarnAndLeaveOnlyTheAllLists) {
    setRegisters(R"([
        {"name": "B1", "type": "bool"}, {"name": "I1", "type": "int"}])");
    EXPECT_EQ(mJson::GetREGBool(), QStringList{"B1"});
    // No register has an access word, so the type filter still answers but warns. Each call warns
    // once: 1 here, then 3 after the writable and readable lists.
    EXPECT_EQ(warnings.count(kMetadataWarning), 1);
    EXPECT_TRUE(mJson::GetREGBoolWritable().isEmpty());
    EXPECT_TRUE(mJson::GetREGBoolReadable().isEmpty());
    EXPECT_EQ(warnings.count(kMetadataWarning), 3);
}

TEST_F(RegisterTest, EmptyArrayWarnsAboutMetadata) {
    setRegisters("[]");
    EXPECT_TRUE(mJson::GetREGBool().isEmpty());
    // An empty array is still an array, so the one line logged is about metadata and not about the
    // kind of value.
    EXPECT_EQ(warnings.lines(), QStringList{kMetadataWarning});
}

TEST_F(RegisterTest, MetadataOfAnyTypeSilencesTheWarning) {
    // F alone has name, type and access, and that is enough to silence the warning even for a bool
    // query. B lacks an access word but is listed, as the query asks by type only.
    setRegisters(R"([{"name": "F", "type": "float", "rw": "r"}, {"name": "B", "type": "bool"}])");
    EXPECT_EQ(mJson::GetREGBool(), QStringList{"B"});
    EXPECT_TRUE(warnings.lines().isEmpty());
}

TEST_F(RegisterTest, EmptyTypeListAsksNothing) {
    // An object is stored on purpose: any real filtering would log that it is not an array, so the
    // silence shows that the request ends before the registers are read.
    setRegisters(R"({"name": "R1"})");
    EXPECT_TRUE(mJson::GetREGByTypes({}).isEmpty());
    // A blank type name asks for nothing: registers without a type are in no typed list.
    EXPECT_TRUE(mJson::GetREGByTypes({"  ", ""}, "w").isEmpty());
    EXPECT_TRUE(warnings.lines().isEmpty());
}

TEST_F(RegisterTest, NotAnArrayGivesEmptyListsAndOneWarningPerFilter) {
    setRegisters(R"({"name": "R1", "type": "bool", "rw": "rw", "len": 3})");
    const std::function<QStringList()> lists[] = {
        mJson::GetREGBool,    mJson::GetREGBoolWritable,    mJson::GetREGBoolReadable,
        mJson::GetREGInteger, mJson::GetREGIntegerWritable, mJson::GetREGIntegerReadable,
        mJson::GetREGFloat,   mJson::GetREGFloatWritable,   mJson::GetREGFloatReadable};
    for (const auto& list : lists)
        EXPECT_TRUE(list().isEmpty());
    EXPECT_EQ(warnings.count(kNotArrayWarning), 9);
    EXPECT_TRUE(mJson::GetREGNumericWritable().isEmpty());
    // A numeric list runs the integer and the float filter, and each warns: 9 + 2 = 11.
    EXPECT_EQ(warnings.count(kNotArrayWarning), 11);
    EXPECT_EQ(warnings.count(kMetadataWarning), 0);
    // The object does hold a len of 3 for R1, but the length is looked up in arrays only, so the
    // default comes back.
    EXPECT_EQ(mJson::GetRegisterLen("R1", 4), 4);
}

struct LenCase {
    const char* registers;
    const char* name;
    int defaultLen;
    int expected;
};

// The requested name is trimmed, but the stored one is compared as it stands: for R1, the entry "
// R1" is passed over and the first exact match gives 8, not 9. Case matters, and only the name key
// is searched, so an entry with reg_name is not found.
TEST_F(RegisterTest, RegisterLength) {
    // A register that is found has a length of at least 1: 0 and -3 become 1, and so does a
    // default of 0 when len is missing. A len that is a string, a fraction or too large for an int
    // (3e10) gives way to the default. When no register matches, the default is returned
    // untouched, even -2 or -5.
    const LenCase cases[] = {
        {R"([{"name": "R1", "len": 0}])", "  R1 ", 4, 1},
        {R"([{"name": "R1", "len": -3}])", "R1", 4, 1},
        {R"([{"name": "R1", "len": 6}])", "R1", 4, 6},
        {R"([{"name": "R1", "len": "6"}])", "R1", 4, 4},
        {R"([{"name": "R1", "len": 2.5}])", "R1", 4, 4},
        {R"([{"name": "R1", "len": 3e10}])", "R1", 4, 4},
        {R"([{"name": "R1"}])", "R1", 0, 1},
        {R"([{"name": "R1", "len": 6}])", "r1", 4, 4},
        {R"([{"name": "R1", "len": 6}])", "", -2, -2},
        {R"([{"name": "R1", "len": 6}])", "   ", 4, 4},
        {R"([{"name": "R2", "len": 6}])", "R1", -5, -5},
        {R"([{"name": " R1", "len": 6}, {"name": "R1", "len": 8}, {"name": "R1", "len": 9}])", "R1",
         4, 8},
        {R"(["R1", {"reg_name": "R1", "len": 6}])", "R1", 4, 4},
        {R"([])", "R1", 4, 4},
    };
    for (const LenCase& c : cases) {
        SCOPED_TRACE(std::string(c.registers) + " / " + c.name);
        setRegisters(c.registers);
        EXPECT_EQ(mJson::GetRegisterLen(c.name, c.defaultLen), c.expected);
    }
}

}  // namespace
