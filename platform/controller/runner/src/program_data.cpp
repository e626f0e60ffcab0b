/*
 * Reads named points, speeds, zones, tools and work objects from JSON, and supplies a built-in set
 * of them. A small reader per kind checks one value and explains a failure; readSection() applies
 * it to each member of a section and puts the name in front, as in "speeds.slow: ...". Entries are
 * added to the ProgramData passed in and replace those of the same name. A failure stops the
 * reading but keeps what was stored before it.
 */
#include "runner/program_data.h"

#include <algorithm>
#include <cmath>

#include "kc/file_text.h"
#include "tarnel_api/motion_cmd.h"

namespace runner {
namespace {

using namespace tarnel_api::const_data::pose;

// The bounds are inclusive. When an element is not a number, out is left holding those read before
// it.
bool numbers(const Json::Value& value, size_t min, size_t max, std::vector<double>& out) {
    if (!value.isArray() || value.size() < min || value.size() > max)
        return false;
    out.clear();
    for (const auto& v : value) {
        if (!v.isNumeric())
            return false;
        out.push_back(v.asDouble());
    }
    return true;
}

// Up to out.size() whole numbers in the int range.
bool integers(const Json::Value& value, std::array<int, 8>& out) {
    if (!value.isArray() || value.size() > out.size())
        return false;
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (!value[i].isInt())
            return false;
        // Entries beyond the end of the JSON array keep the value they had, so the caller must set
        // them beforehand.
        out[i] = value[i].asInt();
    }
    return true;
}

bool readPose(const Json::Value& value, PoseAPI& pose, std::string& error) {
    std::vector<double> n;
    // The object test must come first, because looking up a member by name is an error on other
    // JSON types such as numbers.
    if (!value.isObject() || !numbers(value["trans"], 3, 3, n)) {
        error = "needs \"trans\": [x, y, z]";
        return false;
    }
    pose.position = {n[0], n[1], n[2]};
    if (!withinReach(pose.position)) {
        error = "\"trans\" lies beyond " + reachText();
        return false;
    }
    // Without "rot" the pose keeps the identity rotation.
    pose.orientation = {1.0, 0.0, 0.0, 0.0};
    if (value.isMember("rot")) {
        if (!numbers(value["rot"], 4, 4, n)) {
            error = "\"rot\" must be a quaternion [w, x, y, z]";
            return false;
        }
        // The four numbers are stored as written; they are not normalised here.
        pose.orientation = {n[0], n[1], n[2], n[3]};
    }
    return true;
}

bool readSpeed(const Json::Value& value, SpeedAPI& speed, std::string& error) {
    // A speed is either a bare number or an object: 250 and {"tcp": 250} both give 0.25 m/s.
    const Json::Value& tcp = value.isObject() ? value["tcp"] : value;
    if (!tcp.isNumeric() || !(tcp.asDouble() >= MIN_TCP_SPEED_MM_S) ||
        !std::isfinite(tcp.asDouble())) {
        error = "needs a TCP speed of at least 1 mm/s";
        return false;
    }
    speed.tcp = tcp.asDouble() / 1000.0;
    speed.ori = value.isObject() && value["ori"].isNumeric() ? value["ori"].asDouble() : 500.0;
    speed.percent = 100.0;
    return true;
}

bool readZone(const Json::Value& value, ZoneAPI& zone, std::string& error) {
    const Json::Value& path = value.isObject() ? value["path"] : value;
    if (!path.isNumeric() || path.asDouble() < 0) {
        error = "needs a zone of 0 mm or more";
        return false;
    }
    zone.path = path.asDouble();
    // Without its own value the orientation zone follows the path zone, so a plain 10 sets both to
    // 10.
    zone.orientation = value.isObject() && value["orientation"].isNumeric()
                           ? value["orientation"].asDouble()
                           : zone.path;
    return true;
}

bool readTool(const Json::Value& value, ToolAPI& tool, std::string& error) {
    // Starts from tool0, so whatever the JSON leaves unset keeps tool0's value. The frame is
    // required.
    tool = tarnel_api::motion_cmd::sim::tool0();
    if (!readPose(value, tool.frame, error))
        return false;
    tool.load.mass = value["mass"].isNumeric() ? value["mass"].asDouble() : 0.0;
    std::vector<double> cog;
    // A "cog" that is missing or is not three numbers leaves the centre of gravity of tool0 in
    // place.
    if (numbers(value["cog"], 3, 3, cog))
        tool.load.cog = {cog[0], cog[1], cog[2]};
    return true;
}

bool readWobj(const Json::Value& value, WobjAPI& wobj, std::string& error) {
    wobj = tarnel_api::motion_cmd::sim::wobj0();
    if (!value.isObject()) {
        error = "must be an object";
        return false;
    }
    if (value.isMember("uframe") && !readPose(value["uframe"], wobj.uframe, error))
        return false;
    // Both frames are optional, and one that is absent stays as in wobj0.
    return !value.isMember("oframe") || readPose(value["oframe"], wobj.frame, error);
}

template <typename T, typename Reader>
bool readSection(const Json::Value& document, const char* section, std::map<std::string, T>& out,
                 Reader reader, std::string& error) {
    const Json::Value& values = document[section];
    // A missing section reads as null and is accepted, so a document may hold just the sections it
    // needs.
    if (values.isNull())
        return true;
    if (!values.isObject()) {
        error = std::string(section) + " must be an object";
        return false;
    }
    for (const auto& name : values.getMemberNames()) {
        // Read into a local first, so an entry that fails never reaches the map half filled.
        T value{};
        std::string why;
        if (!reader(values[name], value, why)) {
            error = std::string(section) + "." + name + ": " + why;
            return false;
        }
        out[name] = value;
    }
    return true;
}

}  // namespace

