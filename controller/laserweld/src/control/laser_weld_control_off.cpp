// Switching the cell's outputs off: every off path switches every output, and a switch-off
// write that fails is tried again until it takes or its time runs out.

#include <chrono>
#include <mutex>
#include <string>

#include "control/laser_weld_control.h"
#include "control/laser_weld_log.h"
#include "hardware/welding_machine_base.h"
#include "hardware/wire_machine_base.h"
#include "kemra/data_object.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/user_log.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOffRetryTickMs = 10;
constexpr auto kOffRetryFor = std::chrono::seconds(2);

// Written, or nothing there to write to (no machine, channel unused, no port type that
// carries it); only a refused write is tried again.
bool isOff(int ret) {
    return ret == MACHINE_RET_OK || ret == MACHINE_RET_DISABLED || ret == MACHINE_RET_UNSUPPORTED;
}

struct OffOutputDef {
    const char* name;
    int userLogId;
    const char* userLogKey;
    // Manual actions and the red light belong to the operator, not to a weld: a weld that
    // starts meanwhile does not take them over.
    bool weldOutput;
    bool viaSetter;  // written through a setter of the control core, not the machine's own
    int (*write)(LaserWeldControl& control);
};

const OffOutputDef kOffOutputs[] = {
    {"laser enable", 1002101, "1002101.DisEnable", true, false,
     [](LaserWeldControl& c) { return c.welder()->setLaserEnable(false); }},
    {"power", 1002101, "1002101.DisEnable", true, true,
     [](LaserWeldControl& c) { return c.setLaserPower(0.0); }},
    {"duty cycle", 1002101, "1002101.DisEnable", true, true,
     [](LaserWeldControl& c) { return c.setLaserDutyCycle(0.0); }},
    {"frequency", 1002101, "1002101.DisEnable", true, true,
     [](LaserWeldControl& c) { return c.setLaserFrequency(0.0); }},
    {"gas", 1002201, "1002201.DisEnable", true, false,
     [](LaserWeldControl& c) { return c.welder()->setLaserGasEnable(false); }},
    {"wire feed", 1002301, "1002301.DisEnable", true, false,
     [](LaserWeldControl& c) { return c.wirer()->SetWireFeedEnable(false); }},
    {"retract direction", 1002304, "1002304.DisEnable", true, false,
     [](LaserWeldControl& c) { return c.wirer()->SetWireRetractDirectionEnable(false); }},
    {"wire speed", 1002303, "1002303.DisEnable", true, true,
     [](LaserWeldControl& c) { return c.wireFeed_SetSpeed(0); }},
    {"manual feed", 1002301, "1002301.DisEnable", false, false,
     [](LaserWeldControl& c) { return c.wirer()->SetWireManualFeedEnable(false); }},
    {"manual retract", 1002304, "1002304.DisEnable", false, false,
     [](LaserWeldControl& c) { return c.wirer()->SetWireManualRetractEnable(false); }},
    {"red light", 1002101, "1002101.DisEnable", false, false,
     [](LaserWeldControl& c) { return c.welder()->setLaserRedLightEnable(false); }},
};

static_assert(sizeof(kOffOutputs) / sizeof(kOffOutputs[0]) == LaserWeldControl::kOffOutputCount,
              "one row per output");

uint32_t bitOf(LaserWeldControl::OffOutput output) {
    return 1u << static_cast<unsigned>(output);
}

}  // namespace

int LaserWeldControl::offOutput_Write(OffOutput output) {
    return offOutput_WriteUnlessHeld(output, 0);
}

int LaserWeldControl::offOutput_WriteUnlessHeld(OffOutput output, uint32_t holders) {
    const OffOutputDef& def = kOffOutputs[static_cast<size_t>(output)];
    int ret = MACHINE_RET_OK;
    bool first = false;
    {
        // The pending mark goes with its write: a value written meanwhile comes before both
        // or after both, never between.
        std::lock_guard<std::mutex> lock(m_offWriteMutex);
        if ((m_operatorHeld.load() & holders) != 0) {
            return MACHINE_RET_OK;
        }
        ret = def.write(*this);
        first = offOutput_Record(output, isOff(ret));
    }
    if (isOff(ret)) {
        offOutput_Released(output);
        return ret;
    }
    offOutput_Failed(output, ret, first);
    return ret;
}

