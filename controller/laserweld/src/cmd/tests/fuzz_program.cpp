// Program text through the runtime's reader and binder, the program checker's rules over each
// routine, and the welding instructions' executors and bodies (forward and step back) against
// a scripted facade of a configured cell: main switch on, every data set and table known.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cmd/laser_weld_cmd.h"
#include "cmd/motion_cmd.h"
#include "fake_facade.h"
#include "g3log/g3log.h"
#include "module/laser_weld_checker.h"
#include "runner/binder.h"
#include "runner/program.h"
#include "runner/program_data.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/tl_cmd.h"
#include "tarnel_api/tl_task.h"
#include "tarnel_api/user_log.h"

namespace {

// Built-in values and the points p1 to p4 on a circle.
runner::ProgramData programData() {
    // Starts from the built-in values, then adds the points through the same JSON reader that a
    // data file goes through.
    runner::ProgramData data = runner::ProgramData::builtIn();
    Json::Value document;
    // All four points lie on the circle around (10, 0, 0) with radius 10, so three different ones
    // define an arc: p1 is 10 to the left of the centre, p2 10 above it.
    const double at[4][3] = {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {10, -10, 0}};
    for (int i = 0; i < 4; ++i) {
        Json::Value trans(Json::arrayValue);
        for (double value : at[i]) {
            trans.append(value);
        }
        document["points"]["p" + std::to_string(i + 1)]["trans"] = trans;
    }
    std::string error;
    runner::readProgramData(document, data, error);
    return data;
}

// The checker keeps its state in globals that outlive a routine. A flag left set would make
// check() skip the whole next routine.
void resetChecker() {
    CheckerRecords.clear();
    CheckerOpenWeldCount = 0;
    CheckerParaMatchCount = 0;
    g_curFuncErrorFlag = false;
}

// One command through the rules, as the motion module checks it.
void check(const std::string& command, const std::vector<std::string>& args, int line) {
    if (g_curFuncErrorFlag) {
        return;
    }
    laserweld::LASER_CMD_DATA record;
    // Lower case lets the comparison below recognise the "ENDPROC" that the fuzz loop passes.
    record.command = ToLowerCopy(command);
    record.args = args;
    ParseModFileLine("MAIN.MOD_" + std::to_string(line) + "_" + command, record);
    // The record is added before the rules run, because they work on CheckerRecords.
    CheckerRecords.push_back(record);
    if (record.command == "endproc") {
        cmdcheck_firstFailingEndprocRule();
        return;
    }
    cmdcheck_firstFailingRule();
}

// Names that are not registered and arguments that do not bind end here quietly; for random text
// both are ordinary outcomes.
void runInstruction(const runner::Statement& statement, const runner::Binder& binder) {
    const auto command = tarnel_api::tl_cmd::sim::find(statement.name);
    if (!command) {
        return;
    }
    tarnel_api::tl_cmd::SymbolVarList values;
    std::string error;
    if (!binder.bind(statement, *command, values, error)) {
        return;
    }
    auto frame =
        std::make_shared<tarnel_api::tl_cmd::TLCallFrameAPI>("task1", "main.mod", statement.line);
    // Runs forward first, then step back, with the same frame and values. Instructions without a
    // step-back executor skip the second round.
    for (const auto* executor : {&command->executor(), &command->stepBackExecutor()}) {
        if (*executor) {
            if (const tarnel_api::tl_cmd::CommandBody body = (*executor)(frame, values)) {
                body();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g3::setSink([](int, const std::string&) {});
    g3::setThreshold(g3::DEBUG.value);  // the log lines are built too
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Function-local statics are set up on the first input and kept, so the instructions are
    // registered once per process. The comma expression turns the call into an initialiser.
    static const bool registered = (laserweld::registerInstructions(), true);
    static const runner::ProgramData values = programData();
    static const runner::Binder binder(values, {});
    (void)registered;

    // Clears the process-wide fakes so that an input behaves the same alone as after thousands of
    // others, which reproducing a finding depends on.
    fake_facade::reset();
    tarnel_api::motion_cmd::sim::clear();
    tarnel_api::user_log::sim::clear();
    tarnel_api::tl_task::sim::clear();

    runner::Program program;
    std::vector<runner::Diagnostic> diagnostics;
    // The length is passed explicitly because the input has no terminating zero and may contain
    // zero bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!runner::parseProgramText("main.mod", text, program, diagnostics)) {
        return 0;
    }
    for (const runner::Routine& routine : program.routines) {
        resetChecker();
        check("PROC", {routine.name}, routine.line);
        for (const runner::Statement& statement : routine.statements) {
            std::vector<std::string> args;
            for (const runner::Expression& argument : statement.args) {
                // The checker gets the argument as written in the program, while the binder in
                // runInstruction works on the parsed statement.
                args.push_back(argument.source);
            }
            check(statement.name, args, statement.line);
            runInstruction(statement, binder);
        }
        check("ENDPROC", {}, routine.endLine);
    }
    return 0;
}
