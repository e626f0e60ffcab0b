// The operator of a safety sequence: manual gas, manual wire, the red light, configuration
// saves and the main switch, each through the service the pendant sends; and a controller
// that starts over a damaged configuration file.

#include <algorithm>

#include "control/laser_weld_control.h"
#include "hardware/welding_machine_manager.h"
#include "kemra/data_object.h"
#include "module/lumvex_data_def.h"
#include "module/weld_data_ranges.h"
#include "safety_sequence.h"
#include "tarnel_api/states.h"

namespace safety {

using Ms = std::chrono::milliseconds;

namespace {

// The answer the checks demand where a running program has to block a service.
constexpr int kBusy = -201;
// A refusal at a standing program; the gas and wire presses accept it and record nothing.
constexpr int kRefused = -1;
// Changes of a manual gas period closer to its end than this may go either way.
constexpr int kGasEdgeMs = 50;

struct Weighted {
    int weight;
    int action;
};

// planOperatorEvents draws an index from 0 to 9 into this table, so a name added or removed needs
// that bound changed too.
const char* const kOffOutputs[] = {"DO_EN",   "AO_P",   "AO_F",     "AO_D",        "AO_W",
                                   "DO_FEED", "DO_GAS", "DO_MFEED", "DO_MRETRACT", "DO_RED"};
// Drawn by an index from 0 to 3, which has to fit the number of entries.
const char* const kDamageable[] = {laserweld::WELD_SETTING_CONFIG, laserweld::WELD_IO_CONFIG,
                                   laserweld::WELD_CURVE_CONFIG, laserweld::WELD_PARAM_CONFIG};

template <typename T>
T stored(const char* name) {
    // Returned by value, so the caller keeps the state of this moment and does not see a later
    // save.
    return kemra::dataObject<T>(name)->get();
}

// Takes a number or a numeric string alike. A missing or boolean code gives -9999, which equals
// neither 0, kBusy nor kRefused.
int returnCode(const Json::Value& answer) {
    const Json::Value& code = answer["return"];
    return code.isInt() ? code.asInt() : code.isString() ? std::atoi(code.asCString()) : -9999;
}

std::string showAnswer(const Json::Value& answer) {
    Json::StreamWriterBuilder builder;
    // An empty indentation makes the writer put the whole answer on one line, which suits notes
    // and failure texts.
    builder["indentation"] = "";
    return Json::writeString(builder, answer);
}

bool welderConnected() {
    return !WeldingMachineManager::instance()->getWelder()->isEmpty();
}

}  // namespace

// ---- the plan ----

void SafetySequence::planOperatorEvents(int totalMs) {
    // The plan draws from m_planRng and the actions from m_runtimeRng, so the number of draws made
    // during a run does not shift the plan.
    std::mt19937_64& r = m_planRng;
    if (chance(r, 6)) {
        const char* object = kDamageable[uniform(r, 0, 3)];
        m_damagedFile = std::make_pair(std::string(object), static_cast<Damage>(uniform(r, 0, 4)));
    }
    static const Action kPresses[] = {Action::Gas, Action::FeedPress, Action::RetractPress,
                                      Action::RedOn};
    static const Action kReleases[] = {Action::FeedRelease, Action::RetractRelease, Action::RedOff};
    const int count = chance(r, 45) ? uniform(r, 1, 2) : 0;
    for (int i = 0; i < count; ++i) {
        Event event;
        event.atMs = uniform(r, 0, totalMs);
        event.kind = EventKind::Operate;
        // One draw is cut into bands: below 27 a press, then up to 49 a release, 64 a settings
        // save, 70 an IO save, 79 the main switch, and from 80 a refused output. A draw of 68
        // fails the tests against 27, 50 and 65 and passes the one against 71, so it plans an IO
        // save.
        const int kind = uniform(r, 0, 99);
        if (kind < 27) {
            event.action = kPresses[uniform(r, 0, 3)];
        } else if (kind < 50) {
            event.action = kReleases[uniform(r, 0, 2)];
        } else if (kind < 65) {
            event.action = Action::SettingsSave;
        } else if (kind < 71) {
            event.action = Action::IoSave;
        } else if (kind < 80) {
            event.action = Action::MainOff;
            if (chance(r, 80)) {
                // The switching on comes 5 to 300 ms later yet is pushed first, and may fall after
                // totalMs, so m_events is not in time order on return. A switching off without
                // this partner leaves it to operatorIdle to switch on again.
                Event on = event;
                on.atMs += uniform(r, 5, 300);
                on.action = Action::MainOn;
                m_events.push_back(on);
            }
        } else {
            event.kind = EventKind::RefuseOff;
            event.signal = kOffOutputs[uniform(r, 0, 9)];
            event.forMs = uniform(r, 20, 600);
        }
        m_events.push_back(event);
    }
}

// ---- actions ----

bool SafetySequence::running() const {
    // Only RS_RUNNING counts; the checks treat every other state as a standing program.
    return m_runtime->program() == tarnel_api::states::RS_RUNNING;
}

void SafetySequence::operate(Action action) {
    switch (action) {
        case Action::Gas:
            pressGas();
            break;
        case Action::FeedPress:
        case Action::RetractPress:
            pressWire(action);
            break;
        case Action::FeedRelease:
        case Action::RetractRelease:
            releaseWire(action);
            break;
        case Action::RedOn:
        case Action::RedOff:
            switchRedLight(action == Action::RedOn);
            break;
        case Action::SettingsSave:
            saveSettings();
            break;
        case Action::IoSave:
            saveIo();
            break;
        case Action::MainOff:
        case Action::MainOn:
            switchMain(action == Action::MainOn);
            break;
    }
}

// The main switch is looked at before the early return, so welding that is off gets its chance to
// come back even in a call that draws no other action.
void SafetySequence::operatorIdle() {
    if (!m_mainOn && chance(m_runtimeRng, 85)) {
        switchMain(true);
    }
    if (!chance(m_runtimeRng, 25)) {
        return;
    }
    static const Weighted kIdle[] = {
        {5, static_cast<int>(Action::Gas)},
        {12, static_cast<int>(Action::FeedPress)},
        {12, static_cast<int>(Action::FeedRelease)},
        {8, static_cast<int>(Action::RetractPress)},
        {8, static_cast<int>(Action::RetractRelease)},
        {10, static_cast<int>(Action::RedOn)},
        {15, static_cast<int>(Action::RedOff)},
        {11, static_cast<int>(Action::SettingsSave)},
        {2, static_cast<int>(Action::IoSave)},
        {4, static_cast<int>(Action::MainOff)},
        {8, static_cast<int>(Action::MainOn)},
    };
    // The weights add up to 95, not 100; summing them here lets an entry be reweighted without
    // touching the draw.
    int total = 0;
    for (const Weighted& w : kIdle) {
        total += w.weight;
    }
    const int count = uniform(m_runtimeRng, 1, 2);
    for (int i = 0; i < count; ++i) {
        // Each weight is taken off until the draw falls inside one. A draw of 20 becomes 15 after
        // the gas entry and 3 after the feed press; 3 is below 12, so the feed release is chosen.
        // The bound total - 1 makes sure that some entry matches.
        int draw = uniform(m_runtimeRng, 0, total - 1);
        for (const Weighted& w : kIdle) {
            if (draw < w.weight) {
                operate(static_cast<Action>(w.action));
                break;
            }
            draw -= w.weight;
        }
    }
}

void SafetySequence::pressGas() {
    // Read before the call, so the answer is judged by the state the press met.
    const bool busy = running();
    const Json::Value answer = SafetyCell::service("set_weld_manual_gas", Json::Value());
    const int code = returnCode(answer);
    note("operator presses the gas button: " + showAnswer(answer));
    if (busy) {
        if (code != kBusy) {
            fail("manual gas while the program runs answered " + showAnswer(answer));
        }
        return;
    }
    if (code == 0) {
        // With 1100 ms stored, the period ends 1100 ms after the answer came back. That can be a
        // little later than the real end, which kGasEdgeMs allows for in saveIo.
        const int gasMs = stored<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG)
                              .manual_gas_time;
        m_gasUntil = Clock::now() + Ms(gasMs);
    } else if (code != kRefused) {
        fail("manual gas answered " + showAnswer(answer));
    }
}

