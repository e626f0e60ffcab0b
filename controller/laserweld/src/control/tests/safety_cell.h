#pragma once
// The simulated laser cell of the safety sequences: the IO board with a welder and a wire
// feeder whose feedback inputs follow their outputs, the weld data objects of one sequence,
// and the faults that a sequence injects into the board and into the equipment.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "module/lumvex_data_def.h"

namespace safety {

// What one sequence welds with.
struct CellPlan {
    laserweld::LaserWeldSettingConfig setting;
    laserweld::LaserWeldIOConfig io;
    laserweld::LaserWeldParameters params;
    laserweld::LaserWeldParamMatch match;
};

// The IO assignment of the cell; the feedback and alarm inputs are in use when `feedback`.
laserweld::LaserWeldIOConfig cellIO(bool feedback, bool wireFeedback);

class SafetyCell {
  public:
    // Loads the board and the data objects, connects the machines and starts the equipment.
    explicit SafetyCell(const CellPlan& plan);
    // Stops the equipment and leaves an empty board and no data objects behind.
    ~SafetyCell();
    SafetyCell(const SafetyCell&) = delete;
    SafetyCell& operator=(const SafetyCell&) = delete;

    // The outputs that must be off after a stop and are not, as "NAME=value".
    static std::vector<std::string> unsafeOutputs();
    static double output(const std::string& name);

    // From now on the equipment reports `input` as `value` whatever its output does: a lost
    // feedback (false) or a raised alarm (true).
    void holdInput(const std::string& input, bool value);
    // Writes to `output` are refused. Only an output that is off keeps the fault, so that a
    // refused write never holds an output on; answers whether the fault was kept.
    bool refuseWrites(const std::string& output);
    // Reads of `input` fail.
    void failReads(const std::string& input);
    // The operator has mended everything: no held input, no IO fault.
    void clearFaults();

  private:
    void followOutputs();
    void reinjectFaults();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopping = false;                 // under m_mutex
    std::map<std::string, bool> m_held;      // under m_mutex
    std::vector<std::string> m_refused;      // under m_mutex
    std::vector<std::string> m_failedReads;  // under m_mutex
    std::thread m_equipment;
};

}  // namespace safety
