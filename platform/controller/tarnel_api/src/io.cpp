/*
 * Simulates the controller's signals and registers on a board held in memory. The Analog methods
 * pass their own name and a signal kind or register type to a few shared helpers, which record the
 * access, look for an injected fault and then touch the board, all under one mutex. The sim
 * functions load a board from JSON, change or read values without leaving a trace in the log, and
 * inject faults or read hooks. Loading a board replaces the whole state, so faults and hooks have
 * to be set after it.
 */
#include "tarnel_api/io.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "kc/file_text.h"

namespace tarnel_api::io {
namespace {

using sim::Kind;
using sim::Operation;

// The length of this table sizes Board::signals, which slot() indexes by the enumerator's value.
// The values of these six kinds must therefore stay below 6. The texts are the spellings a board
// description uses.
constexpr std::array<std::pair<Kind, const char*>, 6> kSignalKinds{{{Kind::AO, "AO"},
                                                                    {Kind::DO, "DO"},
                                                                    {Kind::GO, "GO"},
                                                                    {Kind::AI, "AI"},
                                                                    {Kind::DI, "DI"},
                                                                    {Kind::GI, "GI"}}};

// Cells are doubles whatever the type. That loses nothing, because a double holds each int32 and
// each float exactly. The type is free text: a name that fitsRegister doesn't know is accepted and
// its values are not range-checked.
struct Register {
    std::string type;
    std::vector<double> cells;
    bool writable = true;
    std::vector<std::string> io;  // signal kinds it may serve as
};

// One map per signal kind, so the same name may exist as both a DI and a DO with separate values.
// Registers have a single namespace.
struct Board {
    std::map<std::string, double> signals[kSignalKinds.size()];
    std::map<std::string, Register> registers;
};

// The mutex guards every other member. Faults are keyed by operation and name and read hooks by
// name alone, without the kind, so a Set fault on a name hits an AO and a DO of that name alike.
struct State {
    std::mutex mutex;
    Board board;
    std::vector<sim::Write> writes;
    std::vector<sim::Access> accesses;
    std::map<std::pair<Operation, std::string>, int> faults;
    std::map<std::string, std::shared_ptr<const std::function<void()>>> readHooks;
};

State& state() {
    static State s;
    return s;
}

// Kind::Register has no map on the board, so setValue and value turn it away before they index.
size_t slot(Kind kind) {
    return static_cast<size_t>(kind);
}

// Both bounds are inclusive. NaN fails the comparisons and is refused, and 2.5 is refused because
// its floor is 2.
bool isWhole(double v, double low, double high) {
    return v >= low && v <= high && std::floor(v) == v;
}

bool fitsSignal(Kind kind, double v) {
    switch (kind) {
        case Kind::DO:
        case Kind::DI:
            return v == 0.0 || v == 1.0;
        case Kind::GO:
        case Kind::GI:
            // The upper bound is 2^32 - 1, which keeps the later cast to unsigned int in
            // GetGOValue and GetGIValue within range.
            return isWhole(v, 0.0, 4294967295.0);
        default:
            // Analog kinds take any double, NaN and infinity included.
            return true;
    }
}

bool fitsRegister(const std::string& type, double v) {
    if (type == "bool" || type == "bit")
        return v == 0.0 || v == 1.0;
    if (type == "int16")
        return isWhole(v, -32768.0, 32767.0);
    if (type == "int32")
        return isWhole(v, -2147483648.0, 2147483647.0);
    if (type == "byte")
        return isWhole(v, 0.0, 255.0);
    // NaN needs its own test because it never equals itself. The range test stands before the
    // cast, since converting a double beyond the float range is undefined; it also refuses
    // infinity. The rest must survive the round trip: 0.5 passes, but 0.1 fails because the
    // nearest float is a different number.
    if (type == "float") {
        return std::isnan(v) || (std::fabs(v) <= FLT_MAX && static_cast<float>(v) == v);
    }
    return true;
}

// Callers hold the state's mutex.
std::optional<int> faultOf(const State& s, Operation op, const std::string& name) {
    // Signal functions only ask whether a fault is present and answer false; register functions
    // return its code.
    auto it = s.faults.find({op, name});
    if (it == s.faults.end())
        return std::nullopt;
    return it->second;
}

// Changes an existing signal and never creates one. There is no fit test here, because the typed
// setters can only deliver values that suit their kind.
bool setSignal(const char* op, Kind kind, const std::string& name, double v) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Recorded before anything can fail, so accesses also list refused attempts, while writes hold
    // only those that took effect.
    s.accesses.push_back({op, name});
    if (faultOf(s, Operation::Set, name))
        return false;
    auto& signals = s.board.signals[slot(kind)];
    auto it = signals.find(name);
    if (it == signals.end())
        return false;
    it->second = v;
    s.writes.push_back({kind, name, 0, v, std::chrono::steady_clock::now()});
    return true;
}

// Outside the state's mutex: the hook may set values.
void runReadHook(State& s, const std::string& name) {
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.readHooks.find(name);
        if (it == s.readHooks.end())
            return;
        // The copied pointer keeps the function alive after the lock is gone, even if the hook
        // replaces or removes itself through setReadHook while it runs.
        hook = it->second;
    }
    (*hook)();
}