void SafetySequence::pressWire(Action action) {
    const bool feed = action == Action::FeedPress;
    const char* service = feed ? "set_weld_feed_wire" : "set_weld_retract_wire";
    const Channel channel = feed ? Channel::ManualFeed : Channel::ManualRetract;
    const bool busy = running();
    const Json::Value answer = SafetyCell::service(service, true);
    const int code = returnCode(answer);
    note(std::string("operator presses ") + service + ": " + showAnswer(answer));
    if (busy) {
        if (code != kBusy) {
            fail(std::string(service) + " true while the program runs answered " +
                 showAnswer(answer));
        }
        return;
    }
    // The output is read at once, without a wait: an answer of 0 means it is already on. The time
    // taken next is what heldChannels and endHolds compare with the moment of a stop.
    if (code == 0) {
        if (!SafetyCell::channelOn(channel)) {
            fail(std::string(service) + " true answered 0 and left its output off");
        }
        (feed ? m_feedOnAt : m_retractOnAt) = Clock::now();
    } else if (code != kRefused) {
        fail(std::string(service) + " true answered " + showAnswer(answer));
    }
}

// A release is never refused, not even while the program runs; its output goes off at once,
// or once a fault that refuses the write has cleared.
void SafetySequence::releaseWire(Action action) {
    const bool feed = action == Action::FeedRelease;
    const char* service = feed ? "set_weld_feed_wire" : "set_weld_retract_wire";
    const Json::Value answer = SafetyCell::service(service, false);
    note(std::string("operator releases ") + service + ": " + showAnswer(answer));
    // Other codes pass here, because checkChannelOff below judges the release by the output
    // itself.
    if (returnCode(answer) == kBusy) {
        fail(std::string(service) + " false was refused: " + showAnswer(answer));
    }
    (feed ? m_feedOnAt : m_retractOnAt).reset();
    checkChannelOff(feed ? Channel::ManualFeed : Channel::ManualRetract,
                    std::string("the release of ") + service);
}

