// Each example's timeline against the one kept beside it (examples/NAME.timeline): a change of
// what a weld does shows in review as a change of that file. LUMVARA_UPDATE_GOLDEN=1 rewrites
// the files from this run instead of comparing.
//
// Times are wall-clock, so the kept timeline is what every run has in common: each step,
// user-log entry, action and digital write, exactly, in the kept order and with the kept
// values; of the analog outputs only the values they settle on (held 100 ms or more, or to the
// end), which a run must write in the kept order among whatever ramp steps and speed samples
// it writes besides; a value this run holds long must be kept, unless the kept events around it
// are close (a loaded machine stretched it). Events kept far apart keep their order; each comes
// within a wide margin of its kept time. A write of the value its output already has changes
// nothing: it must come, but in no order against the rest (a stop repeated on a busy loop
// writes its zeros late).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr long SETTLED_MS = 100;
// Events kept further apart than this come in the kept order.
constexpr long ORDERED_GAP_MS = 200;

struct Entry {
    long ms = 0;
    std::string stream;  // the signal, "step", "log", "action" or "end"
    std::string detail;
    bool analog = false;
};

const char kHeader[] =
    "# lumvara-sim's timeline of the example: ms since the start, then the event. Analog\n"
    "# outputs only where they settle. Regenerate with LUMVARA_UPDATE_GOLDEN=1 (README.md).\n";

std::string number(double value) {
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

Entry entryOf(const Json::Value& event) {
    const std::string kind = event["kind"].asString();
    Entry entry{timeOf(event), kind, kind};
    if (kind == "io") {
        entry.stream = event["signal"].asString();
        entry.detail = "io     " + entry.stream + " = " + number(event["value"].asDouble());
    } else if (kind == "step") {
        entry.detail = "step   " + event["step"].asString();
    } else if (kind == "log") {
        entry.detail = "log    " + std::to_string(event["id"].asInt()) + " " +
                       event["key"].asString() + " \"" + event["arg"].asString() + "\"";
    } else if (kind == "action") {
        entry.detail = "action " + event["action"].asString() +
                       (event["accepted"].asBool() ? "" : " (refused)");
    }
    return entry;
}

bool isAnalog(const Json::Value& event) {
    return event["kind"].asString() == "io" && event["type"].asString() == "AO";
}

// Every event, an analog output only where it changes, then the run's end.
std::vector<Entry> entriesOf(const SimRun& run) {
    std::map<std::string, std::string> analogNow;
    std::vector<Entry> entries;
    for (const Json::Value& event : timeline(run)) {
        Entry entry = entryOf(event);
        entry.analog = isAnalog(event);
        if (entry.analog) {
            std::string& now = analogNow[entry.stream];
            if (now == entry.detail) {
                continue;
            }
            now = entry.detail;
        }
        entries.push_back(entry);
    }
    entries.push_back({-1, "end", "-- " + run.summary()["end"].asString()});
    return entries;
}

// The entries without the analog values an output only passes through (held briefly).
std::vector<Entry> settled(const std::vector<Entry>& entries) {
    std::vector<Entry> kept;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        bool passes = false;
        for (size_t j = i + 1; entry.analog && j < entries.size(); ++j) {
            if (entries[j].stream == entry.stream) {
                passes = entries[j].ms - entry.ms < SETTLED_MS;
                break;
            }
        }
        if (!passes) {
            kept.push_back(entry);
        }
    }
    return kept;
}

std::string fileText(const std::vector<Entry>& entries) {
    std::ostringstream text;
    text << kHeader;
    for (const Entry& entry : entries) {
        if (entry.ms >= 0) {
            text << entry.ms << "  ";
        }
        text << entry.detail << "\n";
    }
    return text.str();
}

// A kept line "MS  KIND DETAIL..."; false for any other line.
bool readTimed(const std::string& line, Entry& entry) {
    const size_t gap = line.find("  ");
    if (gap == 0 || gap == std::string::npos || line.find_first_not_of("0123456789") != gap) {
        return false;
    }
    std::istringstream event(line.substr(gap + 2));
    std::string kind;
    std::string signal;
    event >> kind >> signal;
    entry = {std::stol(line.substr(0, gap)), kind == "io" ? signal : kind, line.substr(gap + 2)};
    return !kind.empty();
}