int LaserWeldControl::offOutput_SwitchAll(const char* why) {
    LW_LOG(INFO) << "switch every output off: " << why;
    int error = 0;
    for (size_t i = 0; i < kOffOutputCount; ++i) {
        const int ret = offOutput_Write(static_cast<OffOutput>(i));
        error |= kOffOutputs[i].viaSetter && ret == MACHINE_RET_DISABLED ? 0 : ret;
    }
    return error;
}

void LaserWeldControl::offOutput_Held(OffOutput output) {
    m_operatorHeld |= bitOf(output);
}

void LaserWeldControl::offOutput_HoldFailed(OffOutput output) {
    m_operatorHeld &= ~bitOf(output);
}

bool LaserWeldControl::weld_IsActive() const {
    // A spot weld runs its whole chain at the step LASER_OVER, outside the weld state.
    const bool spotWeld = m_inPlaceActive || m_inPlacePhase || m_inPlaceOffRunning;
    return m_step.load() != LASER_OVER || m_welding || spotWeld;
}

bool LaserWeldControl::cell_IsActive() const {
    // The delayed closes of a stop and the switch-offs still being tried run on workers.
    return weld_IsActive() || m_phybtn_gas || m_operatorHeld.load() != 0 ||
           m_workersRunning.load() != 0;
}

bool LaserWeldControl::laserOff_CutWithoutSet() {
    if (!weld_IsActive()) {
        return false;
    }
    const std::string id = getLaserDataID();
    LW_LOG(ERROR) << "laser off without a process data set, id=" << id << ": weld cut";
    tarnel_api::user_log::ReportUserLogAPI(1004108, "1004108.LaserCheck7", id);
    if (program_IsActive()) {
        StopWithError();
    } else {
        // A client's weld: no program to pause, whose restart would clear an error stop's
        // mark and let the next weld start.
        Reset();
    }
    return true;
}

bool LaserWeldControl::laserOff_CutByClient() {
    if (!weld_IsActive()) {
        return false;
    }
    const std::string phase = "Phase:" + step_Name();
    LW_LOG(WARN) << "laser_off of an SDK client cuts the program's weld, " << phase;
    tarnel_api::user_log::ReportUserLogAPI(1000001, "1000001.SdkLaserOff", phase);
    StopWithError();
    return true;
}

bool LaserWeldControl::cell_ChangeWhileIdle(const std::function<void()>& change) {
    std::lock_guard<std::mutex> lock(m_cellStartMutex);
    if (cell_IsActive()) {
        return false;
    }
    if (m_cellChangeSeam) {
        m_cellChangeSeam();
    }
    change();
    return true;
}

void LaserWeldControl::offOutput_Done(OffOutput output) {
    {
        std::lock_guard<std::mutex> lock(m_offMutex);
        m_offPending &= ~bitOf(output);
    }
    offOutput_Released(output);
}

void LaserWeldControl::offOutput_Released(OffOutput output) {
    m_operatorHeld &= ~bitOf(output);
    // The requested state shown to the operator follows the light.
    if (output == OffOutput::RedLight) {
        auto requested = kemra::dataObject<bool>(laserweld::WELD_REDLIGHT_STATUS);
        if (requested && requested->get()) {
            requested->modify([](bool& on) { on = false; });
        }
    }
}

bool LaserWeldControl::offOutput_Record(OffOutput output, bool off) {
    std::lock_guard<std::mutex> lock(m_offMutex);
    const bool wasPending = (m_offPending & bitOf(output)) != 0;
    if (off) {
        m_offPending &= ~bitOf(output);
        return false;
    }
    m_offPending |= bitOf(output);
    m_offUntil = Clock::now() + kOffRetryFor;
    return !wasPending;
}

