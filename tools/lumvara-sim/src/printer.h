#pragma once
// Prints the timeline and the replies of lumvara-sim, as readable text or as JSON lines.

#include <json/json.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "timeline.h"

namespace lumvara_sim {

// How a run ended, for the summary.
struct Summary {
    std::string end;  // "finished", "stopped", "paused", "refused", "failed"
    bool ok = true;
    std::string error;
    long ms = 0;
    size_t ioWrites = 0;
    size_t steps = 0;
    size_t userLogEntries = 0;
    bool virtualWelding = false;
};

class Printer {
  public:
    Printer(std::ostream& out, bool json);

    // Times are printed in ms from `origin`.
    void setOrigin(Clock::time_point origin) { m_origin = origin; }

    void header(const std::string& program, const std::string& dataDir, const std::string& board);
    void event(const Event& event);
    void reply(const std::string& name, const Json::Value& reply);
    void diagnostic(const std::string& text);
    void summary(const Summary& summary);

  private:
    long msOf(Clock::time_point time) const;
    void line(const Json::Value& value);
    void eventText(const Event& event);
    Json::Value eventJson(const Event& event) const;

    std::ostream& m_out;
    const bool m_json;
    Clock::time_point m_origin = Clock::now();
};

// "1", "0.25", "3000": the shortest text that shows the value.
std::string valueText(double value);
// One line of JSON, valid UTF-8 whatever bytes its strings hold.
std::string compactJson(const Json::Value& value);
// The board's name of a kind of signal ("AO", ...; "register").
std::string ioKindName(tarnel_api::io::sim::Kind kind);

}  // namespace lumvara_sim
