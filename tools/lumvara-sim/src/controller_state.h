#pragma once
// What the pendant reads of the controller besides the plugin's services: the robot's state
// (power, mode, operator level), the IO signals and registers of the loaded board with their
// present values, the current project's points, tools and work objects (from a program's
// points file) and the service data (the controller's data objects by name).

#include <json/json.h>

#include <string>

namespace lumvara_sim {

class ControllerState {
  public:
    // The board description and, when not empty, a points file; false with the reason.
    bool load(const std::string& boardFile, const std::string& pointsFile, std::string& error);

    // {"robot", "io": {"signal_detail", "signal_value"}, "registers", "project"}.
    Json::Value snapshot() const;
    // {"connected", "power", "mode", "level", "id"}.
    const Json::Value& robot() const { return m_robot; }
    // Changes "power" ("on"/"off"), "mode" ("manual"/"auto") or "level" (0..5); false with the
    // reason and nothing changed.
    bool setRobot(const Json::Value& changes, std::string& error);

    // {name: value} of every signal of the board.
    Json::Value signalValues() const;
    // {name: value}: each a signal of the board; false with the reason, nothing written then.
    bool setSignals(const Json::Value& values, std::string& error);

    // The controller data object `key` as JSON; false when there is none.
    static bool serviceData(const std::string& key, Json::Value& value);

  private:
    Json::Value registers() const;

    Json::Value m_board;
    Json::Value m_project{Json::objectValue};
    Json::Value m_robot;
};

}  // namespace lumvara_sim
