/*
 * Parses program text into routines made of statements, one line at a time. parseProgramText()
 * feeds each line to ProgramReader, which cuts the comment and decides between PROC, ENDPROC and
 * an instruction; the arguments of an instruction go through Reader, a recursive-descent parser.
 * Errors become diagnostics with a line number and reading goes on, so one pass can report
 * several. Parsing succeeds if it added no diagnostic.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "kc/file_text.h"
#include "runner/program.h"

namespace runner {
namespace {

bool identStart(char c) {
    // The cast matters: the ctype functions are undefined for negative values, which a plain char
    // can hold for bytes above 127.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool identChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string trim(const std::string& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Recursive-descent reader of one line's expressions.
class Reader {
  public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit Reader(const std::string& text) : m_text(text) {}

    bool atEnd() {
        skipSpace();
        return m_pos >= m_text.size();
    }
    // Skips the space before the character even when the character does not match.
    bool accept(char c) {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool identifier(std::string& out) {
        skipSpace();
        if (m_pos >= m_text.size() || !identStart(m_text[m_pos]))
            return false;
        const size_t begin = m_pos;
        while (m_pos < m_text.size() && identChar(m_text[m_pos]))
            ++m_pos;
        out = m_text.substr(begin, m_pos - begin);
        return true;
    }
    // Arguments up to the closing parenthesis (already past the opening one).
    bool arguments(std::vector<Expression>& args, char close) {
        // An empty list is fine, but a comma must be followed by an expression: "a,)" fails with
        // "unexpected ')'".
        if (accept(close))
            return true;
        do {
            Expression e;
            if (!expression(e))
                return false;
            args.push_back(std::move(e));
        } while (accept(','));
        if (!accept(close))
            return fail(std::string("expected ',' or '") + close + "'");
        return true;
    }
    // The first character picks the kind: a quote starts a text, a letter or underscore a name or
    // call, and a digit, sign or point a number. On success the expression also keeps the source
    // it was read from.
    bool expression(Expression& e) {
        skipSpace();
        const size_t begin = m_pos;
        if (m_pos >= m_text.size())
            return fail("missing argument");
        const char c = m_text[m_pos];
        bool ok;
        if (c == '"') {
            ok = text(e);
        } else if (identStart(c)) {
            ok = nameOrCall(e);
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
                   c == '.') {
            ok = number(e);
        } else {
            ok = fail(std::string("unexpected '") + c + "'");
        }
        if (ok)
            e.source = trim(m_text.substr(begin, m_pos - begin));
        return ok;
    }
    const std::string& error() const { return m_error; }
    bool fail(const std::string& message) {
        // The first message wins. It comes from the innermost failure, and callers further out
        // cannot overwrite it.
        if (m_error.empty())
            m_error = message;
        return false;
    }

  private:
    void skipSpace() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool text(Expression& e) {
        // There is no escape character: the next quote ends the text, even after a backslash.
        const size_t close = m_text.find('"', m_pos + 1);
        if (close == std::string::npos)
            return fail("unterminated text");
        e.kind = Expression::Kind::Text;
        e.text = m_text.substr(m_pos + 1, close - m_pos - 1);
        m_pos = close + 1;
        return true;
    }
    bool nameOrCall(Expression& e) {
        // The result needs no check, as expression() has already seen a valid first character.
        identifier(e.name);
        if (!accept('(')) {
            e.kind = Expression::Kind::Name;
            return true;
        }
        e.kind = Expression::Kind::Call;
        // Calls and arguments recurse into each other, so this limit keeps deeply nested input
        // from exhausting the stack. Calls side by side do not add up, since the depth goes down
        // again after each.
        if (m_depth == MAX_EXPRESSION_DEPTH)
            return fail("calls nested deeper than " + std::to_string(MAX_EXPRESSION_DEPTH) +
                        " levels");
        ++m_depth;
        const bool read = arguments(e.args, ')');
        --m_depth;
        return read;
    }
    bool number(Expression& e) {
        const char* begin = m_text.c_str() + m_pos;
        char* end = nullptr;
        e.number = std::strtod(begin, &end);
        if (end == begin)
            return fail("unreadable number");
        const std::string written(begin, static_cast<const char*>(end));
        m_pos += written.size();
        // Refuses a number that runs into a word: "10mm" would otherwise be read as 10 with "mm"
        // left over.
        if (m_pos < m_text.size() && identChar(m_text[m_pos]))
            return fail("unreadable number");
        e.kind = Expression::Kind::Number;
        // Judged by the spelling and not the value: 10 is integral, while 10.0 and 1e3 are not.
        e.integral = written.find_first_of(".eE") == std::string::npos;
        // strtod() turns 1e999 into infinity and also accepts "-inf" and "-nan"; none of these
        // passes.
        return std::isfinite(e.number) || fail("number out of range");
    }

    const std::string& m_text;
    size_t m_pos = 0;
    int m_depth = 0;  // calls open around the position
    std::string m_error;
};

// The line without its "//" comment; a "//" inside a text does not start one.
std::string withoutComment(const std::string& line) {
    bool inText = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            inText = !inText;
        // On the last character compare() sees a single character, so a lone '/' there is no
        // comment.
        if (!inText && line.compare(i, 2, "//") == 0)
            return line.substr(0, i);
    }
    return line;
}

// Reads a name, optional arguments and a ';' that must end the line, so "Stop;" and "Stop();" both
// pass with no arguments, and a second instruction on the line is refused.
bool readStatement(const std::string& text, Statement& statement, std::string& error) {
    Reader reader(text);
    if (!reader.identifier(statement.name)) {
        error = "cannot read an instruction here";
        return false;
    }
    if (reader.accept('(') && !reader.arguments(statement.args, ')')) {
        error = reader.error();
        return false;
    }
    if (!reader.accept(';')) {
        error = "expected ';' after " + statement.name;
        return false;
    }
    if (!reader.atEnd()) {
        error = "unexpected text after ';'";
        return false;
    }
    return true;
}

// Matches the word in any mix of cases, provided that the keyword itself is passed in capitals.
bool isKeyword(const std::string& word, const char* keyword) {
    if (word.size() != std::char_traits<char>::length(keyword))
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i])
            return false;
    }
    return true;
}

// "PROC name" or "PROC name()"; false when the line is no PROC line.
bool readProc(const std::string& text, std::string& name, std::string& error) {
    Reader reader(text);
    std::string keyword;
    // The whole identifier is compared, so "PROCESS" is no PROC line. Returning false without an
    // error lets the caller try the line as something else.
    if (!reader.identifier(keyword) || !isKeyword(keyword, "PROC"))
        return false;
    if (!reader.identifier(name)) {
        // Still returns true: the line is a PROC line, only a faulty one, and the caller finds the
        // reason in error.
        error = "PROC needs a routine name";
        return true;
    }
    if (reader.accept('(') && !reader.accept(')'))
        error = "routines take no parameters";
    if (error.empty() && !reader.atEnd())
        error = "unexpected text after PROC " + name;
    return true;
}

std::string programName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts at the first dot, so "jobs/weld.v2.txt" gives "weld".
    const size_t dot = base.find('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

class ProgramReader {
  public:
    // Keeps references to all three arguments, so they must outlive the reader. Call line() for
    // each line in order and end() once afterwards.
    ProgramReader(const std::string& path, Program& program, std::vector<Diagnostic>& diagnostics)
        : m_path(path), m_program(program), m_diagnostics(diagnostics) {}

    void line(int number, const std::string& raw) {
        const std::string text = trim(withoutComment(raw));
        if (text.empty())
            return;
        std::string name;
        std::string error;
        if (readProc(text, name, error))
            return proc(number, name, error);
        if (isKeyword(text, "ENDPROC"))
            return endproc(number);
        statement(number, text);
    }
    void end(int lastLine) {
        if (m_open) {
            // Reported at the PROC line, where the unterminated routine begins.
            report(m_open->line, "routine " + m_open->name +
                                     " is not terminated (ENDPROC missing before line " +
                                     std::to_string(lastLine + 1) + ")");
        }
        if (m_program.routines.empty() && m_diagnostics.empty())
            report(0, "no routine");
    }

  private:
    void report(int line, const std::string& message) {
        m_diagnostics.push_back({m_path, line, message});
    }
    void proc(int number, const std::string& name, const std::string& error) {
        if (!error.empty())
            return report(number, error);
        // The routine left open is reported and closed, so that the lines that follow go to the
        // new one.
        if (m_open) {
            report(number,
                   "PROC " + name + " inside routine " + m_open->name + " (ENDPROC missing)");
            m_open = nullptr;
        }
        // A duplicate is reported but still added, so its statements are checked too; lookups by
        // name find the first.
        if (m_program.routine(name))
            report(number, "routine " + name + " is defined twice");
        m_program.routines.push_back({name, number, 0, {}});
        // Adding a routine may move the vector's elements, so the pointer is taken afresh after
        // each push_back. Nothing else may add routines while one is open.
        m_open = &m_program.routines.back();
    }
    void endproc(int number) {
        if (!m_open)
            return report(number, "ENDPROC without PROC");
        // Until this line is reached endLine stays 0.
        m_open->endLine = number;
        m_open = nullptr;
    }
    void statement(int number, const std::string& text) {
        Statement s;
        s.line = number;
        s.source = text;
        std::string error;
        // The syntax is checked first, so a faulty line outside a routine is reported for its
        // syntax.
        if (!readStatement(text, s, error))
            return report(number, error + ": " + text);
        if (!m_open)
            return report(number, s.name + " outside a routine");
        m_open->statements.push_back(std::move(s));
    }

    const std::string& m_path;
    Program& m_program;
    std::vector<Diagnostic>& m_diagnostics;
    Routine* m_open = nullptr;
};

}  // namespace

std::string Diagnostic::text() const {
    return file + ":" + std::to_string(line) + ": " + message;
}

// The name must match in case, unlike the keywords. The pointer refers into routines and holds
// only while that vector is unchanged.
const Routine* Program::routine(const std::string& wanted) const {
    for (const Routine& r : routines) {
        if (r.name == wanted)
            return &r;
    }
    return nullptr;
}

// Falls back to the first routine when none is called "main", and to null when there are none.
const Routine* Program::mainRoutine() const {
    if (const Routine* r = routine("main"))
        return r;
    return routines.empty() ? nullptr : &routines.front();
}

bool parseProgramText(const std::string& path, const std::string& text, Program& program,
                      std::vector<Diagnostic>& diagnostics) {
    static const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    const size_t skip =
        text.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0 ? BYTE_ORDER_MARK.size() : 0;
    program = Program();
    program.path = path;
    program.name = programName(path);
    // The list may already hold entries from the caller, so success is judged by whether it grew.
    const size_t before = diagnostics.size();
    ProgramReader reader(path, program, diagnostics);
    std::istringstream in(text.substr(skip));
    std::string raw;
    int number = 0;
    // Lines count from 1. A carriage return at the end of a line is removed by trim().
    while (std::getline(in, raw))
        reader.line(++number, raw);
    reader.end(number);
    return diagnostics.size() == before;
}

bool parseProgramFile(const std::string& path, Program& program,
                      std::vector<Diagnostic>& diagnostics) {
    std::string text;
    if (!readProgramFile(path, text, diagnostics))
        return false;
    return parseProgramText(path, text, program, diagnostics);
}

bool readProgramFile(const std::string& path, std::string& text,
                     std::vector<Diagnostic>& diagnostics) {
    std::string error;
    switch (kc::readFileText(path, text, error, MAX_PROGRAM_BYTES)) {
        case kc::FileRead::Read:
            return true;
        case kc::FileRead::Missing:
            error = "no such file";
            break;
        // error already holds the reason given by readFileText().
        case kc::FileRead::Refused:
            break;
    }
    diagnostics.push_back({path, 0, "cannot read the program file: " + error});
    return false;
}

}  // namespace runner
