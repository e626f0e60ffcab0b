#pragma once
// The controller's IO signals and registers. In this stand-in every Analog object works on one
// simulated board per process: named signals with present values, typed registers, a log of
// every write, inputs settable from outside and faults injectable per name and operation.

#include <json/json.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnel_api::io {

class Analog {
  public:
    bool SetAOValue(const std::string& name, double value);
    bool SetDOValue(const std::string& name, bool value);
    bool SetGOValue(const std::string& name, unsigned int value);

    bool GetAOValue(const std::string& name, double& value);
    bool GetAIValue(const std::string& name, double& value);
    bool GetDOValue(const std::string& name, bool& value);
    bool GetDIValue(const std::string& name, bool& value);
    bool GetGOValue(const std::string& name, unsigned int& value);
    bool GetGIValue(const std::string& name, unsigned int& value);

    bool IsAoExist(const std::string& name);
    bool IsDoExist(const std::string& name);
    bool IsGoExist(const std::string& name);
    bool IsAiExist(const std::string& name);
    bool IsDiExist(const std::string& name);
    bool IsGiExist(const std::string& name);

    // True when `name` is a register; `type` is then its type text.
    bool RegisterType(const std::string& name, std::string& type);

    // 0 = done; any other value is one of the failure codes of sim below.
    int ReadBoolRegister(const std::string& name, bool& value, int index);
    int ReadBitRegister(const std::string& name, bool& value, int index);
    int ReadInt16Register(const std::string& name, short& value, int index);
    int ReadInt32Register(const std::string& name, int& value, int index);
    int ReadFloatRegister(const std::string& name, float& value, int index);
    int ReadByteRegister(const std::string& name, unsigned char& value, int index);

    int WriteBoolRegister(const std::string& name, const bool& value, int index);
    int WriteBitRegister(const std::string& name, const bool& value, int index);
    int WriteInt16Register(const std::string& name, const short& value, int index);
    int WriteInt32Register(const std::string& name, const int& value, int index);
    int WriteFloatRegister(const std::string& name, const float& value, int index);
    int WriteByteRegister(const std::string& name, const unsigned char& value, int index);

    // True when answered; `writable` tells whether the register may be written.
    bool RegisterWriteable(const std::string& name, bool& writable);
    // `kind` is "AO", "DO", "GO", "AI", "DI" or "GI".
    bool CheckRegisterCanUsedAsIO(const std::string& name, const std::string& kind);
};

// The board behind every Analog object: description, observation and fault injection.
//
// A board description is a JSON object:
//   {"signals":   {"AO": {"AO": 0.0}, "DO": {"DO_1": false}, "GO": {"GO_1": 0}, "AI": {...},
//                  "DI": {...}, "GI": {...}},
//    "registers": {"R_POWER": {"type": "float", "size": 4, "writable": true,
//                              "io": ["AO", "AI"], "values": [0.0]}}}
// Signal values are their start values. A register has a type text ("bool", "bit", "int16",
// "int32", "float", "byte"; any other text makes a register that no typed operation accepts),
// `size` indexed cells (default 1, indices from 0), `writable` (default true), the signal kinds
// it may serve as (default none) and optional start values (default 0).
namespace sim {

enum class Kind { AO, DO, GO, AI, DI, GI, Register };

// Register failure codes.
inline constexpr int REG_NOT_FOUND = -1;
inline constexpr int REG_TYPE_MISMATCH = -2;  // the typed operation is not the register's type
inline constexpr int REG_BAD_INDEX = -3;
inline constexpr int REG_READ_ONLY = -4;
inline constexpr int REG_FAULT = -5;  // default code of an injected fault

// Operations that faults are injected into.
enum class Operation {
    Set,    // SetAOValue, SetDOValue, SetGOValue: answer false
    Get,    // Get..Value: answer false
    Write,  // Write..Register: answer the fault's code
    Read,   // Read..Register: answer the fault's code
};

// One write that took effect, in the order they happened.
struct Write {
    Kind kind;
    std::string name;
    int index;  // register cell; 0 for signals
    double value;
    std::chrono::steady_clock::time_point time;
};

// One call of an Analog operation, whatever it answered.
struct Access {
    std::string operation;  // e.g. "SetAOValue"
    std::string name;
};

// Replaces the board, clearing the logs and the faults. A bad description answers false with
// the reason in `error` and leaves the board as it was.
bool loadBoard(const Json::Value& description, std::string* error = nullptr);
bool loadBoardFile(const std::string& path, std::string* error = nullptr);

std::vector<Write> writes();
std::vector<Access> accesses();
void clearLog();

// Sets a present value from outside (feedback, alarms, ready signals, preset registers);
// not logged as a write. False when there is no such signal or cell, or the value does not
// fit its kind or register type.
bool setValue(Kind kind, const std::string& name, double value);
bool setRegister(const std::string& name, int index, double value);
std::optional<double> value(Kind kind, const std::string& name);
std::optional<double> registerValue(const std::string& name, int index);

// From now on `operation` on `name` fails: Set and Get answer false, Write and Read `code`
// (REG_FAULT for 0).
void injectFault(Operation operation, const std::string& name, int code = REG_FAULT);
void clearFaults();

// Runs `hook` on the reading thread each time a Get..Value reads the signal `name`, before the
// value is taken: the hook may change it with setValue, so that a reader meets a value at a
// given reading. An empty hook removes it; loadBoard removes every hook.
void setReadHook(const std::string& name, std::function<void()> hook);

}  // namespace sim
}  // namespace tarnel_api::io
