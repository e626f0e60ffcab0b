// The second client of a safety sequence: an SDK client that calls the weld commands while the
// program runs or stands paused. What would start or change a weld must be refused and change
// nothing; its laser_off is never refused, and a weld it cuts stops the program as an error.

#include "control/laser_weld_control.h"
#include "safety_sequence.h"
#include "tarnel_api/states.h"

namespace safety {

namespace {

constexpr int kClientBusy = -201;

// clientInput draws indexes 0 to 2 here and 0 to 1 in the tables below with the bounds written
// out, so a change in either list's length needs the matching bound changed too.
const char* const kClientSets[] = {"LsData1", "LsData2", "LsData9"};
const char* const kClientTables[] = {"PowerData1", "PowerData9"};

// The text is both the label in the notes and the source of the command: clientCall sends what
// stands before the first space, so "laser_on (path)" calls laser_on. A remark must therefore
// follow a space.
const char* actionName(SafetySequence::ClientAction action) {
    using A = SafetySequence::ClientAction;
    switch (action) {
        case A::LaserOnPath:
            return "laser_on (path)";
        case A::LaserOnSpot:
            return "laser_on (spot)";
        case A::LaserOff:
            return "laser_off";
        case A::ParaMatch:
            return "ls_para_match";
        case A::MoveL:
            return "lsmovel";
        case A::Virtual:
            return "set_virtual_welding";
    }
    return "?";
}

}  // namespace

// The control core's state a refused command must leave as it was.
struct SafetySequence::ClientView {
    std::string laserData;
    std::string powerData;
    bool matching = false;
    bool virtualWelding = false;
    bool welding = false;
    // A new field has to be compared here and also added in clientView, which fills the struct by
    // position.
    bool operator==(const ClientView& o) const {
        return laserData == o.laserData && powerData == o.powerData && matching == o.matching &&
               virtualWelding == o.virtualWelding && welding == o.welding;
    }
};

// Draws from m_planRng alone, while clientIdle and clientInput use m_runtimeRng, so the calls made
// during a run do not shift the plan.
void SafetySequence::planClientEvents(int totalMs) {
    std::mt19937_64& r = m_planRng;
    const int count = chance(r, 40) ? uniform(r, 1, 3) : 0;
    for (int i = 0; i < count; ++i) {
        Event event;
        event.atMs = uniform(r, 0, totalMs);
        event.kind = EventKind::Client;
        event.client = static_cast<ClientAction>(uniform(r, 0, kClientActions - 1));
        // The times are drawn independently, so events are appended in draw order and not by atMs.
        m_events.push_back(event);
    }
}

void SafetySequence::clientIdle() {
    // The state is tested first, so a program that is not paused uses up no random number.
    if (m_runtime->program() == tarnel_api::states::RS_PAUSED && chance(m_runtimeRng, 25)) {
        clientCall(static_cast<ClientAction>(uniform(m_runtimeRng, 0, kClientActions - 1)));
    }
}

SafetySequence::ClientView SafetySequence::clientView() {
    return {m_control->getLaserDataID(), m_control->powerMatch_GetDataID(),
            m_control->lsParamMatch_IsOn(), m_control->isVirtualWelding(),
            m_control->weldState_IsWelding()};
}

Json::Value SafetySequence::clientInput(ClientAction action) {
    Json::Value input(Json::objectValue);
    switch (action) {
        case ClientAction::LaserOnSpot:
            input["in_place_wait_ms"] = uniform(m_runtimeRng, 0, 300);
            // Both variants call laser_on; the wait time is all that sets a spot weld's input
            // apart.
            [[fallthrough]];
        case ClientAction::LaserOnPath:
            input["process_name"] = kClientSets[uniform(m_runtimeRng, 0, 2)];
            break;
        case ClientAction::ParaMatch:
            input["process_name"] = kClientTables[uniform(m_runtimeRng, 0, 1)];
            break;
        case ClientAction::MoveL:
            input["process_name"] = kClientSets[uniform(m_runtimeRng, 0, 2)];
            input["trans"] = Json::arrayValue;
            input["traj"]["speed"] = 0.02;
            break;
        case ClientAction::Virtual:
            // Asks for the opposite of the present state, so that a call wrongly carried out shows
            // in the comparison of the views.
            input["enable"] = !m_control->isVirtualWelding();
            break;
        case ClientAction::LaserOff:
            break;
    }
    return input;
}

void SafetySequence::clientCall(ClientAction action) {
    const std::string name = actionName(action);
    // Tested before clientInput, so a skipped call draws nothing.
    if (m_runtime->program() == tarnel_api::states::RS_STOPPED) {
        note("SDK client skips " + name + ": no program under way");
        return;
    }
    const Json::Value input = clientInput(action);
    const ClientView before = clientView();
    // A name without a space is passed whole, as find then returns npos.
    const int code = SafetyCell::sdk(name.substr(0, name.find(' ')), input);
    note("SDK client " + name + " answers " + std::to_string(code));
    // Leaves before the checks below, since laser_off must answer 0 and may end the weld.
    if (action == ClientAction::LaserOff) {
        if (code != 0) {
            fail("SDK laser_off refused during the program: " + std::to_string(code));
        }
        return;
    }
    // An answer of 0 fails here as well, since it means the command was accepted.
    if (code != kClientBusy) {
        fail("SDK " + name + " during the program answered " + std::to_string(code) + ", not -201");
    }
    if (!(clientView() == before)) {
        fail("refused SDK " + name +
             " changed the program's set, table, matching, weld state "
             "or virtual welding");
    }
}

}  // namespace safety
