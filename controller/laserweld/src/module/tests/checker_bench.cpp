// Pushes generated weld programs of 10,000 and 100,000 lines through the program checker and
// the motion module's position queries and prints the time per line. Not a test: run by hand.

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "g3log/g3log.h"
#include "kemra/module.h"
#include "module/laser_weld_interface.h"
#include "module/laserweld_motion_module.h"

namespace {

struct Line {
    int number;
    std::string command;
    std::vector<std::string> args;
    std::string hash;
};

// One long routine: PROC, then a weld cycle of 14 lines again and again (approach, a path weld
// with speed matching and a recipe switch, a spot weld, and back), then ENDPROC.
std::vector<Line> generate(const std::string& program, int lines) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cycle = {
        {"MoveJ", {"p0", "v1000", "z50", "tool1"}},
        {"MoveL", {"p1", "v500", "fine", "tool1"}},
        {"LaserOn", {"\"LsData1\""}},
        {"LsMoveL", {"p2", "v20", "z1", "tool1"}},
        {"LsParaMatch", {"\"PowerData1\""}},
        {"LsMoveC", {"p3", "p4", "v20", "z1", "tool1"}},
        {"LsParaMatchOff", {}},
        {"LsParaSet", {"\"LsData2\"", "100"}},
        {"LsMoveL", {"p5", "v20", "fine", "tool1"}},
        {"LaserOff", {}},
        {"MoveL", {"p6", "v500", "fine", "tool1"}},
        {"LaserOn", {"\"LsData3\"", "300"}},
        {"MoveJ", {"p7", "v1000", "z50", "tool1"}},
        {"WaitTime", {"0.1"}},
    };
    std::string upper = program;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::vector<Line> out;
    out.reserve(static_cast<size_t>(lines));
    const auto add = [&](const std::string& command, const std::vector<std::string>& args) {
        const int n = static_cast<int>(out.size()) + 1;
        out.push_back({n, command, args, upper + ".MOD_" + std::to_string(n) + "_" + command});
    };
    add("PROC", {"main"});
    // Whole cycles only, so that every weld is closed at ENDPROC.
    const int cycles = (lines - 2) / static_cast<int>(cycle.size());
    for (int c = 0; c < cycles; ++c) {
        for (const auto& step : cycle) {
            add(step.first, step.second);
        }
    }
    while (static_cast<int>(out.size()) < lines - 1) {
        add("WaitTime", {"0.1"});
    }
    add("ENDPROC", {});
    return out;
}

double nsPerLine(std::chrono::steady_clock::duration elapsed, size_t lines) {
    return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(lines);
}

// False when the checker refused a line of the generated program.
bool run(int lines) {
    const std::vector<Line> program = generate("bench", lines);
    ClearCommandCheckCache_Entry();

    const auto checkStart = std::chrono::steady_clock::now();
    std::string err;
    for (const Line& line : program) {
        if (!CommandCheck_Entry(line.hash, line.command, line.args, "T_ROB1", 0, err)) {
            std::printf("refused line %d (%s)\n", line.number, line.command.c_str());
            return false;
        }
    }
    const auto checkTime = std::chrono::steady_clock::now() - checkStart;

    // The queries the executors and the control core ask at run time, once per line.
    const auto queryStart = std::chrono::steady_clock::now();
    size_t hits = 0;
    laserweld::LASER_CMD_DATA record;
    for (const Line& line : program) {
        hits += IsPrevCmd_Entry("bench.mod", line.number, "LaserOn", false) ? 1 : 0;
        hits += CheckNextCmd_Entry("BENCH", line.number, "LaserOff") ? 1 : 0;
        hits += cmdcheck_getNextCmd("bench.mod", line.number, "LsParaSet", record) ? 1 : 0;
        hits +=
            FindPrevLaserDataCmd_Entry("bench.mod", line.number, {"LaserOn", "LsParaSet"}, record)
                ? 1
                : 0;
        hits += GetLaserOnAfter_Entry(line.hash).empty() ? 0 : 1;
    }
    const auto queryTime = std::chrono::steady_clock::now() - queryStart;

    std::printf(
        "%7d lines: check %8.1f ms (%7.1f ns/line), queries %8.1f ms (%7.1f ns/line), "
        "%zu hits\n",
        lines, std::chrono::duration<double, std::milli>(checkTime).count(),
        nsPerLine(checkTime, program.size()),
        std::chrono::duration<double, std::milli>(queryTime).count(),
        nsPerLine(queryTime, program.size()), hits);
    return true;
}

}  // namespace

int main() {
    // The log lines of a real run go nowhere here; their formatting is still measured.
    g3::setSink([](int, const std::string&) {});
    kemra::Module* module = kemra::entry::createModule("laser_weld_move");
    if (!module) {
        std::printf("no motion module\n");
        return 1;
    }
    module->init();
    module->idle();
    const bool ok = run(10000) && run(100000);
    kemra::entry::destroyModules();
    return ok ? 0 : 1;
}