bool getSignal(const char* op, Kind kind, const std::string& name, double& v) {
    State& s = state();
    // Must come before the lock, because the mutex is not recursive and the hook may call
    // setValue. The read then sees what the hook has set. The hook runs even when the read is
    // going to fail, and a read of the same name from inside it runs it again.
    runReadHook(s, name);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accesses.push_back({op, name});
    if (faultOf(s, Operation::Get, name))
        return false;
    const auto& signals = s.board.signals[slot(kind)];
    auto it = signals.find(name);
    if (it == signals.end())
        return false;
    v = it->second;
    return true;
}

// Existence ignores injected faults and runs no read hook.
bool signalExists(const char* op, Kind kind, const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accesses.push_back({op, name});
    return s.board.signals[slot(kind)].count(name) > 0;
}

// The register cell for a typed operation, or the failure code. Callers hold the mutex.
int findCell(State& s, Operation op, const std::string& name, const char* type, int index,
             double*& cell) {
    // The order of these tests decides which code wins. An injected fault comes first, even for a
    // register that isn't on the board; then a missing register, a wrong type, a bad index and,
    // for writes only, a read-only register.
    if (auto fault = faultOf(s, op, name))
        return *fault;
    auto it = s.board.registers.find(name);
    if (it == s.board.registers.end())
        return sim::REG_NOT_FOUND;
    Register& reg = it->second;
    if (reg.type != type)
        return sim::REG_TYPE_MISMATCH;
    // With a size of 4, indexes 0 to 3 pass; -1 and 4 are refused.
    if (index < 0 || static_cast<size_t>(index) >= reg.cells.size())
        return sim::REG_BAD_INDEX;
    if (op == Operation::Write && !reg.writable)
        return sim::REG_READ_ONLY;
    // Points into the register's vector, so it is valid only while the caller holds the mutex. It
    // is set only together with the result 0.
    cell = &reg.cells[static_cast<size_t>(index)];
    return 0;
}

// Unlike signal reads, register reads run no read hook.
int readRegister(const char* op, const char* type, const std::string& name, int index, double& v) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accesses.push_back({op, name});
    double* cell = nullptr;
    const int rc = findCell(s, Operation::Read, name, type, index, cell);
    if (rc == 0)
        v = *cell;
    return rc;
}

// As with signals, a failed write shows up in the accesses but not in the writes.
int writeRegister(const char* op, const char* type, const std::string& name, int index, double v) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accesses.push_back({op, name});
    double* cell = nullptr;
    const int rc = findCell(s, Operation::Write, name, type, index, cell);
    if (rc != 0)
        return rc;
    *cell = v;
    s.writes.push_back({Kind::Register, name, index, v, std::chrono::steady_clock::now()});
    return 0;
}