// Each axis is checked by itself, with the limit included. NaN and infinity fail.
bool withinReach(const std::array<double, 3>& position) {
    return std::all_of(position.begin(), position.end(), [](double v) {
        return std::isfinite(v) && std::fabs(v) <= MAX_COORDINATE_MM;
    });
}

std::string reachText() {
    return "\u00b1" + std::to_string(static_cast<long>(MAX_COORDINATE_MM)) + " mm";
}

ProgramData ProgramData::builtIn() {
    ProgramData data;
    // The names give mm/s while the field holds m/s, so "v100" stores 0.1.
    for (int v : {5,   10,  20,  30,   40,   50,   60,   80,   100,  150,  200,  300, 400,
                  500, 600, 800, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 6000, 7000}) {
        SpeedAPI speed;
        speed.tcp = v / 1000.0;
        speed.ori = 500.0;
        speed.percent = 100.0;
        data.speeds["v" + std::to_string(v)] = speed;
    }
    data.zones["fine"] = ZoneAPI{};
    for (int z : {0, 1, 5, 10, 15, 20, 30, 40, 50, 60, 80, 100, 150, 200}) {
        data.zones["z" + std::to_string(z)] = ZoneAPI{double(z), double(z)};
    }
    data.tools["tool0"] = tarnel_api::motion_cmd::sim::tool0();
    data.wobjs["wobj0"] = tarnel_api::motion_cmd::sim::wobj0();
    return data;
}

bool readPoint(const Json::Value& value, PointAPI& point, std::string& error) {
    // Resetting the point first gives the fields that the JSON omits their defaults.
    point = PointAPI{};
    if (!readPose(value, point.pose, error))
        return false;
    std::vector<double> n;
    if (value.isMember("conf")) {
        if (!integers(value["conf"], point.confdata)) {
            error = "\"conf\" must hold up to 8 integers";
            return false;
        }
    }
    if (value.isMember("external") && !numbers(value["external"], 0, 12, point.ext)) {
        error = "\"external\" must hold up to 12 numbers";
        return false;
    }
    point.arm_angle = value["elb"].isNumeric() ? value["elb"].asDouble() : 0.0;
    return true;
}

bool readProgramData(const Json::Value& document, ProgramData& data, std::string& error) {
    if (!document.isObject()) {
        error = "the data must be a JSON object";
        return false;
    }
    // Unknown sections are refused before anything is stored, so a misspelt name is reported and
    // not passed over in silence.
    for (const auto& key : document.getMemberNames()) {
        if (key != "points" && key != "speeds" && key != "zones" && key != "tools" &&
            key != "wobjs") {
            error = "unknown section \"" + key + "\"";
            return false;
        }
    }
    // The sections are read in this order and the first failure ends the chain, so one error is
    // reported per call.
    return readSection(document, "points", data.points, readPoint, error) &&
           readSection(document, "speeds", data.speeds, readSpeed, error) &&
           readSection(document, "zones", data.zones, readZone, error) &&
           readSection(document, "tools", data.tools, readTool, error) &&
           readSection(document, "wobjs", data.wobjs, readWobj, error);
}

bool readProgramDataFile(const std::string& path, ProgramData& data, std::string& error) {
    std::string text;
    switch (kc::readFileText(path, text, error)) {
        case kc::FileRead::Read:
            break;
        case kc::FileRead::Missing:
            error = "no such file";
            return false;
        case kc::FileRead::Refused:
            // readFileText() has put its reason in error, which is kept behind the new prefix.
            error = "cannot read the data file: " + error;
            return false;
    }
    Json::Value document;
    if (!kc::parseJsonText(text, document, error)) {
        error = "not valid JSON: " + error;
        return false;
    }
    return readProgramData(document, data, error);
}

}  // namespace runner
