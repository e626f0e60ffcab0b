#pragma once
// The named values a program refers to: points, speeds, zones, tools and work objects.
//
// Built in: the speeds v5 .. v7000 (TCP speed in mm/s, as their names say), the zones fine and
// z0 .. z200 (mm), tool0 and wobj0. A data file (JSON) adds to them or replaces them:
//   {"points": {"p1": {"trans": [x, y, z], "rot": [w, x, y, z], "conf": [8 ints],
//                      "external": [...], "elb": 0}},
//    "speeds": {"vweld": 12.5}              (mm/s, or {"tcp": mm/s, "ori": deg/s}; at least 1)
//    "zones":  {"z3": 3}                    (mm, or {"path": mm, "orientation": mm})
//    "tools":  {"torch": {"trans": [...], "rot": [...], "mass": 1.2, "cog": [...]}},
//    "wobjs":  {"table": {"uframe": {"trans": [...], "rot": [...]}, "oframe": {...}}}}
// Positions in mm, each coordinate within ±MAX_COORDINATE_MM; "rot" defaults to no rotation;
// "conf" holds integers.

#include <json/json.h>

#include <array>
#include <map>
#include <string>

#include "tarnel_api/pose.h"

namespace runner {

// Farther positions are refused: 100 m is far beyond any cell, and a move that far would not
// end in any useful time.
inline constexpr double MAX_COORDINATE_MM = 100000.0;

// Slower moves are refused: across the cell they would practically never end. Recipe speeds
// are whole mm/s, so none is slower.
inline constexpr double MIN_TCP_SPEED_MM_S = 1.0;

// Every coordinate finite and within ±MAX_COORDINATE_MM.
bool withinReach(const std::array<double, 3>& position);
// The bound, for messages: "±100000 mm".
std::string reachText();

struct ProgramData {
    std::map<std::string, tarnel_api::const_data::pose::PointAPI> points;
    std::map<std::string, tarnel_api::const_data::pose::SpeedAPI> speeds;
    std::map<std::string, tarnel_api::const_data::pose::ZoneAPI> zones;
    std::map<std::string, tarnel_api::const_data::pose::ToolAPI> tools;
    std::map<std::string, tarnel_api::const_data::pose::WobjAPI> wobjs;

    static ProgramData builtIn();
};

// Adds the document's values to `data`; false with the reason (naming the value) when the
// document is not a data document.
bool readProgramData(const Json::Value& document, ProgramData& data, std::string& error);
// The file is a regular file of at most kc::MAX_FILE_BYTES.
bool readProgramDataFile(const std::string& path, ProgramData& data, std::string& error);

// A point from its JSON form (see above); false with the reason.
bool readPoint(const Json::Value& value, tarnel_api::const_data::pose::PointAPI& point,
               std::string& error);

}  // namespace runner
