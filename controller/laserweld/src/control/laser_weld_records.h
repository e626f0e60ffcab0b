#pragma once
// Records that the weld-move instructions, the motion module and the control core pass
// between them: one cached robot-language command, and the identity of a weld move.

#include <string>
#include <vector>

namespace laserweld {

// One checked robot-language command of a program.
struct LASER_CMD_DATA {
    std::string cmd_hash;  // the runtime's key: FILE.MOD_line_command
    std::string command;   // lower case
    std::string cmd_file;  // lower case, up to and including ".mod"
    int line = 0;
    std::string point = "p1";  // text of a move's target argument
    std::vector<std::string> args;
    std::string task_name;
};

// Identity of a weld move.
struct MoveCmdData {
    std::string cmdHash;  // key of the move command
    std::string cmdTag;   // command expected right before the move, lower case ("laseron")
    std::string cmdName;  // "LsMoveL", "LsMoveC" or "LsMoveCF"
    std::string cmdfile;
    int cmdline = 0;
};

struct QuickMoveData;  // laser_weld_move_record.h: needs the runtime's motion types

}  // namespace laserweld