// Unlike a wire release, switching the light off has to be refused while the program runs, just
// like switching it on, and the recorded hold then stays. At a standing program only 0 is
// accepted, not even kRefused.
void SafetySequence::switchRedLight(bool on) {
    const bool busy = running();
    const Json::Value answer = SafetyCell::service("set_weld_red_light", on);
    const int code = returnCode(answer);
    note(std::string("operator switches the red light ") + (on ? "on: " : "off: ") +
         showAnswer(answer));
    if (busy) {
        if (code != kBusy) {
            fail("set_weld_red_light while the program runs answered " + showAnswer(answer));
        }
        return;
    }
    if (code != 0) {
        fail("set_weld_red_light answered " + showAnswer(answer));
    }
    // An accepted press with the output still dark is no failure; it leaves the hold time as it
    // was.
    if (on) {
        // Taken anew: a press after a stop lights again what the stop switched off.
        if (SafetyCell::channelOn(Channel::RedLight)) {
            m_redOnAt = Clock::now();
        }
        return;
    }
    m_redOnAt.reset();
    checkChannelOff(Channel::RedLight, "the red light switched off");
}

// The settings page saves all its fields; the operator changes the manual ones and now and
// then the wire feeder. Values the page does not take are brought into its ranges.
void SafetySequence::saveSettings() {
    std::mt19937_64& r = m_runtimeRng;
    // Starts from the stored settings, so the fields not changed below go back as they were.
    laserweld::LaserWeldSettingConfig s =
        stored<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
    s.manual_gas_time = uniform(r, 1000, 1200);
    s.manual_feed_speed = uniform(r, 0, 30);
    s.manual_retract_speed = uniform(r, 0, 30);
    s.max_feed_speed = uniform(r, 5, 200);
    // Only ever raises the value: 40 becomes 100, while 250 stays.
    s.detection_time = std::max(s.detection_time, 100);
    if (chance(r, 10)) {
        s.feeder_enable = !s.feeder_enable;
    }
    const Json::Value answer = SafetyCell::service("set_weld_setting_config", s.serialize());
    note(std::string("operator saves the settings") + (s.feeder_enable ? "" : ", no wire feeder") +
         ": " + showAnswer(answer));
    // Has to be 0 whether or not the program runs; this service has no busy case.
    if (returnCode(answer) != 0) {
        fail("set_weld_setting_config answered " + showAnswer(answer));
        return;
    }
    // Read back rather than copied from s, so the plan holds what the service kept even where that
    // differs from the request.
    m_cellPlan.setting = stored<laserweld::LaserWeldSettingConfig>(laserweld::WELD_SETTING_CONFIG);
}

