/*
 * Turns the text of one instruction into a callable body, and optionally runs it. The text is
 * wrapped in a small routine, parsed, looked up by name among the registered instructions and
 * bound against built-in data plus three points; the executor then gets the call frame and the
 * bound values. A failing step stops the chain with an empty body and a reason, which one entry
 * point returns and the others turn into a test failure.
 */
#include "program_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "cmd/laser_weld_cmd.h"
#include "runner/binder.h"
#include "runner/program.h"
#include "runner/program_data.h"

namespace program_line {
namespace {

// Lines are prepared many times per process, and call_once keeps the registration from being
// repeated, even with several threads.
void registerOnce() {
    static std::once_flag once;
    std::call_once(once, laserweld::registerInstructions);
}

// Built-in values and the points p1 to p3.
runner::ProgramData programData() {
    runner::ProgramData data = runner::ProgramData::builtIn();
    Json::Value points;
    // The coordinates differ by point and axis, so a mix-up shows: p2 is at 200, 20, 2.
    for (int i = 1; i <= 3; ++i) {
        Json::Value point;
        Json::Value trans(Json::arrayValue);
        trans.append(100.0 * i);
        trans.append(10.0 * i);
        trans.append(1.0 * i);
        point["trans"] = trans;
        points["p" + std::to_string(i)] = point;
    }
    Json::Value document;
    document["points"] = points;
    std::string error;
    EXPECT_TRUE(runner::readProgramData(document, data, error)) << error;
    return data;
}

}  // namespace

tarnel_api::tl_cmd::CommandBody tryPrepare(const std::string& source, std::string& error,
                                           bool stepBack) {
    registerOnce();
    runner::Program program;
    std::vector<runner::Diagnostic> diagnostics;
    const std::string text = "PROC main()\n" + source + "\nENDPROC\n";
    if (!runner::parseProgramText("main.mod", text, program, diagnostics)) {
        error = "cannot read " + source + ": " + diagnostics.front().text();
        return {};
    }
    const runner::Statement& statement = program.routines.at(0).statements.at(0);
    auto command = tarnel_api::tl_cmd::sim::find(statement.name);
    if (!command) {
        error = "no instruction " + statement.name;
        return {};
    }
    const runner::ProgramData data = programData();
    tarnel_api::tl_cmd::SymbolVarList values;
    if (!runner::Binder(data, {}).bind(statement, *command, values, error)) {
        error = "cannot bind " + source + ": " + error;
        return {};
    }
    auto frame = std::make_shared<tarnel_api::tl_cmd::TLCallFrameAPI>("task1", "main.mod", LINE);
    const auto& executor = stepBack ? command->stepBackExecutor() : command->executor();
    return executor(frame, values);
}

tarnel_api::tl_cmd::CommandBody prepare(const std::string& source, bool stepBack) {
    std::string error;
    tarnel_api::tl_cmd::CommandBody body = tryPrepare(source, error, stepBack);
    // Failure is recognised by the error text, not by the empty body.
    if (!error.empty()) {
        ADD_FAILURE() << error;
    }
    return body;
}

int run(const std::string& source) {
    const tarnel_api::tl_cmd::CommandBody body = prepare(source);
    return body ? static_cast<int>(body()) : -1;
}

}  // namespace program_line
