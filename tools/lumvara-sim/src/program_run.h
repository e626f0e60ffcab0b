#pragma once
// One program run on the simulated controller, printed as it happens.

#include "controller.h"
#include "options.h"
#include "printer.h"
#include "timeline.h"

namespace lumvara_sim {

// Exit statuses.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_RUN_ERROR = 1;
inline constexpr int EXIT_BAD_INPUT = 2;
inline constexpr int EXIT_INTERRUPTED = 130;

// Asks a run in progress to stop (from a signal handler).
void interruptRun();

// Loads, checks and runs the program, acting at the times of `options.actions`; the exit
// status.
int runProgram(const Options& options, Controller& controller, Timeline& timeline,
               Printer& printer);

}  // namespace lumvara_sim
