#pragma once
// The command line of lumvara-sim.

#include <string>
#include <vector>

namespace lumvara_sim {

// Something lumvara-sim does to the running program: `ms` after the start of the run, or,
// with a step, `ms` after the control core first enters that step once the actions before
// this one have been taken.
struct TimedAction {
    enum class Kind { Pause, Restart, Stop };

    Kind kind = Kind::Pause;
    long ms = 0;
    std::string step;  // empty: from the start
};

const char* actionName(TimedAction::Kind kind);

struct Options {
    enum class Mode { Run, Call, Setup, Serve, Help };

    Mode mode = Mode::Run;
    std::string dataDir = "./lumvara-data";
    std::string board;   // empty: the shipped board
    std::string plugin;  // empty: the plugin built with lumvara-sim
    std::string setup;   // calls applied before anything else
    bool json = false;

    // Run
    std::string program;
    std::string points;  // empty: beside the program, when there is one
    bool virtualWelding = false;
    std::vector<TimedAction> actions;  // in time order; as given when one has a step

    // Call
    std::string callName;
    std::string callPayload;  // JSON text; empty: no payload

    // Serve
    std::string endpoint;
};

// False with the reason in `error`.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

std::string usage();

}  // namespace lumvara_sim