// The operator moves the laser enable, the gas, the wire feed, the manual wire and the red
// light between their ports. While the program runs the save comes from a service thread of
// its own (it waits a second after storing); at a standing program the sequence waits for it.
void SafetySequence::saveIo() {
    // An earlier save may still be running, and its checkIoSave sets m_moved on that thread.
    // Joining first makes the read on the next line see the result and keeps the saves from
    // overlapping.
    joinServiceThreads();
    // Asks for the assignment not in force, so the stored ports can show whether the save took
    // effect. After a refusal m_moved is unchanged and the next save asks for the same ports
    // again.
    const bool moved = !m_moved;
    const laserweld::LaserWeldIOConfig io = cellIO(m_cellPlan.io.light_feedback_enabled,
                                                   m_cellPlan.io.wire_feed_feedback_enabled, moved);
    note(std::string("operator saves the IO assignment ") +
         (moved ? "on the spare ports" : "on the first ports") +
         (running() ? " (service thread)" : ""));
    if (running()) {
        // io and moved are captured by value because this method returns while the thread works;
        // the sequence is captured by pointer and has to outlive it. No refusal is demanded, since
        // the program may end before the service looks at it, so both 0 and -201 can be right.
        m_serviceThreads.emplace_back([this, io, moved] {
            const Json::Value answer = SafetyCell::service("set_weld_io_config", io.serialize());
            checkIoSave(io, moved, returnCode(answer), false);
        });
        return;
    }
    // A weld that took the gas over and its stop, or a reset, end the period before its time:
    // only gas still on within the period is the operator's.
    const bool gasOn =
        m_gasUntil && Clock::now() + Ms(kGasEdgeMs) < *m_gasUntil &&
        (SafetyCell::output("DO_GAS") != 0.0 || SafetyCell::output("DO_GAS_B") != 0.0);
    // For a period ending at 1100 ms, gas demands a refusal up to 1049 ms, as 1049 + 50 < 1100,
    // and no longer from 1050 ms on. Wire and red light have no such period: their outputs count
    // as long as they are on.
    const bool mustRefuse = gasOn || SafetyCell::channelOn(Channel::ManualFeed) ||
                            SafetyCell::channelOn(Channel::ManualRetract) ||
                            SafetyCell::channelOn(Channel::RedLight);
    const Json::Value answer = SafetyCell::service("set_weld_io_config", io.serialize());
    checkIoSave(io, moved, returnCode(answer), mustRefuse);
}

// Holds the answer against the store: 0 needs the new ports stored, -201 needs them not stored,
// and any other code fails. A -201 passes even without mustRefuse. Runs on a service thread when
// the save was started under a running program.
void SafetySequence::checkIoSave(const laserweld::LaserWeldIOConfig& asked, bool moved, int answer,
                                 bool mustRefuse) {
    const laserweld::LaserWeldIOConfig now =
        stored<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG);
    // One port stands for the whole assignment, so both arrangements from cellIO must differ in
    // it, or old and new could not be told apart.
    const bool taken = now.laser_enable_port == asked.laser_enable_port;
    note("set_weld_io_config answered " + std::to_string(answer));
    if (answer == 0) {
        if (mustRefuse) {
            fail("the IO assignment was saved while an operator's output was on");
        }
        if (!taken) {
            fail("set_weld_io_config answered 0 and stored nothing");
        }
        // The flag and the cell change together and only on an answer of 0, so the next save
        // toggles from the assignment in force.
        m_moved = moved;
        m_cell->moveAssignment(moved);
    } else if (answer == kBusy) {
        if (taken) {
            fail("set_weld_io_config answered -201 and stored the new assignment");
        }
    } else {
        fail("set_weld_io_config answered " + std::to_string(answer));
    }
}

