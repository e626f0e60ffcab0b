/*
 * Turns the argument list into an Options value and refuses combinations that make no sense.
 * parseOptions walks the arguments once: options go through parseOption, which looks their names
 * up in two tables, and the rest is collected as positionals. Only after the walk does
 * assignPositionals choose the mode, because it must know whether --setup was given, and
 * checkRunOnly then needs that mode. A refusal puts its reason in error and returns false, and
 * options may be partly filled by then.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

namespace lumvara_sim {
namespace {

// Accepts decimal digits only, so signs, spaces and the empty string are refused before strtol
// could skip or accept them. Leading zeros do not mean octal: "010" is 10. On failure ms keeps its
// value.
bool parseMs(const std::string& text, long& ms) {
    if (text.empty() || !std::all_of(text.begin(), text.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX) {
        return false;
    }
    ms = value;
    return true;
}

// MS, or STEP+MS: a step name of capitals, digits and underscores, then the time after it.
bool parseActionTime(const std::string& text, TimedAction& action) {
    // The first plus splits the text: LASER_WELDING+400 gives the step LASER_WELDING and 400 ms. A
    // second plus lands in the number part and fails there as a non-digit.
    const size_t plus = text.find('+');
    if (plus == std::string::npos) {
        return parseMs(text, action.ms);
    }
    const std::string step = text.substr(0, plus);
    // all_of is true for an empty range, so "+400" needs the separate test for an empty step.
    const bool named = !step.empty() && std::all_of(step.begin(), step.end(), [](unsigned char c) {
        return std::isupper(c) != 0 || std::isdigit(c) != 0 || c == '_';
    });
    if (!named || !parseMs(text.substr(plus + 1), action.ms)) {
        return false;
    }
    action.step = step;
    return true;
}

// A negative number ("-1", "-.5") is a value, such as a call's payload, not an option.
bool isOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' &&
           !(std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

// Pointers to members let one branch of parseOption store the value of whichever option was found;
// a new text option needs a field, a row here and its usage text.
const std::map<std::string, std::string Options::*>& valueOptions() {
    static const std::map<std::string, std::string Options::*> options = {
        {"--data", &Options::dataDir},  {"--board", &Options::board},
        {"--plugin", &Options::plugin}, {"--setup", &Options::setup},
        {"--points", &Options::points},
    };
    return options;
}

const std::map<std::string, TimedAction::Kind>& actionOptions() {
    static const std::map<std::string, TimedAction::Kind> options = {
        {"--pause-at", TimedAction::Kind::Pause},
        {"--restart-at", TimedAction::Kind::Restart},
        {"--stop-at", TimedAction::Kind::Stop},
    };
    return options;
}

// One option at args[i]; advances i past its value.
bool parseOption(const std::vector<std::string>& args, size_t& i, Options& options,
                 std::string& error) {
    const std::string& name = args[i];
    if (name == "-h" || name == "--help") {
        options.mode = Options::Mode::Help;
        return true;
    }
    if (name == "--json") {
        options.json = true;
        return true;
    }
    if (name == "--virtual") {
        options.virtualWelding = true;
        return true;
    }
    const auto value = valueOptions().find(name);
    const auto action = actionOptions().find(name);
    // Tested before the value is looked for, so a mistyped name at the end of the line is reported
    // as unknown and not as lacking a value.
    if (value == valueOptions().end() && action == actionOptions().end()) {
        error = "unknown option " + name;
        return false;
    }
    // An empty value is refused because empty fields stand for defaults later on. A value that
    // looks like an option is taken as it is: "--data --json" names a folder "--json".
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = name + " needs a value";
        return false;
    }
    const std::string& text = args[++i];
    if (value != valueOptions().end()) {
        options.*(value->second) = text;
        return true;
    }
    TimedAction timed{action->second, 0, {}};
    if (!parseActionTime(text, timed)) {
        error =
            name + " needs a time in ms (a whole number from 0, or STEP+MS), not \"" + text + "\"";
        return false;
    }
    options.actions.push_back(timed);
    return true;
}

// The first positional decides the mode. The words call and serve are taken even after "--", so a
// program file of that name has to be given as a path such as ./call.
bool assignPositionals(const std::vector<std::string>& positionals, Options& options,
                       std::string& error) {
    if (!positionals.empty() && positionals[0] == "call") {
        if (positionals.size() < 2 || positionals.size() > 3) {
            error = "call needs a name and at most one JSON payload";
            return false;
        }
        options.mode = Options::Mode::Call;
        options.callName = positionals[1];
        options.callPayload = positionals.size() == 3 ? positionals[2] : std::string();
        return true;
    }
    if (!positionals.empty() && positionals[0] == "serve") {
        if (positionals.size() != 2) {
            error = "serve needs one endpoint: a socket path or 127.0.0.1:PORT";
            return false;
        }
        options.mode = Options::Mode::Serve;
        options.endpoint = positionals[1];
        return true;
    }
    if (positionals.size() > 1) {
        error =
            "one program at a time (got \"" + positionals[0] + "\" and \"" + positionals[1] + "\")";
        return false;
    }
    if (positionals.empty()) {
        if (options.setup.empty()) {
            error = "no program given";
            return false;
        }
        options.mode = Options::Mode::Setup;
        return true;
    }
    options.mode = Options::Mode::Run;
    options.program = positionals[0];
    return true;
}

// Options that only a program run uses make no sense elsewhere.
bool checkRunOnly(const Options& options, std::string& error) {
    if (options.mode == Options::Mode::Run) {
        return true;
    }
    // A served controller shows the project of a points file.
    if (options.mode == Options::Mode::Serve && options.actions.empty() &&
        !options.virtualWelding) {
        return true;
    }
    // Reached in Call and Setup mode, and in Serve mode when an action or --virtual was given;
    // --points alone does not fail a serve.
    if (!options.actions.empty() || options.virtualWelding || !options.points.empty()) {
        error = "--pause-at, --restart-at, --stop-at, --virtual and --points need a program";
        return false;
    }
    return true;
}

}  // namespace

const char* actionName(TimedAction::Kind kind) {
    switch (kind) {
        case TimedAction::Kind::Pause:
            return "pause";
        case TimedAction::Kind::Restart:
            return "restart";
        case TimedAction::Kind::Stop:
            return "stop";
    }
    return "";
}

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && isOption(arg)) {
            // i goes in by reference and comes back on the last argument the option used, so the
            // loop's increment lands on the next one.
            if (!parseOption(args, i, options, error)) {
                return false;
            }
            // Help ends parsing at once, so neither later arguments nor missing positionals are
            // checked; a bad option before it still fails.
            if (options.mode == Options::Mode::Help) {
                return true;
            }
        } else {
            positionals.push_back(arg);
        }
    }
    if (!assignPositionals(positionals, options, error) || !checkRunOnly(options, error)) {
        return false;
    }
    // A time after a step is not known in advance: such actions keep the order given.
    const bool anchored = std::any_of(options.actions.begin(), options.actions.end(),
                                      [](const TimedAction& a) { return !a.step.empty(); });
    if (!anchored) {
        // The run loop walks the list with one index and waits for the first action not yet due,
        // so a late one in front would hold back earlier ones. Pause at 900 and restart at 400
        // become 400, 900; equal times keep the order given.
        std::stable_sort(options.actions.begin(), options.actions.end(),
                         [](const TimedAction& a, const TimedAction& b) { return a.ms < b.ms; });
    }
    return true;
}

// Kept by hand apart from the option tables and the defaults in Options, so a change to either has
// to be repeated here.
std::string usage() {
    return R"(usage: lumvara-sim [options] PROGRAM           run a weld program and print its timeline
       lumvara-sim [options] call NAME [JSON]  call a service (Lumvara.<service>) or an SDK
                                               command (laser_weld_sdk.<command>), print the reply
       lumvara-sim [options] --setup FILE      apply a setup file and exit
       lumvara-sim [options] serve ENDPOINT    serve the pendant on a socket path (mode 0600)
                                               or 127.0.0.1:PORT (0: any free port)

options:
  --data DIR         the persisted weld configuration (default ./lumvara-data; a new folder
                     starts with the defaults)
  --board FILE       the simulated IO board (default: the shipped laser cell board)
  --setup FILE       calls made before anything else: a JSON array of
                     {"call": NAME, "payload": JSON}
  --points FILE      the program's points and data (default: PROGRAM with the extension .json;
                     with serve: the project the pendant is shown)
  --virtual          run with virtual welding (not saved)
  --pause-at MS      pause the program MS after the start (may be repeated, as the two below);
                     STEP+MS: MS after the control core enters STEP (e.g. LASER_WELDING+400),
                     counted from the action before; actions with a step keep the order given
  --restart-at MS    restart a paused program
  --stop-at MS       stop the program
  --json             JSON lines instead of text
  --plugin FILE      the plugin library (default: the one built with lumvara-sim)
  -h, --help         this text

Exit status: 0 done, 1 the program was refused or ended with an error (or a call or setup step
was refused), 2 bad input.
)";
}

}  // namespace lumvara_sim
