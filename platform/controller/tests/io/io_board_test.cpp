/*
 * Checks the simulated I/O board through two sides: the Analog interface, as a plugin uses it, and
 * the sim functions, which load a board, set inputs from outside, inject faults and read the logs.
 * The board is shared by all Analog objects, so a test must load the board it needs and leave an
 * empty one behind. The fixture does this around each of its tests, and the two plain tests do it
 * themselves. Signal calls report success as a bool, register calls as 0 or an error code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "tarnel_api/io.h"
#include "tarnel_api/utils.h"

namespace sim = tarnel_api::io::sim;
using sim::Kind;
using sim::Operation;

namespace {

// A text that does not parse fails the running test and yields null, which the caller still
// receives.
Json::Value parse(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(tarnel_api::utils::LoadFromStringAPI(text, v)) << text;
    return v;
}

// There is one signal of each kind, and a register for each typed accessor. RX has a type that no
// accessor handles, and RO is read-only. RO also leaves out its size and is used at index 0 only.
// Values may be fewer than the size: RF has two elements but only the first is given, as 2.5.
const char* const kSmallBoard = R"({
  "signals": {"AO": {"A1": 1.5}, "DO": {"D1": false}, "GO": {"G1": 7},
              "AI": {"AI1": 2.5}, "DI": {"DI1": true}, "GI": {"GI1": 3}},
  "registers": {
    "RB": {"type": "bool", "size": 2, "io": ["DO", "DI"]},
    "RT": {"type": "bit", "size": 2},
    "R16": {"type": "int16", "size": 2, "values": [-1, 5]},
    "R32": {"type": "int32", "size": 2, "io": ["GO"]},
    "RF": {"type": "float", "size": 2, "io": ["AO"], "values": [2.5]},
    "RY": {"type": "byte", "size": 2},
    "RO": {"type": "float", "writable": false, "io": ["AI"]},
    "RX": {"type": "double", "size": 2}
  }
})";

class IoBoardTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(sim::loadBoard(parse(kSmallBoard))); }
    // An empty object is a valid description of a board with nothing on it, so later tests find no
    // leftovers.
    void TearDown() override { sim::loadBoard(Json::objectValue); }

    tarnel_api::io::Analog io;
};

TEST(IoBoardDefault, LaserCellBoardHasTheDefaultConfigurationPorts) {
    std::string error;
    ASSERT_TRUE(sim::loadBoardFile(LASER_CELL_BOARD, &error)) << error;
    tarnel_api::io::Analog io;
    EXPECT_TRUE(io.IsDoExist("DO_1"));
    EXPECT_TRUE(io.IsAoExist("AO"));
    EXPECT_TRUE(io.IsDiExist("DI_1"));
    EXPECT_TRUE(io.IsAiExist("AI"));
    EXPECT_TRUE(io.IsGoExist("GO_1"));
    EXPECT_TRUE(io.IsGiExist("GI_1"));
    std::string type;
    EXPECT_TRUE(io.RegisterType("R_LASER", type));
    EXPECT_EQ(type, "float");
    EXPECT_TRUE(io.CheckRegisterCanUsedAsIO("R_JOB", "GO"));
    // Loading replaces the whole board instead of adding to it, so DO_1 is gone afterwards.
    sim::loadBoard(Json::objectValue);
    EXPECT_FALSE(io.IsDoExist("DO_1"));
}

TEST_F(IoBoardTest, OutputsWriteAndReadBack) {
    EXPECT_TRUE(io.SetAOValue("A1", -3.25));
    EXPECT_TRUE(io.SetDOValue("D1", true));
    // This is the largest 32-bit unsigned number. It shows that group values are not handled as
    // signed, and a double still holds it exactly when sim::value returns it.
    EXPECT_TRUE(io.SetGOValue("G1", 4294967295u));
    double a = 0.0;
    bool d = false;
    unsigned g = 0;
    EXPECT_TRUE(io.GetAOValue("A1", a));
    EXPECT_TRUE(io.GetDOValue("D1", d));
    EXPECT_TRUE(io.GetGOValue("G1", g));
    EXPECT_EQ(a, -3.25);
    EXPECT_TRUE(d);
    EXPECT_EQ(g, 4294967295u);
    EXPECT_EQ(sim::value(Kind::GO, "G1"), 4294967295.0);
}

TEST_F(IoBoardTest, InputsAreSetFromOutsideOnly) {
    double a = 0.0;
    bool d = false;
    unsigned g = 0;
    EXPECT_TRUE(io.GetAIValue("AI1", a));
    EXPECT_TRUE(io.GetDIValue("DI1", d));
    EXPECT_TRUE(io.GetGIValue("GI1", g));
    EXPECT_EQ(a, 2.5);
    EXPECT_TRUE(d);
    EXPECT_EQ(g, 3u);
    // Outside values are doubles for all kinds; for a digital input 0.0 means false and 1.0 means
    // true.
    EXPECT_TRUE(sim::setValue(Kind::DI, "DI1", 0.0));
    EXPECT_TRUE(sim::setValue(Kind::AI, "AI1", -7.0));
    EXPECT_TRUE(io.GetDIValue("DI1", d));
    EXPECT_TRUE(io.GetAIValue("AI1", a));
    EXPECT_FALSE(d);
    EXPECT_EQ(a, -7.0);
    // Setting from outside is not a write of the plugin.
    EXPECT_TRUE(sim::writes().empty());
}

TEST_F(IoBoardTest, KindsAreSeparateNamespaces) {
    double a = 9.0;
    // A1 is an analog output, so reading it as an input fails and the caller's variable keeps its
    // 9.0.
    EXPECT_FALSE(io.GetAIValue("A1", a));
    EXPECT_EQ(a, 9.0);
    EXPECT_FALSE(io.SetAOValue("AI1", 1.0));
    EXPECT_FALSE(io.IsDoExist("DI1"));
    // RF may be used as an AO, but it is a register and does not count as an existing AO signal.
    EXPECT_FALSE(io.IsAoExist("RF"));
    std::string type = "untouched";
    EXPECT_FALSE(io.RegisterType("A1", type));
    EXPECT_EQ(type, "untouched");
}

TEST_F(IoBoardTest, WritesAreLoggedInOrderWithMonotonicTimes) {
    io.SetDOValue("D1", true);
    io.SetAOValue("missing", 1.0);  // refused: not a write
    io.WriteFloatRegister("RF", 1.25f, 1);
    io.SetGOValue("G1", 12);
    io.SetDOValue("D1", false);
    const auto writes = sim::writes();
    // Five calls were made and one was refused, so there are four writes but five accesses. ASSERT
    // is used because the lines below index into the list.
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].kind, Kind::DO);
    // Digital values are logged as numbers, true as 1.0 and false as 0.0.
    EXPECT_EQ(writes[0].value, 1.0);
    EXPECT_EQ(writes[1].kind, Kind::Register);
    EXPECT_EQ(writes[1].name, "RF");
    EXPECT_EQ(writes[1].index, 1);
    EXPECT_EQ(writes[1].value, 1.25);
    EXPECT_EQ(writes[2].name, "G1");
    EXPECT_EQ(writes[2].value, 12.0);
    EXPECT_EQ(writes[3].value, 0.0);
    // Two writes can fall on the same clock tick, so equal times are accepted.
    for (size_t i = 1; i < writes.size(); ++i)
        EXPECT_LE(writes[i - 1].time, writes[i].time);
    const auto accesses = sim::accesses();
    ASSERT_EQ(accesses.size(), 5u);
    // The refused call keeps its place in the access log, here second, with the name that was
    // asked for.
    EXPECT_EQ(accesses[1].operation, "SetAOValue");
    EXPECT_EQ(accesses[1].name, "missing");
    sim::clearLog();
    EXPECT_TRUE(sim::writes().empty());
    EXPECT_TRUE(sim::accesses().empty());
}

TEST_F(IoBoardTest, TypedRegistersRoundTrip) {
    bool b = false;
    short s = 0;
    int i = 0;
    float f = 0.0f;
    unsigned char y = 0;
    EXPECT_EQ(io.WriteBoolRegister("RB", true, 1), 0);
    EXPECT_EQ(io.ReadBoolRegister("RB", b, 1), 0);
    EXPECT_TRUE(b);
    // Bool and bit registers both carry a bool but are distinct types, each with its own
    // accessors.
    EXPECT_EQ(io.WriteBitRegister("RT", true, 0), 0);
    EXPECT_EQ(io.ReadBitRegister("RT", b, 0), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(io.ReadInt16Register("R16", s, 0), 0);
    EXPECT_EQ(s, -1);
    // The lowest int16 value checks that the sign survives the way through the board.
    EXPECT_EQ(io.WriteInt16Register("R16", -32768, 1), 0);
    EXPECT_EQ(io.ReadInt16Register("R16", s, 1), 0);
    EXPECT_EQ(s, -32768);
    // The lowest int is written as a difference because 2147483648 does not fit an int, so a plain
    // minus in front of it would have a wider type.
    EXPECT_EQ(io.WriteInt32Register("R32", -2147483647 - 1, 0), 0);
    EXPECT_EQ(io.ReadInt32Register("R32", i, 0), 0);
    EXPECT_EQ(i, -2147483647 - 1);
    EXPECT_EQ(io.ReadFloatRegister("RF", f, 0), 0);
    EXPECT_EQ(f, 2.5f);
    // 255 must come back as 255 and not as -1, so bytes are kept unsigned.
    EXPECT_EQ(io.WriteByteRegister("RY", 255, 1), 0);
    EXPECT_EQ(io.ReadByteRegister("RY", y, 1), 0);
    EXPECT_EQ(y, 255);
    EXPECT_EQ(sim::registerValue("RY", 1), 255.0);
}

TEST_F(IoBoardTest, RegisterFailuresLeaveValuesAlone) {
    // Each row holds a call instead of data, since the rows use different typed methods; the code
    // is what that call must return.
    struct Case {
        const char* what;
        std::function<int(tarnel_api::io::Analog&)> call;
        int code;
    };
    // R32 has two elements, so 0 and 1 are valid indexes and 2 is the first one past the end. RX
    // exists, but its type matches no accessor, which gives a type mismatch and not a missing
    // register.
    const std::vector<Case> cases = {
        {"missing register", [](auto& io) { return io.WriteInt32Register("nope", 1, 0); },
         sim::REG_NOT_FOUND},
        {"bool op on bit", [](auto& io) { return io.WriteBoolRegister("RT", true, 0); },
         sim::REG_TYPE_MISMATCH},
        {"int16 op on int32", [](auto& io) { return io.WriteInt16Register("R32", 1, 0); },
         sim::REG_TYPE_MISMATCH},
        {"unknown type", [](auto& io) { return io.WriteFloatRegister("RX", 1.0f, 0); },
         sim::REG_TYPE_MISMATCH},
        {"index past end", [](auto& io) { return io.WriteInt32Register("R32", 1, 2); },
         sim::REG_BAD_INDEX},
        {"negative index", [](auto& io) { return io.WriteInt32Register("R32", 1, -1); },
         sim::REG_BAD_INDEX},
        {"read-only", [](auto& io) { return io.WriteFloatRegister("RO", 1.0f, 0); },
         sim::REG_READ_ONLY},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(io), c.code) << c.what;
    }
    // Refused writes must leave neither a log entry nor a changed value; both registers still hold
    // the 0.0 they start with.
    EXPECT_TRUE(sim::writes().empty());
    EXPECT_EQ(sim::registerValue("R32", 0), 0.0);
    EXPECT_EQ(sim::registerValue("RO", 0), 0.0);

    int i = 42;
    EXPECT_EQ(io.ReadInt32Register("R32", i, 5), sim::REG_BAD_INDEX);
    EXPECT_EQ(io.ReadInt32Register("RF", i, 0), sim::REG_TYPE_MISMATCH);
    // Neither the bad index nor the wrong type touched the output variable.
    EXPECT_EQ(i, 42);
    float f = 1.0f;
    // A read-only register still reads.
    EXPECT_EQ(io.ReadFloatRegister("RO", f, 0), 0);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(IoBoardTest, RegisterDescriptionQueries) {
    std::string type;
    // The type text is returned as the description gave it, even where no typed accessor exists
    // for it.
    EXPECT_TRUE(io.RegisterType("RX", type));
    EXPECT_EQ(type, "double");
    bool writable = false;
    EXPECT_TRUE(io.RegisterWriteable("RF", writable));
    EXPECT_TRUE(writable);
    EXPECT_TRUE(io.RegisterWriteable("RO", writable));
    EXPECT_FALSE(writable);
    EXPECT_FALSE(io.RegisterWriteable("A1", writable));
    EXPECT_TRUE(io.CheckRegisterCanUsedAsIO("RB", "DO"));
    EXPECT_TRUE(io.CheckRegisterCanUsedAsIO("RB", "DI"));
    EXPECT_FALSE(io.CheckRegisterCanUsedAsIO("RB", "AO"));
    // RT has no io list, so it can stand in for no kind of signal.
    EXPECT_FALSE(io.CheckRegisterCanUsedAsIO("RT", "DO"));
    EXPECT_FALSE(io.CheckRegisterCanUsedAsIO("nope", "DO"));
}

TEST_F(IoBoardTest, InjectedFaultsFailTheirOperationOnly) {
    sim::injectFault(Operation::Set, "D1");
    sim::injectFault(Operation::Get, "AI1");
    // The last argument is the code that the faulty call returns.
    sim::injectFault(Operation::Write, "R32", 0x11111110);
    // With a code of 0 the failure would look like success, so the read is expected to return
    // REG_FAULT instead.
    sim::injectFault(Operation::Read, "RF", 0);
    EXPECT_FALSE(io.SetDOValue("D1", true));
    EXPECT_EQ(sim::value(Kind::DO, "D1"), 0.0);
    bool d = true;
    EXPECT_TRUE(io.GetDOValue("D1", d));  // only the set is faulty
    // The refused set left D1 at its starting false.
    EXPECT_FALSE(d);
    double a = -1.0;
    EXPECT_FALSE(io.GetAIValue("AI1", a));
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(io.WriteInt32Register("R32", 5, 0), 0x11111110);
    int i = 9;
    // The write fault does not affect reading, and the value is still the initial 0.
    EXPECT_EQ(io.ReadInt32Register("R32", i, 0), 0);
    EXPECT_EQ(i, 0);
    float f = 0.0f;
    EXPECT_EQ(io.ReadFloatRegister("RF", f, 0), sim::REG_FAULT);
    EXPECT_EQ(io.WriteFloatRegister("RF", 3.0f, 0), 0);
    // Only the RF write succeeded; calls stopped by a fault are not counted as writes.
    EXPECT_EQ(sim::writes().size(), 1u);

    sim::clearFaults();
    EXPECT_TRUE(io.SetDOValue("D1", true));
    EXPECT_EQ(io.ReadFloatRegister("RF", f, 0), 0);
    // The 3.0 written while reading was faulty did reach the register.
    EXPECT_EQ(f, 3.0f);

    // A new board starts without faults.
    sim::injectFault(Operation::Set, "D1");
    ASSERT_TRUE(sim::loadBoard(parse(kSmallBoard)));
    EXPECT_TRUE(io.SetDOValue("D1", true));
}

TEST_F(IoBoardTest, AReadHookSetsTheValueThatReadingMeets) {
    int reads = 0;
    // The hook runs before the value is fetched, so the first read sees 1 * 1.5 = 1.5 and the
    // second 2 * 1.5 = 3.0. It calls back into the board, which therefore must not hold a lock
    // that setValue would wait for.
    sim::setReadHook("AI1", [&] { sim::setValue(Kind::AI, "AI1", ++reads * 1.5); });
    double a = 0.0;
    EXPECT_TRUE(io.GetAIValue("AI1", a));
    EXPECT_EQ(a, 1.5);
    EXPECT_TRUE(io.GetAIValue("AI1", a));
    EXPECT_EQ(a, 3.0);
    // Other signals and writes do not run it.
    EXPECT_TRUE(io.SetAOValue("A1", 2.0));
    bool d = true;
    EXPECT_TRUE(io.GetDOValue("D1", d));
    EXPECT_EQ(reads, 2);

    // A null hook removes the one that was set, so the count stays at 2.
    sim::setReadHook("AI1", nullptr);
    EXPECT_TRUE(io.GetAIValue("AI1", a));
    EXPECT_EQ(reads, 2);
    // A new board starts without hooks.
    sim::setReadHook("AI1", [&] { ++reads; });
    ASSERT_TRUE(sim::loadBoard(parse(kSmallBoard)));
    EXPECT_TRUE(io.GetAIValue("AI1", a));
    EXPECT_EQ(reads, 2);
}

TEST_F(IoBoardTest, OutsideValuesMustFitTheirKind) {
    struct Case {
        Kind kind;
        const char* name;
        double value;
        bool accepted;
    };
    // A DI takes 0 or 1, and a GI takes whole numbers from 0 to 4294967295. Registers are refused
    // here whatever the value, because setRegister is their way in.
    const std::vector<Case> cases = {
        {Kind::DI, "DI1", 1.0, true},          {Kind::DI, "DI1", 0.5, false},
        {Kind::GI, "GI1", 4294967295.0, true}, {Kind::GI, "GI1", -1.0, false},
        {Kind::GI, "GI1", 2.5, false},         {Kind::AI, "AI1", -1e9, true},
        {Kind::AI, "nope", 1.0, false},        {Kind::Register, "RF", 1.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sim::setValue(c.kind, c.name, c.value), c.accepted) << c.name << " " << c.value;
    }
    struct RegCase {
        const char* name;
        int index;
        double value;
        bool accepted;
    };
    // A value must be held exactly by the register type. 0.5 is a power of two and fits a float,
    // while 0.1 would be rounded and is refused; the double register RX takes it. 40000 is above
    // the int16 limit of 32767, and index 2 is past the end of RF.
    const std::vector<RegCase> regCases = {
        {"R16", 0, 32767.0, true}, {"R16", 0, 40000.0, false}, {"RY", 0, 256.0, false},
        {"RY", 0, -1.0, false},    {"RB", 0, 2.0, false},      {"RF", 0, 0.1, false},
        {"RF", 0, 0.5, true},      {"RF", 0, 1e300, false},    {"RF", 2, 1.0, false},
        {"RX", 0, 0.1, true},      {"nope", 0, 1.0, false},
    };
    for (const auto& c : regCases) {
        EXPECT_EQ(sim::setRegister(c.name, c.index, c.value), c.accepted)
            << c.name << " " << c.value;
    }
}

// A refused description must change nothing, so the small board is loaded first and A1 is looked
// up after each failure.
TEST(IoBoardLoad, BadDescriptionsKeepTheBoard) {
    ASSERT_TRUE(sim::loadBoard(parse(kSmallBoard)));
    // Each text breaks one rule: wrong top-level type, unknown key or kind, a value outside its
    // kind, a missing type, a size of 0, more values than elements, or a value outside the
    // register type. The last one spells the key "writeable" where the board knows "writable", so
    // a misspelt key is reported and not ignored.
    const std::vector<const char*> bad = {
        R"([])",
        R"({"signal": {}})",
        R"({"signals": {"XO": {"a": 1}}})",
        R"({"signals": {"DO": {"a": 2}}})",
        R"({"signals": {"GO": {"a": -1}}})",
        R"({"signals": {"AO": {"a": "high"}}})",
        R"({"registers": {"r": {"size": 2}}})",
        R"({"registers": {"r": {"type": "int16", "size": 0}}})",
        R"({"registers": {"r": {"type": "int16", "io": ["XO"]}}})",
        R"({"registers": {"r": {"type": "int16", "values": [1, 2]}}})",
        R"({"registers": {"r": {"type": "int16", "values": [70000]}}})",
        R"({"registers": {"r": {"type": "int16", "writeable": true}}})",
    };
    tarnel_api::io::Analog io;
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(sim::loadBoard(parse(text), &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_TRUE(io.IsAoExist("A1")) << text;
    }
    std::string error;
    EXPECT_FALSE(sim::loadBoardFile("/nonexistent/board.json", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    const std::string path = ::testing::TempDir() + "broken_board.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the board reads it.
    std::ofstream(path) << "{ not json";
    EXPECT_FALSE(sim::loadBoardFile(path, &error));
    EXPECT_TRUE(io.IsAoExist("A1"));
    sim::loadBoard(Json::objectValue);
}

// Four threads with 250 rounds of two writes give 2000 log entries, none of which may be lost.
TEST_F(IoBoardTest, ConcurrentWritersAreAllLogged) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // Each thread has its own Analog object, yet all of them write to the same board.
            tarnel_api::io::Analog io;
            for (int i = 0; i < 250; ++i) {
                // The value carries its origin: thread 3 in round 7 writes 3007, which is split
                // again below.
                io.SetGOValue("G1", static_cast<unsigned>(t * 1000 + i));
                // Threads 0 and 2 share element 0, and threads 1 and 3 share element 1, so writers
                // also meet on the same register element.
                io.WriteInt32Register("R32", i, t % 2);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    const auto writes = sim::writes();
    ASSERT_EQ(writes.size(), 2000u);
    for (size_t i = 1; i < writes.size(); ++i) {
        // Ordered times across threads require that the time is taken and the entry appended as
        // one step.
        ASSERT_LE(writes[i - 1].time, writes[i].time);
    }
    // Each thread's group writes keep their order.
    std::vector<int> next(4, 0);
    for (const auto& w : writes) {
        if (w.kind != Kind::GO)
            continue;
        // For 3007 this gives thread 3, and the remainder 7 must be the next round expected from
        // that thread. Threads may interleave, but none may overtake itself.
        const int t = static_cast<int>(w.value) / 1000;
        EXPECT_EQ(static_cast<int>(w.value) % 1000, next[t]++);
    }
}

}  // namespace