std::vector<Entry> readGolden(const std::string& path) {
    std::vector<Entry> entries;
    std::ifstream in(path);
    std::string line;
    Entry entry;
    while (std::getline(in, line)) {
        if (readTimed(line, entry)) {
            entries.push_back(entry);
        } else if (line.rfind("-- ", 0) == 0) {
            entries.push_back({-1, "end", line});
        }
    }
    return entries;
}

// Events may come late on a loaded machine, but not much earlier than when they were kept.
bool onTime(long actual, long kept) {
    return actual >= kept * 8 / 10 - 150 && actual <= kept * 2 + 3000;
}

bool rampDone(const Entry* entry) {
    const std::string& d = entry->detail;
    return d.find("_RAMP_") != std::string::npos && d.size() > 3 &&
           d.compare(d.size() - 3, 3, "_OK") == 0;
}

// Ramps planned to end together end in any order: a run of their steps is compared as a set.
void sortRampEnds(std::vector<const Entry*>& steps) {
    auto first = steps.begin();
    while (first != steps.end()) {
        first = std::find_if(first, steps.end(), rampDone);
        const auto last = std::find_if_not(first, steps.end(), rampDone);
        std::stable_sort(first, last,
                         [](const Entry* a, const Entry* b) { return a->detail < b->detail; });
        first = last;
    }
}

// The entries of each stream, in order.
std::map<std::string, std::vector<const Entry*>> byStream(const std::vector<Entry>& entries) {
    std::map<std::string, std::vector<const Entry*>> streams;
    for (const Entry& entry : entries) {
        streams[entry.stream].push_back(&entry);
    }
    sortRampEnds(streams["step"]);
    return streams;
}

class GoldenTimeline : public SimTest, public ::testing::WithParamInterface<const char*> {};

// The entries of this run that match the kept entries of one stream: the same entries in the
// same order, for an analog output the kept values among the others. Ends early where an entry
// is missing.
std::vector<const Entry*> match(const std::vector<const Entry*>& kept,
                                const std::vector<const Entry*>& actual) {
    std::vector<const Entry*> matched;
    size_t next = 0;
    for (const Entry* entry : kept) {
        while (next < actual.size() && actual[next]->detail != entry->detail &&
               actual[next]->analog) {
            ++next;
        }
        if (next == actual.size() || actual[next]->detail != entry->detail) {
            break;
        }
        matched.push_back(actual[next++]);
    }
    return matched;
}

// A kept event matched in this run: when it came here and when in the kept timeline.
struct Anchor {
    long actual;
    long kept;
};

// At most how long, in the kept timeline's time, this run spent from `from` to `to`: from the
// last matched event at or before the one to the first at or after the other. A loaded machine
// that holds a value long holds up the events around it as well.
long keptSpan(const std::vector<Anchor>& anchors, long from, long to) {
    const Anchor* before = nullptr;
    const Anchor* after = nullptr;
    for (const Anchor& anchor : anchors) {
        if (anchor.actual <= from && (!before || anchor.actual > before->actual)) {
            before = &anchor;
        }
        if (anchor.actual >= to && (!after || anchor.actual < after->actual)) {
            after = &anchor;
        }
    }
    if (!after) {
        return std::numeric_limits<long>::max();
    }
    return after->kept - (before ? before->kept : 0);
}

// Analog values this run held long enough that a kept timeline must have them too: held to the
// end, or long both here and between the kept events around them.
std::vector<std::string> unkeptPlateaus(const std::vector<const Entry*>& actual,
                                        const std::vector<const Entry*>& matched,
                                        const std::vector<Anchor>& anchors) {
    std::vector<std::string> missing;
    for (size_t i = 0; i < actual.size(); ++i) {
        bool held = i + 1 == actual.size();
        if (!held) {
            const long from = actual[i]->ms;
            const long to = actual[i + 1]->ms;
            held = to - from >= 3 * SETTLED_MS && keptSpan(anchors, from, to) >= 3 * SETTLED_MS;
        }
        if (held && std::find(matched.begin(), matched.end(), actual[i]) == matched.end()) {
            missing.push_back(std::to_string(actual[i]->ms) + "  " + actual[i]->detail);
        }
    }
    return missing;
}

