#pragma once
// Robot programs as the runner reads them: routines (PROC name ... ENDPROC) of instructions,
// one a line, written as the pendant's instruction editors write them, e.g.
//     LaserOn("LsData1");
//     LsMoveL(Offs(p3, 0, 0, 10), NULL, z50, tool0, wobj0);
// "//" starts a comment outside a text; blank lines are allowed.

#include <cstddef>
#include <string>
#include <vector>

namespace runner {

// Calls nested deeper than this in one argument are refused: every level is read, bound and
// checked by recursion.
inline constexpr int MAX_EXPRESSION_DEPTH = 64;
// A larger program file is refused.
inline constexpr std::size_t MAX_PROGRAM_BYTES = std::size_t{16} << 20;

// A problem of a program, at a line of a file (line 0: the file as a whole).
struct Diagnostic {
    std::string file;
    int line = 0;
    std::string message;

    std::string text() const;  // "file:line: message"
};

// One argument as written.
struct Expression {
    enum class Kind { Name, Text, Number, Call };

    Kind kind = Kind::Name;
    std::string source;  // the argument's text, trimmed
    std::string name;    // Name and Call: the identifier
    std::string text;    // Text: the content between the double quotes
    double number = 0.0;
    bool integral = false;         // Number written without fraction or exponent
    std::vector<Expression> args;  // Call
};

struct Statement {
    int line = 0;
    std::string name;
    std::vector<Expression> args;
    std::string source;  // the line without comment, trimmed
};

struct Routine {
    std::string name;
    int line = 0;     // of PROC
    int endLine = 0;  // of ENDPROC
    std::vector<Statement> statements;
};

struct Program {
    std::string path;
    // The program's name in the runtime: the file name without folder and extension.
    std::string name;
    std::vector<Routine> routines;

    const Routine* routine(const std::string& name) const;
    // "main" when there is one, else the first routine; null without routines.
    const Routine* mainRoutine() const;
};

// Reads a program (a leading UTF-8 byte-order mark is skipped); false (with at least one
// diagnostic) when any line cannot be read.
bool parseProgramText(const std::string& path, const std::string& text, Program& program,
                      std::vector<Diagnostic>& diagnostics);
bool parseProgramFile(const std::string& path, Program& program,
                      std::vector<Diagnostic>& diagnostics);
// The text of a program file (a regular file of at most MAX_PROGRAM_BYTES); false with a
// diagnostic.
bool readProgramFile(const std::string& path, std::string& text,
                     std::vector<Diagnostic>& diagnostics);

}  // namespace runner
