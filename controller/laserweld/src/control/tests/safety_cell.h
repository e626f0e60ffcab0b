#pragma once
// The simulated laser cell of the safety sequences: the IO board with a welder and a wire
// feeder whose feedback inputs follow their outputs, the controller's weld data module over a
// module folder of its own, and the faults that a sequence injects into the board, the
// equipment and the configuration files.

#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "module/lumvex_data_def.h"

namespace laserweld::test {
class TempModuleRoot;
}

namespace safety {

// Command value = process value, so the board shows process values. `pageRanges`: the points
// lie within the ranges the curve page takes, on the same lines.
laserweld::LaserWeldCurve identityCurves(bool pageRanges = false);

// What one sequence welds with.
struct CellPlan {
    laserweld::LaserWeldSettingConfig setting;
    laserweld::LaserWeldIOConfig io;
    laserweld::LaserWeldParameters params;
    laserweld::LaserWeldParamMatch match;
    laserweld::LaserWeldCurve curves = identityCurves();
};

// The IO assignment of the cell; the feedback and alarm inputs are in use when `feedback`.
// `moved`: the laser enable, gas, wire feed, manual wire and red light on their spare ports.
laserweld::LaserWeldIOConfig cellIO(bool feedback, bool wireFeedback, bool moved = false);

// Who may keep an output on: a weld's outputs go off with every stop; the manual wire and the
// red light stay with the operator until a release, a stop or the main switch ends them.
enum class Channel { Weld, ManualFeed, ManualRetract, RedLight };

// How a configuration file is damaged before the controller starts.
enum class Damage { Empty, Truncated, WrongType, Directory, OutOfRange };
const char* damageName(Damage damage);

class SafetyCell {
  public:
    using Clock = std::chrono::steady_clock;

    // Loads the board, starts the controller's data module over the plan's configuration
    // files (which applies the saved main switch through the facade) and the equipment.
    explicit SafetyCell(const CellPlan& plan);
    // Stops the equipment and leaves an empty board, no data objects and no files behind.
    ~SafetyCell();
    SafetyCell(const SafetyCell&) = delete;
    SafetyCell& operator=(const SafetyCell&) = delete;

    // The end and the start of the controller process as the data module sees them: objects
    // and services gone, machines dropped; then created and loaded from the files again.
    void stopController();
    void startController();
    // The file of the data object `object`, damaged; `restoreFile` puts back what it held.
    void damageFile(const std::string& object, Damage damage);
    void restoreFile(const std::string& object);
    // Whether the damaged file was moved aside under a name of its own.
    bool setAside(const std::string& object) const;

    // The answer of the service of the group "Lumvara" to {name: payload}.
    static Json::Value service(const std::string& name, const Json::Value& payload);
    // The result code of the SDK command "laser_weld_sdk.<name>" called with `input`.
    static int sdk(const std::string& name, const Json::Value& input);

    // The outputs that must be off and are not, as "NAME=value"; the outputs of the excused
    // channels are left out.
    static std::vector<std::string> unsafeOutputs(const std::vector<Channel>& excused = {});
    static bool channelOn(Channel channel);
    // The laser enable, or with `gasCounts` the gas, is on, on either assignment.
    static bool relit(bool gasCounts);
    static double output(const std::string& name);

    // The faults below name an output by its place on the first assignment; after a move
    // they go to its spare port.
    void moveAssignment(bool moved);
    // From now on the equipment reports `input` as `value` whatever its output does: a lost
    // feedback (false) or a raised alarm (true).
    void holdInput(const std::string& input, bool value);
    // Writes to `output` are refused. Only an output that is off keeps the fault, so that a
    // refused write never holds an output on; answers whether the fault was kept.
    bool refuseWrites(const std::string& output);
    // Writes to `output` are refused until `until`, whatever its value: a switch-off that
    // fails for a while.
    void refuseWritesUntil(const std::string& output, Clock::time_point until);
    // When the last fault of `refuseWritesUntil` ends; nothing when none is in force.
    std::optional<Clock::time_point> faultsLiftAt();
    // Reads of `input` fail.
    void failReads(const std::string& input);
    // The operator has mended everything: no held input, no IO fault.
    void clearFaults();

  private:
    void startSdk();
    std::string portOf(const std::string& output) const;  // under m_mutex
    void followOutputs();
    void reinjectFaults();
    void liftExpiredFaults();

    std::unique_ptr<laserweld::test::TempModuleRoot> m_root;
    std::map<std::string, std::string> m_goodFiles;  // object -> text before the damage

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopping = false;                                  // under m_mutex
    bool m_moved = false;                                     // under m_mutex
    std::map<std::string, bool> m_held;                       // under m_mutex
    std::vector<std::string> m_refused;                       // under m_mutex
    std::map<std::string, Clock::time_point> m_refusedUntil;  // under m_mutex
    std::vector<std::string> m_failedReads;                   // under m_mutex
    std::thread m_equipment;
};

}  // namespace safety