// The kept writes that leave their output as it was.
std::vector<bool> repeatedWrites(const std::vector<Entry>& kept) {
    std::map<std::string, std::string> now;
    std::vector<bool> repeated;
    for (const Entry& entry : kept) {
        const bool io = entry.detail.rfind("io ", 0) == 0;
        std::string& last = now[entry.stream];
        repeated.push_back(io && last == entry.detail);
        last = entry.detail;
    }
    return repeated;
}

TEST_P(GoldenTimeline, MatchesTheKeptTimeline) {
    const std::string name = GetParam();
    const std::string golden = std::string(LUMVARA_EXAMPLES) + "/" + name + ".timeline";
    const SimRun run = runExample(name + ".mod");
    const std::vector<Entry> entries = entriesOf(run);
    const char* update = std::getenv("LUMVARA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::ofstream(golden) << fileText(settled(entries));
        GTEST_SKIP() << "rewrote " << golden;
    }
    const std::vector<Entry> kept = readGolden(golden);
    ASSERT_GT(kept.size(), 1u) << "no timeline kept in " << golden;
    const auto actualStreams = byStream(entries);
    const auto keptStreams = byStream(kept);
    ASSERT_EQ(actualStreams.size(), keptStreams.size()) << fileText(entries);
    const std::vector<bool> repeated = repeatedWrites(kept);
    std::map<const Entry*, long> actualTime;
    std::map<std::string, std::vector<const Entry*>> matchedOf;
    std::vector<Anchor> anchors;
    for (const auto& [stream, keptEntries] : keptStreams) {
        const auto found = actualStreams.find(stream);
        ASSERT_NE(found, actualStreams.end()) << stream;
        const std::vector<const Entry*>& actual = found->second;
        const std::vector<const Entry*> matched = match(keptEntries, actual);
        const bool analog = !actual.empty() && actual.front()->analog;
        ASSERT_TRUE(matched.size() == keptEntries.size() &&
                    (analog || actual.size() == keptEntries.size()))
            << name << ": " << stream << " differs from " << golden << "\n"
            << fileText(entries);
        for (size_t i = 0; i < keptEntries.size(); ++i) {
            const long at = matched[i]->ms;
            actualTime[keptEntries[i]] = at;
            EXPECT_TRUE(at < 0 || onTime(at, keptEntries[i]->ms))
                << name << ": " << keptEntries[i]->detail << " at " << at << " ms, kept at "
                << keptEntries[i]->ms << " ms";
            // A write that changes nothing may come at any time: it tells nothing of the run.
            if (at >= 0 && !repeated[keptEntries[i] - kept.data()]) {
                anchors.push_back({at, keptEntries[i]->ms});
            }
        }
        matchedOf[stream] = matched;
    }
    for (const auto& [stream, actual] : actualStreams) {
        if (actual.empty() || !actual.front()->analog) {
            continue;
        }
        const std::vector<std::string> unkept = unkeptPlateaus(actual, matchedOf[stream], anchors);
        EXPECT_TRUE(unkept.empty()) << name << ": " << stream << " settles on values not kept in "
                                    << golden << ", first " << unkept.front() << "\n"
                                    << fileText(entries);
    }
    for (size_t i = 0; i + 1 < kept.size(); ++i) {
        for (size_t j = i + 1; j < kept.size() && kept[j].ms >= 0; ++j) {
            if (kept[j].ms - kept[i].ms > ORDERED_GAP_MS && !repeated[i] && !repeated[j]) {
                EXPECT_LE(actualTime[&kept[i]], actualTime[&kept[j]])
                    << name << ": " << kept[i].detail << " came after " << kept[j].detail;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, GoldenTimeline,
                         ::testing::Values("seam_weld", "spot_weld", "speed_matching",
                                           "recipe_switch", "wire_feed", "refused"));

}  // namespace
}  // namespace simtest
