#pragma once
// The motion module "laser_weld_move" created and initialised as the runtime does, and robot
// programs written as lists of commands that go through its "command_check" one by one.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "g3log/capture.h"
#include "kemra/fobj.h"
#include "kemra/module.h"
#include "module/laser_weld_interface.h"
#include "module/laser_weld_motion_records.h"
#include "module/laserweld_motion_module.h"
#include "tarnel_api/user_log.h"

namespace checker_test {

// One command as the runtime hands it over: its name and its argument texts.
struct Cmd {
    std::string command;
    std::vector<std::string> args;
};

// The runtime's hash of a command: FILE.MOD_line_command.
inline std::string hashOf(const std::string& program, int line, const std::string& command) {
    std::string upper = program;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper + ".MOD_" + std::to_string(line) + "_" + command;
}

// The module, created and initialised once in the process (again after a test destroyed it).
inline LaserWeldMotionModule& motionModule() {
    auto* module =
        dynamic_cast<LaserWeldMotionModule*>(kemra::entry::createModule("laser_weld_move"));
    if (!kemra::findFobj("laser_weld_move.command_check")) {
        module->init();
        module->idle();
    }
    return *module;
}

// Checks one command at `line` of `program` through the entry the runtime calls.
inline bool check(const std::string& program, int line, const Cmd& cmd,
                  std::string* err_out = nullptr) {
    std::string out;
    const bool accepted = CommandCheck_Entry(hashOf(program, line, cmd.command), cmd.command,
                                             cmd.args, "T_ROB1", 0, out);
    if (err_out) {
        *err_out = out;
    }
    return accepted;
}

// Checks the commands on lines 1, 2, ...; the line of the first refusal, or 0.
inline int checkProgram(const std::string& program, const std::vector<Cmd>& commands) {
    for (size_t i = 0; i < commands.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        if (!check(program, line, commands[i])) {
            return line;
        }
    }
    return 0;
}

// Every cached record, program after program.
inline std::vector<laserweld::LASER_CMD_DATA> cachedRecords() {
    std::vector<laserweld::LASER_CMD_DATA> records;
    GetLaserWeldMotionModule(
        [&](const laserweld::LASER_CMD_DATA& record) { records.push_back(record); });
    return records;
}

class MotionModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        motionModule();
        ClearCommandCheckCache_Entry();
        tarnel_api::user_log::sim::clear();
    }
    void TearDown() override { ClearCommandCheckCache_Entry(); }

    static std::vector<tarnel_api::user_log::sim::Entry> reports() {
        return tarnel_api::user_log::sim::reports();
    }

    g3::CapturedLog log;
};

}  // namespace checker_test