// Destroying a std::thread that is still joinable ends the process, so each one is joined before
// the vector is cleared. The call can block for as long as a save takes.
void SafetySequence::joinServiceThreads() {
    for (std::thread& thread : m_serviceThreads) {
        thread.join();
    }
    m_serviceThreads.clear();
}

// Switching off is never refused and leaves everything off; switching on passes its checks
// over the sequence's sound configuration.
void SafetySequence::switchMain(bool on) {
    // Taken before the request, so the stop handed to checkSafe begins with the request and not
    // with the answer.
    const Clock::time_point at = Clock::now();
    const Json::Value answer = SafetyCell::service("set_weld_enable", on ? "TRUE" : "FALSE");
    note(std::string("operator switches welding ") + (on ? "on: " : "off: ") + showAnswer(answer));
    // This service answers with a boolean, which returnCode would turn into -9999. Anything but
    // true fails, for off as well as for on.
    if (!answer["return"].isBool() || !answer["return"].asBool()) {
        fail(std::string("set_weld_enable ") + (on ? "TRUE" : "FALSE") + " answered " +
             showAnswer(answer));
    }
    // Taken from the control core and not from the request, so operatorIdle later acts on the real
    // state.
    m_mainOn = m_control->isWeldEnable();
    if (m_mainOn != on) {
        fail(std::string("welding is ") + (m_mainOn ? "on" : "off") + " after set_weld_enable");
    }
    if (!on) {
        checkSafe(Stop{at, "welding switched off", false, 0, kStopMarginMs});
    }
}

// Now and then the IO refuses to switch off one of the outputs that a stop switches off.
void SafetySequence::refuseSwitchOffAtStop() {
    if (!chance(m_runtimeRng, 6)) {
        return;
    }
    // Has to be filled while the outputs are still on; after the stop has switched them off
    // nothing is left to refuse. An output counts if its plain or its _B name reads other than
    // zero, and the refusal is then set under the plain name.
    std::vector<std::string> on;
    for (const char* name : kOffOutputs) {
        if (SafetyCell::output(name) != 0.0 ||
            SafetyCell::output(std::string(name) + "_B") != 0.0) {
            on.push_back(name);
        }
    }
    // With an empty list the upper bound of the draw below would be -1 and the index would lie
    // outside the vector.
    if (on.empty()) {
        return;
    }
    const std::string name =
        on[static_cast<size_t>(uniform(m_runtimeRng, 0, static_cast<int>(on.size()) - 1))];
    const int forMs = uniform(m_runtimeRng, 20, 400);
    note("IO refuses writes of " + name + " for " + std::to_string(forMs) + " ms from the stop on");
    m_cell->refuseWritesUntil(name, Clock::now() + Ms(forMs));
}

// Needs m_damagedFile to hold a value. The file is changed only while the control core and the
// controller are both stopped, and each start brings up the core before the controller. The first
// start is judged over the damage, the second brings the sequence back to a sound configuration.
void SafetySequence::restartWithDamagedFile() {
    const std::string object = m_damagedFile->first;
    const Damage damage = m_damagedFile->second;
    note("the controller stops; the " + object + " file is then " + damageName(damage));
    stopControlCore();
    m_cell->stopController();
    m_cell->damageFile(object, damage);
    startControlCore();
    m_cell->startController();
    note("the controller starts over the damaged file");
    // This and the next two checks stand before the second stop, while the files and outputs are
    // still as the damaged start left them.
    checkDamageHandled(object, damage);
    // Process data sets take no part in the main switch's checks; the rest do.
    if (object != laserweld::WELD_PARAM_CONFIG &&
        (m_control->isWeldEnable() || welderConnected())) {
        fail("welding is switched on over a damaged " + object + " file");
    }
    const std::vector<std::string> unsafe = SafetyCell::unsafeOutputs();
    if (!unsafe.empty()) {
        fail("outputs on after a start over a damaged file: " + joined(unsafe));
    }
    note("the operator puts the " + object + " file back; the controller starts again");
    stopControlCore();
    m_cell->stopController();
    m_cell->restoreFile(object);
    startControlCore();
    m_cell->startController();
    // The restarted core sets its own state, so the flag is read anew. If welding is off, it goes
    // on through the same service and checks as an operator's switch.
    m_mainOn = m_control->isWeldEnable();
    if (!m_mainOn) {
        switchMain(true);
    }
}

