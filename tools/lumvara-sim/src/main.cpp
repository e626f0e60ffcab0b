// lumvara-sim: runs weld programs on the simulated controller with the plugin loaded, and
// calls the plugin's services and SDK commands.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "calls.h"
#include "controller.h"
#include "options.h"
#include "printer.h"
#include "program_run.h"
#include "serve.h"
#include "timeline.h"

namespace {

using namespace lumvara_sim;

int badInput(const std::string& message) {
    std::cerr << "lumvara-sim: " << message << "\n(lumvara-sim --help shows the usage)\n";
    return EXIT_BAD_INPUT;
}

// Why path cannot be read as a file; empty when it can. A FIFO or a device would block the
// start or never end.
std::string unreadable(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        return "no such file";
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "not a regular file";
    }
    return std::ifstream(path).good() ? "" : "not readable";
}

// Every file named on the command line, before anything starts.
bool checkFiles(const Options& options, std::string& error) {
    const std::pair<const std::string*, const char*> files[] = {
        {&options.program, "program"},  {&options.points, "points file"},
        {&options.setup, "setup file"}, {&options.board, "board file"},
        {&options.plugin, "plugin"},
    };
    for (const auto& [path, what] : files) {
        const std::string why = path->empty() ? "" : unreadable(*path);
        if (!why.empty()) {
            error = std::string("cannot read the ") + what + " " + *path + ": " + why;
            return false;
        }
    }
    return true;
}

// The calls of a setup file or of the command line, with their replies and the user-log
// entries they raised. EXIT_RUN_ERROR when one is refused (the later ones are not made).
int makeCalls(const std::vector<CallStep>& steps, Controller& controller, Timeline& timeline,
              Printer& printer) {
    runner::MotionSimulator& motion = controller.runtime().motion();
    const MotionIdle idle = [&motion] { return motion.idle(); };
    for (const CallStep& step : steps) {
        timeline.take();
        printer.setOrigin(Clock::now());
        Json::Value reply;
        std::string error;
        if (!callByName(step.name, step.payload, idle, reply, error)) {
            return badInput(error);
        }
        printer.reply(step.name, reply);
        for (const Event& event : timeline.take()) {
            if (event.kind == Event::Kind::UserLog) {
                printer.event(event);
            }
        }
        if (replyRefused(step.name, reply)) {
            std::cerr << "lumvara-sim: " << step.name << " was refused\n";
            return EXIT_RUN_ERROR;
        }
    }
    return EXIT_DONE;
}

int execute(const Options& options) {
    std::vector<CallStep> steps;
    std::string error;
    if (!options.setup.empty() && !readSetupFile(options.setup, steps, error)) {
        return badInput(error);
    }
    if (options.mode == Options::Mode::Call) {
        Json::Value payload;
        if (!options.callPayload.empty() && !parseJson(options.callPayload, payload, error)) {
            return badInput("the payload of " + options.callName + " is " + error);
        }
        steps.push_back({options.callName, payload});
    }

    Printer printer(std::cout, options.json);
    Timeline timeline;
    Controller controller;
    if (!controller.boot({options.dataDir, options.board, options.plugin}, error)) {
        return badInput(error);
    }
    const int called = makeCalls(steps, controller, timeline, printer);
    if (called == EXIT_DONE && options.mode == Options::Mode::Serve) {
        return serve(options, controller, timeline);
    }
    if (called != EXIT_DONE || options.mode != Options::Mode::Run) {
        return called;
    }
    printer.header(options.program, options.dataDir, options.board);
    std::signal(SIGINT, [](int) { interruptRun(); });
    std::signal(SIGTERM, [](int) { interruptRun(); });
    return runProgram(options, controller, timeline, printer);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        return badInput(error);
    }
    if (options.mode == Options::Mode::Help) {
        std::cout << usage();
        return EXIT_DONE;
    }
    if (options.board.empty()) {
        options.board = LUMVARA_BOARD_FILE;
    }
    if (options.plugin.empty()) {
        options.plugin = LUMVARA_PLUGIN_FILE;
    }
    if (!checkFiles(options, error)) {
        return badInput(error);
    }
    return execute(options);
}