// Lets the typed readers share one path through double. The caller's value stays as it was unless
// the result is 0.
template <typename T>
int readTyped(const char* op, const char* type, const std::string& name, T& value, int index) {
    double v = 0.0;
    const int rc = readRegister(op, type, name, index, v);
    // Cells hold only values that fit their register type.
    if (rc == 0)
        value = static_cast<T>(v);
    return rc;
}

// --- board descriptions ---

bool fail(std::string* error, const std::string& why) {
    // The error text is optional. The result is always false, so a parser can report and leave in
    // one return statement.
    if (error)
        *error = why;
    return false;
}

// A JSON bool counts as 1 or 0 for any kind or type, so a DI may be given as true. Numbers written
// as text are refused.
bool readValue(const Json::Value& v, double& out) {
    if (v.isBool()) {
        out = v.asBool() ? 1.0 : 0.0;
        return true;
    }
    if (!v.isNumeric())
        return false;
    out = v.asDouble();
    return true;
}

// Fills the board as it goes and may leave it half filled on failure; loadBoard passes a local one
// and discards it then. Kinds that are not named keep an empty map.
bool parseSignals(const Json::Value& in, Board& board, std::string* error) {
    if (!in.isObject())
        return fail(error, "\"signals\" is not an object");
    for (const auto& kindName : in.getMemberNames()) {
        auto found = std::find_if(kSignalKinds.begin(), kSignalKinds.end(),
                                  [&](const auto& k) { return kindName == k.second; });
        if (found == kSignalKinds.end())
            return fail(error, "unknown signal kind " + kindName);
        const Json::Value& list = in[kindName];
        if (!list.isObject())
            return fail(error, "signals of " + kindName + " not an object");
        for (const auto& name : list.getMemberNames()) {
            double v = 0.0;
            // This check and the one in setValue are what the getters rely on when they cast a
            // stored double back to bool or unsigned int.
            if (!readValue(list[name], v) || !fitsSignal(found->first, v)) {
                return fail(error, "bad value of " + kindName + " " + name);
            }
            board.signals[slot(found->first)][name] = v;
        }
    }
    return true;
}

bool parseRegister(const std::string& name, const Json::Value& in, Register& reg,
                   std::string* error) {
    // The object test must come first, since a lookup by name is not allowed on other JSON types.
    // A missing type reads as null and so fails the text test as well.
    if (!in.isObject() || !in["type"].isString()) {
        return fail(error, "register " + name + " needs a type text");
    }
    // Unknown keys fail the load, so a misspelled "writeable" is reported and does not silently
    // leave the register writable by default.
    for (const auto& key : in.getMemberNames()) {
        if (key != "type" && key != "size" && key != "writable" && key != "io" && key != "values") {
            return fail(error, "register " + name + ": unknown key " + key);
        }
    }
    reg.type = in["type"].asString();
    // get returns a temporary; binding it to a const reference keeps it alive to the end of the
    // function. The same holds for the three lookups below.
    const Json::Value& size = in.get("size", 1);
    // isInt has to pass before asInt, which throws for a value it can't convert.
    if (!size.isInt() || size.asInt() < 1 || size.asInt() > 65536) {
        return fail(error, "register " + name + ": size must be 1 to 65536");
    }
    // Cells start at zero and the values list overwrites them from the front: size 4 with values
    // [7, 8] gives 7, 8, 0, 0.
    reg.cells.assign(static_cast<size_t>(size.asInt()), 0.0);
    const Json::Value& writable = in.get("writable", true);
    if (!writable.isBool())
        return fail(error, "register " + name + ": writable is not a bool");
    reg.writable = writable.asBool();
    const Json::Value& io = in.get("io", Json::arrayValue);
    if (!io.isArray())
        return fail(error, "register " + name + ": io is not a list");
    for (const auto& kind : io) {
        const bool known = kind.isString() &&
                           std::any_of(kSignalKinds.begin(), kSignalKinds.end(),
                                       [&](const auto& k) { return kind.asString() == k.second; });
        if (!known)
            return fail(error, "register " + name + ": bad io kind");
        reg.io.push_back(kind.asString());
    }
    const Json::Value& values = in.get("values", Json::arrayValue);
    // A shorter list is fine, but a longer one is refused, which also keeps the loop below within
    // the cells.
    if (!values.isArray() || values.size() > reg.cells.size()) {
        return fail(error, "register " + name + ": values must be a list no longer than size");
    }
    for (Json::ArrayIndex i = 0; i < values.size(); ++i) {
        double v = 0.0;
        if (!readValue(values[i], v) || !fitsRegister(reg.type, v)) {
            return fail(error, "register " + name + ": bad value at " + std::to_string(i));
        }
        reg.cells[i] = v;
    }
    return true;
}

