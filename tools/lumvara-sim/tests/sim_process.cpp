/*
 * Starts the simulator as a child process, captures both of its output streams and turns stdout
 * into JSON events that tests can search. A run goes from argument and environment lists through
 * two pipes into a SimRun, and the timeline and find helpers then work on that result. Prepared
 * data folders come from one shared template, which is itself configured by a simulator run and
 * then copied into a folder the caller owns. Indexes from the find helpers are positions in the
 * vector passed in, so they can be compared only when they come from the same one.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; withEntries reads the inherited environment
// through it.
extern char** environ;

namespace simtest {
namespace {

namespace fs = std::filesystem;

// Takes ownership of `fd` and closes it. End of file and a read error both end the loop, and what
// arrived before is returned. End of file comes only once every write end of the pipe is closed.
std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

// Lines that don't start with '{' or don't parse are skipped, so plain text mixed into stdout does
// no harm and a run without JSON output gives an empty list.
std::vector<Json::Value> jsonLines(const std::string& text) {
    std::vector<Json::Value> lines;
    std::istringstream in(text);
    std::string line;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    while (std::getline(in, line)) {
        Json::Value value;
        std::string errors;
        if (!line.empty() && line[0] == '{' &&
            reader->parse(line.data(), line.data() + line.size(), &value, &errors)) {
            lines.push_back(value);
        }
    }
    return lines;
}

// The test's environment with `entries` ("NAME=value") replacing or adding to it.
std::vector<std::string> withEntries(const std::vector<std::string>& entries) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
            // The "=" is part of the comparison so that only whole names match: an entry "PATHS=x"
            // leaves an inherited "PATH=..." in place.
            return e.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!replaced) {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

}  // namespace

std::vector<Json::Value> SimRun::ofKind(const std::string& kind) const {
    std::vector<Json::Value> out;
    for (const Json::Value& line : lines) {
        if (line["kind"].asString() == kind) {
            out.push_back(line);
        }
    }
    return out;
}

// Without a summary line this is a null value, whose members read as empty or false, so a test's
// expectations fail normally instead of throwing.
Json::Value SimRun::summary() const {
    const std::vector<Json::Value> summaries = ofKind("summary");
    return summaries.empty() ? Json::Value() : summaries.back();
}

std::string SimRun::text() const {
    return "exit " + std::to_string(exitCode) + "\n--- stdout\n" + out + "--- stderr\n" + err;
}

// Blocks until the child has ended. A child that can't be started is reported through `err` with
// `exitCode` left at -1, while a failed pipe throws.
SimRun runSim(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argv = {LUMVARA_SIM};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer into the strings of `argv`, so they are collected only after the last
    // insert; a later reallocation would leave them dangling. The same holds for `environment`
    // below.
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    std::vector<std::string> environment = withEntries(env);
    std::vector<char*> envPointers;
    for (std::string& entry : environment) {
        envPointers.push_back(entry.data());
    }
    envPointers.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the child. The copies made by dup2 don't
    // inherit the flag, so the child keeps just its stdout and stderr.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write ends before reading; otherwise readAll would never see end
    // of file.
    close(outPipe[1]);
    close(errPipe[1]);
    SimRun run;
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        run.err = "cannot start " + argv[0];
        return run;
    }
    // Both pipes at once, so that neither fills up while the other is read.
    std::thread errReader([&] { run.err = readAll(errPipe[0]); });
    run.out = readAll(outPipe[0]);
    // The thread writes `run.err` while this one writes `run.out`, so the join must come before
    // `run` is returned.
    errReader.join();
    int status = 0;
    // Waiting comes after the pipes are drained, because a child blocked on a full pipe would
    // never exit.
    waitpid(pid, &status, 0);
    // Death by a signal follows the shell convention: signal 9 gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.lines = jsonLines(run.out);
    return run;
}

std::string example(const std::string& name) {
    return std::string(LUMVARA_EXAMPLES) + "/" + name;
}

// mkdtemp replaces the X characters in place, so the pattern is a writable local array, and the
// result is copied to `m_path` before that array goes away.
TempDir::TempDir() {
    char pattern[] = "/tmp/lumvara-sim-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = made;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

// Each caller gets its own copy, so changes made by one test don't reach another. The copy lives
// only as long as `into`.
std::string configuredDataFolder(const TempDir& into) {
    // The setup takes a while (the IO assignment waits for the machines): once per program.
    static TempDir templateDir;
    // A setup that ends with a non-zero exit still counts as done and isn't tried again. Later
    // calls then skip the copy and return a path where nothing was created.
    static std::once_flag once;
    static bool configured = false;
    std::call_once(once, [] {
        const SimRun setup =
            runSim({"--data", templateDir.path() + "/cell", "--setup", example("setup.json")});
        configured = setup.exitCode == 0;
        if (!configured) {
            std::fprintf(stderr, "example setup failed:\n%s\n", setup.text().c_str());
        }
    });
    const std::string copy = into.path() + "/cell";
    if (configured) {
        fs::copy(templateDir.path() + "/cell", copy, fs::copy_options::recursive);
    }
    return copy;
}

// Returns the payload of the first step with this call name, and throws when there is none, so a
// misspelt name can't pass as an empty payload.
Json::Value setupPayload(const std::string& call) {
    std::ifstream in(example("setup.json"));
    Json::Value steps;
    in >> steps;
    for (const Json::Value& step : steps) {
        if (step["call"].asString() == call) {
            return step["payload"];
        }
    }
    throw std::runtime_error("no setup step " + call);
}

// The value is compared exactly, without a tolerance, so a computed `value` must give the very
// same double as the logged one. To find the next write after a hit at index 4, pass 5 as `from`.
int findWrite(const std::vector<Json::Value>& events, const std::string& signal, double value,
              size_t from) {
    for (size_t i = from; i < events.size(); ++i) {
        const Json::Value& e = events[i];
        if (e["kind"].asString() == "io" && e["signal"].asString() == signal &&
            e["value"].asDouble() == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int findStep(const std::vector<Json::Value>& events, const std::string& step, size_t from) {
    for (size_t i = from; i < events.size(); ++i) {
        if (events[i]["kind"].asString() == "step" && events[i]["step"].asString() == step) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Keeps just the four listed kinds, so a new kind of event stays invisible here until it is added
// to the condition.
std::vector<Json::Value> timeline(const SimRun& run) {
    std::vector<Json::Value> events;
    for (const Json::Value& line : run.lines) {
        const std::string kind = line["kind"].asString();
        if (kind == "io" || kind == "step" || kind == "log" || kind == "action") {
            events.push_back(line);
        }
    }
    return events;
}

double lastValue(const std::vector<Json::Value>& events, const std::string& signal) {
    // Starting at -1 keeps a signal that was never written distinct from one last set to 0.
    double value = -1;
    for (const Json::Value& e : events) {
        if (e["kind"].asString() == "io" && e["signal"].asString() == signal) {
            value = e["value"].asDouble();
        }
    }
    return value;
}

long timeOf(const Json::Value& event) {
    return static_cast<long>(event["t"].asInt64());
}

bool isUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The high bits of the lead byte give the sequence length. 0 marks a byte that can't start
        // a sequence, such as a lone continuation byte 0x80.
        const int length = lead < 0x80         ? 1
                           : lead >> 5 == 0x6  ? 2
                           : lead >> 4 == 0xE  ? 3
                           : lead >> 3 == 0x1E ? 4
                                               : 0;
        if (length == 0 || at + length > text.size()) {
            return false;
        }
        // The mask strips the length bits from the lead byte. For C3 A9 the length is 2, the mask
        // 0x1F leaves 3, and the next byte adds 0x29, which gives 3 * 64 + 41 = 0xE9.
        uint32_t codepoint = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if (next >> 6 != 0x2) {
                return false;
            }
            codepoint = codepoint << 6 | (next & 0x3F);
        }
        // Smallest code point that needs each length, indexed by length; anything below it is
        // overlong. C0 80 decodes to 0, which is under 0x80, and is rejected.
        static const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codepoint < shortest[length] || codepoint > 0x10FFFF ||
            (codepoint >= 0xD800 && codepoint <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace simtest
