#pragma once
// Runs lumvara-sim as a child process and reads what it printed; data folders for the runs.

#include <json/json.h>

#include <string>
#include <vector>

namespace simtest {

struct SimRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<Json::Value> lines;  // `out` read as JSON lines (--json runs)

    // The lines of one kind ("io", "step", "log", "action", "summary", "call", ...).
    std::vector<Json::Value> ofKind(const std::string& kind) const;
    Json::Value summary() const;
    // Everything printed, for failure messages.
    std::string text() const;
};

// `env`: "NAME=value" entries that replace or add to the test's own environment.
SimRun runSim(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

std::string example(const std::string& name);

// A temporary folder that is removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// A copy of a data folder that the example setup has configured (made once per test program).
std::string configuredDataFolder(const TempDir& into);

// One step of the example setup file, by its call name.
Json::Value setupPayload(const std::string& call);

// ---- reading a timeline ----

// Index in `events` of the first io write of `value` to `signal` at or after `from`; -1 none.
int findWrite(const std::vector<Json::Value>& events, const std::string& signal, double value,
              size_t from = 0);
// Index of the first step event `step` at or after `from`; -1 none.
int findStep(const std::vector<Json::Value>& events, const std::string& step, size_t from = 0);
// Every event but the run header and summary, in print order.
std::vector<Json::Value> timeline(const SimRun& run);
// The value last written to `signal`, or -1 when it was never written.
double lastValue(const std::vector<Json::Value>& events, const std::string& signal);
long timeOf(const Json::Value& event);

// Well-formed UTF-8: no stray or missing continuation byte, no overlong form, no surrogate,
// nothing above U+10FFFF.
bool isUtf8(const std::string& text);

}  // namespace simtest