// Both sections are optional, so an empty object describes a board without signals or registers.
bool parseBoard(const Json::Value& in, Board& board, std::string* error) {
    if (!in.isObject())
        return fail(error, "the board description is not an object");
    for (const auto& key : in.getMemberNames()) {
        if (key != "signals" && key != "registers")
            return fail(error, "unknown key " + key);
    }
    if (in.isMember("signals") && !parseSignals(in["signals"], board, error))
        return false;
    if (!in.isMember("registers"))
        return true;
    const Json::Value& regs = in["registers"];
    if (!regs.isObject())
        return fail(error, "\"registers\" is not an object");
    for (const auto& name : regs.getMemberNames()) {
        // The lookup creates the register with its defaults before it is parsed. A failure leaves
        // it in the map, but the caller drops the whole board.
        if (!parseRegister(name, regs[name], board.registers[name], error))
            return false;
    }
    return true;
}

}  // namespace

// The literal is what accesses() later shows as the operation.
bool Analog::SetAOValue(const std::string& name, double value) {
    return setSignal("SetAOValue", Kind::AO, name, value);
}
bool Analog::SetDOValue(const std::string& name, bool value) {
    return setSignal("SetDOValue", Kind::DO, name, value ? 1.0 : 0.0);
}
// An unsigned int fits a double exactly, so GetGOValue returns the same number.
bool Analog::SetGOValue(const std::string& name, unsigned int value) {
    return setSignal("SetGOValue", Kind::GO, name, value);
}

bool Analog::GetAOValue(const std::string& name, double& value) {
    return getSignal("GetAOValue", Kind::AO, name, value);
}
bool Analog::GetAIValue(const std::string& name, double& value) {
    return getSignal("GetAIValue", Kind::AI, name, value);
}
// Reads into a local double first, so the caller's value stays unchanged when the read fails. The
// other bool and unsigned getters do the same.
bool Analog::GetDOValue(const std::string& name, bool& value) {
    double v = 0.0;
    if (!getSignal("GetDOValue", Kind::DO, name, v))
        return false;
    value = v != 0.0;
    return true;
}
bool Analog::GetDIValue(const std::string& name, bool& value) {
    double v = 0.0;
    if (!getSignal("GetDIValue", Kind::DI, name, v))
        return false;
    value = v != 0.0;
    return true;
}
bool Analog::GetGOValue(const std::string& name, unsigned int& value) {
    double v = 0.0;
    if (!getSignal("GetGOValue", Kind::GO, name, v))
        return false;
    // In range, because a GO only ever gets its value from an unsigned int or after fitsSignal.
    value = static_cast<unsigned int>(v);
    return true;
}
bool Analog::GetGIValue(const std::string& name, unsigned int& value) {
    double v = 0.0;
    if (!getSignal("GetGIValue", Kind::GI, name, v))
        return false;
    value = static_cast<unsigned int>(v);
    return true;
}