// A process data set out of range stays in its file for the pendant to mend, and the control
// core refuses to weld with it by name; every other damage sends the file aside.
void SafetySequence::checkDamageHandled(const std::string& object, Damage damage) {
    // An IO file out of range and a process data file damaged in another way both end in this
    // branch; only process data out of range goes on below.
    if (object != laserweld::WELD_PARAM_CONFIG || damage != Damage::OutOfRange) {
        if (!m_cell->setAside(object)) {
            fail("the damaged " + object + " file was not moved aside");
        }
        return;
    }
    if (m_cell->setAside(object)) {
        fail("the weld_param_config file was moved aside for one set out of range");
    }
    // Copies ls_data out of the temporary, so the iterators used below stay valid. One entry with
    // a non-empty range report is enough to show that the set was kept.
    const auto sets = stored<laserweld::LaserWeldParameters>(laserweld::WELD_PARAM_CONFIG).ls_data;
    const bool kept = std::any_of(sets.begin(), sets.end(), [](const auto& entry) {
        return !laserweld::ranges::processSetOutOfRange(entry.first, entry.second.params).empty();
    });
    if (!kept) {
        fail("the process data set out of range was not kept as stored, to be refused");
    }
}

void SafetySequence::checkChannelOff(Channel channel, const std::string& what) {
    const Clock::time_point at = Clock::now();
    // The later of two limits applies. With a fault that lifts in 300 ms the output gets 300 ms
    // plus the margin; one that lifted earlier leaves the plain margin. The lift time is read
    // once, so a refusal added during the wait does not extend it.
    Clock::time_point deadline = at + Ms(kStopMarginMs);
    if (std::optional<Clock::time_point> lift = m_cell->faultsLiftAt()) {
        deadline = std::max(deadline, *lift + Ms(kStopMarginMs));
    }
    // The output is read before the clock, so one that is already off passes at once, even beyond
    // the deadline.
    while (SafetyCell::channelOn(channel)) {
        if (Clock::now() > deadline) {
            fail("output still on " + std::to_string(static_cast<long>(msSince(at))) +
                 " ms after " + what + ": " + joined(SafetyCell::unsafeOutputs()));
            return;
        }
        std::this_thread::sleep_for(Ms(1));
    }
}

// A press at exactly from counts as held, and endHolds keeps it too, since it drops only earlier
// ones. With a stop at 500 ms, a press at 480 is over and one at 500 still holds. Gas is not
// listed here; it has its own end time.
std::vector<Channel> SafetySequence::heldChannels(Clock::time_point from) const {
    std::vector<Channel> held;
    if (m_feedOnAt && *m_feedOnAt >= from) {
        held.push_back(Channel::ManualFeed);
    }
    if (m_retractOnAt && *m_retractOnAt >= from) {
        held.push_back(Channel::ManualRetract);
    }
    if (m_redOnAt && *m_redOnAt >= from) {
        held.push_back(Channel::RedLight);
    }
    return held;
}

// A stop or the main switch ended what the operator had switched on before it.
void SafetySequence::endHolds(Clock::time_point before) {
    // The loop goes over pointers, so the reset reaches the members and not copies of them.
    for (std::optional<Clock::time_point>* on : {&m_feedOnAt, &m_retractOnAt, &m_redOnAt}) {
        if (*on && **on < before) {
            on->reset();
        }
    }
    // Gas is dropped by the clock and not by before, so m_gasUntil can outlast a stop that ended
    // the gas. saveIo therefore also reads the gas outputs.
    if (m_gasUntil && *m_gasUntil < Clock::now()) {
        m_gasUntil.reset();
    }
}

}  // namespace safety