void LaserWeldControl::offOutput_NewGeneration() {
    // Waits for a try under way: none lands after the new chain switched its outputs on.
    std::lock_guard<std::mutex> write(m_offWriteMutex);
    std::lock_guard<std::mutex> lock(m_offMutex);
    for (size_t i = 0; i < kOffOutputCount; ++i) {
        if (kOffOutputs[i].weldOutput && !kOffOutputs[i].viaSetter) {
            m_offPending &= ~(1u << i);
        }
    }
}

void LaserWeldControl::offOutput_NewGasOwner() {
    std::lock_guard<std::mutex> write(m_offWriteMutex);
    offOutput_TakeOver(OffOutput::Gas);
}

void LaserWeldControl::offOutput_TakeOver(OffOutput output) {
    std::lock_guard<std::mutex> lock(m_offMutex);
    m_offPending &= ~bitOf(output);
}

void LaserWeldControl::offOutput_WaitRetries() {
    std::unique_lock<std::mutex> lock(m_offMutex);
    m_offCv.wait(lock, [this] { return !m_offRetrying; });
}

bool LaserWeldControl::offOutput_Pending() const {
    std::lock_guard<std::mutex> lock(m_offMutex);
    return m_offPending != 0;
}

void LaserWeldControl::offOutput_Failed(OffOutput output, int ret, bool first) {
    const OffOutputDef& def = kOffOutputs[static_cast<size_t>(output)];
    bool startRetry = false;
    {
        std::lock_guard<std::mutex> lock(m_offMutex);
        // Written off or taken over meanwhile: nothing left to try.
        if ((m_offPending & bitOf(output)) != 0) {
            startRetry = !m_offRetrying;
            m_offRetrying = true;
        }
    }
    if (first) {
        LW_LOG(ERROR) << "switch-off of the " << def.name << " failed, ret=" << ret
                      << ", trying again";
        tarnel_api::user_log::ReportUserLogAPI(def.userLogId, def.userLogKey,
                                               std::string("Switch off: ") + def.name);
        // The program must not go on while an output cannot be switched off; a stop that is
        // already under way needs no second one.
        if (!m_welding_motion_pause && m_loopAccepting) {
            StopWithError();
        }
    }
    if (startRetry) {
        workerThread_Start([this] { offOutput_RetryLoop(); });
    }
}

bool LaserWeldControl::offOutput_Retry(size_t index) {
    const OffOutputDef& def = kOffOutputs[index];
    // No chain takes a new output generation, and no setter writes, between the check below
    // and the write.
    std::lock_guard<std::mutex> write(m_offWriteMutex);
    {
        std::lock_guard<std::mutex> lock(m_offMutex);
        if ((m_offPending & (1u << index)) == 0) {
            return false;
        }
    }
    if (!isOff(def.write(*this))) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_offMutex);
    m_offPending &= ~(1u << index);
    return true;
}

void LaserWeldControl::offOutput_RetryLoop() {
    for (;;) {
        // At shutdown the sleep ends at once: one more try, then the loop ends.
        const bool running = workerThread_Sleep(kOffRetryTickMs);
        for (size_t i = 0; i < kOffOutputCount; ++i) {
            if (offOutput_Retry(i)) {
                LW_LOG(WARN) << "switch-off of the " << kOffOutputs[i].name
                             << " done on a later try";
                offOutput_Released(static_cast<OffOutput>(i));
            }
        }
        std::lock_guard<std::mutex> lock(m_offMutex);
        if (m_offPending == 0) {
            m_offRetrying = false;
            m_offCv.notify_all();
            return;
        }
        if (!running || Clock::now() >= m_offUntil) {
            for (size_t i = 0; i < kOffOutputCount; ++i) {
                if ((m_offPending & (1u << i)) != 0) {
                    LW_LOG(ERROR) << "switch-off of the " << kOffOutputs[i].name
                                  << " still failing, no more tries";
                }
            }
            m_offPending = 0;
            m_offRetrying = false;
            m_offCv.notify_all();
            return;
        }
    }
}