bool Analog::IsAoExist(const std::string& name) {
    return signalExists("IsAoExist", Kind::AO, name);
}
bool Analog::IsDoExist(const std::string& name) {
    return signalExists("IsDoExist", Kind::DO, name);
}
bool Analog::IsGoExist(const std::string& name) {
    return signalExists("IsGoExist", Kind::GO, name);
}
bool Analog::IsAiExist(const std::string& name) {
    return signalExists("IsAiExist", Kind::AI, name);
}
bool Analog::IsDiExist(const std::string& name) {
    return signalExists("IsDiExist", Kind::DI, name);
}
bool Analog::IsGiExist(const std::string& name) {
    return signalExists("IsGiExist", Kind::GI, name);
}

// Describes the register without consulting faults. When the register is unknown, type is left
// alone.
bool Analog::RegisterType(const std::string& name, std::string& type) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accesses.push_back({"RegisterType", name});
    auto it = s.board.registers.find(name);
    if (it == s.board.registers.end())
        return false;
    type = it->second.type;
    return true;
}

// The type text must equal the register's own type. A "bit" register read here gives
// REG_TYPE_MISMATCH, although both types hold 0 or 1.
int Analog::ReadBoolRegister(const std::string& name, bool& value, int index) {
    return readTyped("ReadBoolRegister", "bool", name, value, index);
}
int Analog::ReadBitRegister(const std::string& name, bool& value, int index) {
    return readTyped("ReadBitRegister", "bit", name, value, index);
}
int Analog::ReadInt16Register(const std::string& name, short& value, int index) {
    return readTyped("ReadInt16Register", "int16", name, value, index);
}
int Analog::ReadInt32Register(const std::string& name, int& value, int index) {
    return readTyped("ReadInt32Register", "int32", name, value, index);
}
int Analog::ReadFloatRegister(const std::string& name, float& value, int index) {
    return readTyped("ReadFloatRegister", "float", name, value, index);
}
int Analog::ReadByteRegister(const std::string& name, unsigned char& value, int index) {
    return readTyped("ReadByteRegister", "byte", name, value, index);
}

int Analog::WriteBoolRegister(const std::string& name, const bool& value, int index) {
    return writeRegister("WriteBoolRegister", "bool", name, index, value ? 1.0 : 0.0);
}
int Analog::WriteBitRegister(const std::string& name, const bool& value, int index) {
    return writeRegister("WriteBitRegister", "bit", name, index, value ? 1.0 : 0.0);
}
// The value widens to double without loss, and the parameter type already limits it to the int16
// range, so writeRegister needs no range test.
int Analog::WriteInt16Register(const std::string& name, const short& value, int index) {
    return writeRegister("WriteInt16Register", "int16", name, index, value);
}
int Analog::WriteInt32Register(const std::string& name, const int& value, int index) {
    return writeRegister("WriteInt32Register", "int32", name, index, value);
}
int Analog::WriteFloatRegister(const std::string& name, const float& value, int index) {
    return writeRegister("WriteFloatRegister", "float", name, index, value);
}
int Analog::WriteByteRegister(const std::string& name, const unsigned char& value, int index) {
    return writeRegister("WriteByteRegister", "byte", name, index, value);
}

// The return value only tells whether the register exists; whether it can be written comes back
// through writable, which is unchanged on false.
bool Analog::RegisterWriteable(const std::string& name, bool& writable) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accesses.push_back({"RegisterWriteable", name});
    auto it = s.board.registers.find(name);
    if (it == s.board.registers.end())
        return false;
    writable = it->second.writable;
    return true;
}

// Compares the kind as exact text, such as "DO". False means either an unknown register or a kind
// that its io list doesn't name.
bool Analog::CheckRegisterCanUsedAsIO(const std::string& name, const std::string& kind) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.accesses.push_back({"CheckRegisterCanUsedAsIO", name});
    auto it = s.board.registers.find(name);
    if (it == s.board.registers.end())
        return false;
    const auto& io = it->second.io;
    return std::find(io.begin(), io.end(), kind) != io.end();
}

namespace sim {

// Parses into a local board before taking the lock, so a bad description leaves the current board,
// logs, faults and hooks as they were. A good one replaces the board and empties the rest.
bool loadBoard(const Json::Value& description, std::string* error) {
    Board board;
    if (!parseBoard(description, board, error))
        return false;
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.board = std::move(board);
    s.writes.clear();
    s.accesses.clear();
    s.faults.clear();
    s.readHooks.clear();
    return true;
}

// Read and parse errors get the path in front; errors in the board's content come from loadBoard
// without it.
bool loadBoardFile(const std::string& path, std::string* error) {
    std::string text;
    std::string why;
    if (kc::readFileText(path, text, why) != kc::FileRead::Read)
        return fail(error, "cannot open " + path + (why.empty() ? "" : ": " + why));
    Json::Value description;
    if (!kc::parseJsonText(text, description, why)) {
        return fail(error, path + ": " + why);
    }
    return loadBoard(description, error);
}

std::vector<Write> writes() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().writes;
}

std::vector<Access> accesses() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().accesses;
}

// Values, faults and read hooks stay, so a caller can prepare the board and then observe only what
// follows.
void clearLog() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().writes.clear();
    state().accesses.clear();
}

// Plays the outside world: it ignores Set faults and leaves no entry in writes or accesses. The
// value arrives as a plain double, so its fit is tested here.
bool setValue(Kind kind, const std::string& name, double value) {
    if (kind == Kind::Register || !fitsSignal(kind, value))
        return false;
    std::lock_guard<std::mutex> lock(state().mutex);
    auto& signals = state().board.signals[slot(kind)];
    auto it = signals.find(name);
    if (it == signals.end())
        return false;
    it->second = value;
    return true;
}

// Also changes read-only registers, which is how their contents can move while plugin writes are
// refused. Faults don't apply and nothing is logged.
bool setRegister(const std::string& name, int index, double value) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().board.registers.find(name);
    if (it == state().board.registers.end())
        return false;
    auto& cells = it->second.cells;
    if (index < 0 || static_cast<size_t>(index) >= cells.size())
        return false;
    if (!fitsRegister(it->second.type, value))
        return false;
    cells[static_cast<size_t>(index)] = value;
    return true;
}

// Reads the board directly, past faults, read hooks and the access log. An unknown name gives no
// value, so it can't be mistaken for a stored 0.
std::optional<double> value(Kind kind, const std::string& name) {
    if (kind == Kind::Register)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(state().mutex);
    const auto& signals = state().board.signals[slot(kind)];
    auto it = signals.find(name);
    if (it == signals.end())
        return std::nullopt;
    return it->second;
}

std::optional<double> registerValue(const std::string& name, int index) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().board.registers.find(name);
    if (it == state().board.registers.end())
        return std::nullopt;
    const auto& cells = it->second.cells;
    if (index < 0 || static_cast<size_t>(index) >= cells.size())
        return std::nullopt;
    return cells[static_cast<size_t>(index)];
}

// The fault lasts until clearFaults or the next loaded board, and a later one for the same pair
// replaces it. The name need not exist on the board.
void injectFault(Operation operation, const std::string& name, int code) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // 0 would read as success; a fault always fails.
    state().faults[{operation, name}] = code != 0 ? code : REG_FAULT;
}

void clearFaults() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().faults.clear();
}

// Each name has one hook, and an empty function removes it. A hook that is already running
// finishes on its own copy of the pointer.
void setReadHook(const std::string& name, std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (hook) {
        state().readHooks[name] = std::make_shared<const std::function<void()>>(std::move(hook));
    } else {
        state().readHooks.erase(name);
    }
}

}  // namespace sim
}  // namespace tarnel_api::io
