#pragma once
// The weld configuration value types and the names of the data objects that hold them.
//
// Every type reads and writes itself as JSON through the runtime's JSON interface.
// `deserialize` writes into the live value in place and never lets an exception out;
// callers that must not half-apply a payload read into a fresh value first.

#include <json/json.h>

#include <map>
#include <string>

#include "kemra/json.h"

namespace laserweld {

// Communication type 0: the device is driven through analogue and digital IO.
inline constexpr int LASER_COMM_TYPE_ANALOG = 0;

// Data objects of the weld configuration, in the order the data module creates them.
inline constexpr char LASER_WELD_DATA_MODULE[] = "laser_weld_data";
inline constexpr char WELD_SETTING_CONFIG[] = "weld_setting_config";
inline constexpr char WELD_IO_CONFIG[] = "weld_io_config";
inline constexpr char WELD_CURVE_CONFIG[] = "weld_curve_config";
inline constexpr char WELD_PARAM_CONFIG[] = "weld_param_config";
inline constexpr char WELD_PARAM_MATCH[] = "weld_param_match";
inline constexpr char WELD_MONITOR_DATA[] = "weld_monitor_data";
// Boolean status objects of the data module.
inline constexpr char VIRTUAL_WELDING_STATUS[] = "laser_weld_data.virtual_welding_status";
inline constexpr char WELD_REDLIGHT_STATUS[] = "laser_weld_data.weld_redlight_status";

// Device-level settings of the welding cell. Times in ms, distances in mm, speeds in mm/s.
class LaserWeldSettingConfig : public kemra::JsonInterface {
  public:
    Json::Value serialize() const override;
    // False when the wire-feeder type is unsupported or the payload is unreadable; the members
    // read before the refusal keep their new values.
    bool deserialize(const kemra::JsonRef& in) override;

    bool laser_main_enable = false;
    int laser_comm_type = LASER_COMM_TYPE_ANALOG;
    int laser_power = 3000;  // W
    int feedback_delay = 1000;
    int pre_gas_time = 300;
    int delay_off_time = 300;
    int detection_delay = 300;
    int manual_gas_time = 5000;
    int retraction_distance = 5;
    int retraction_speed = 20;
    int detection_time = 200;
    int wire_feeder_comm_type = LASER_COMM_TYPE_ANALOG;
    int max_feed_speed = 200;
    int manual_feed_speed = 10;
    int manual_retract_speed = 10;
    int wire_feedback_detection = 1000;
    int laser_check_out_time = 200;
    bool feeder_enable = false;
};

// The IO assignment of the 24 weld signals. Per channel: type (0 native signal, 1 group
// signal, 2 register), port name, bias (register index, 0 unless the type is 2) and, for all
// but laser_enable and gas_protect, whether the channel is wired.
class LaserWeldIOConfig final : public kemra::JsonInterface {
  public:
    Json::Value serialize() const override;
    // False only when the payload is unreadable; channels read before then keep their values.
    bool deserialize(const kemra::JsonRef& in) override;

    int laser_enable_type = 0;
    std::string laser_enable_port = "DO_1";
    int laser_enable_bias = 0;

    int power_type = 0;
    std::string power_port = "AO";
    int power_bias = 0;
    bool power_enabled = false;

    int frequency_type = 0;
    std::string frequency_port = "AO";
    int frequency_bias = 0;
    bool frequency_enabled = false;

    int duty_cycle_type = 0;
    std::string duty_cycle_port = "AO";
    int duty_cycle_bias = 0;
    bool duty_cycle_enabled = false;

    int red_light_type = 0;
    std::string red_light_port = "DO_1";
    int red_light_bias = 0;
    bool red_light_enabled = false;

    int gas_protect_type = 0;
    std::string gas_protect_port = "DO_1";
    int gas_protect_bias = 0;

    int wire_speed_type = 0;
    std::string wire_speed_port = "AO";
    int wire_speed_bias = 0;
    bool wire_speed_enabled = false;

    int wire_feed_type = 0;
    std::string wire_feed_port = "DO_1";
    int wire_feed_bias = 0;
    bool wire_feed_enabled = false;

    int retract_direction_type = 0;
    std::string retract_direction_port = "DO_1";
    int retract_direction_bias = 0;
    bool retract_direction_enabled = false;

    int manual_wire_feed_type = 0;
    std::string manual_wire_feed_port = "DO_1";
    int manual_wire_feed_bias = 0;
    bool manual_wire_feed_enabled = false;

    int manual_retract_type = 0;
    std::string manual_retract_port = "DO_1";
    int manual_retract_bias = 0;
    bool manual_retract_enabled = false;

    int adhesion_detection_en_type = 0;
    std::string adhesion_detection_en_port = "DO_1";
    int adhesion_detection_en_bias = 0;
    bool adhesion_detection_en_enabled = false;  // JSON key "adhesion_detection_enabled"

    int descent_signal_type = 0;
    std::string descent_signal_port = "DO_1";
    int descent_signal_bias = 0;
    bool descent_signal_enabled = false;

    int swing_job_type = 0;
    std::string swing_job_port;
    int swing_job_bias = 0;
    bool swing_job_enabled = false;

    int process_job_type = 0;
    std::string process_job_port;
    int process_job_bias = 0;
    bool process_job_enabled = false;

    int power_feedback_type = 0;
    std::string power_feedback_port = "AI";
    int power_feedback_bias = 0;
    bool power_feedback_enabled = false;

    int light_feedback_type = 0;
    std::string light_feedback_port = "DI_1";
    int light_feedback_bias = 0;
    bool light_feedback_enabled = false;

    int laser_alarm_type = 0;
    std::string laser_alarm_port = "DI_1";
    int laser_alarm_bias = 0;
    bool laser_alarm_enabled = false;

    int shield_gas_feedback_type = 0;
    std::string shield_gas_feedback_port = "DI_1";
    int shield_gas_feedback_bias = 0;
    bool shield_gas_feedback_enabled = false;

    // Read as an analogue value, although its default port is a digital input.
    int wire_speed_feedback_type = 0;
    std::string wire_speed_feedback_port = "DI_1";
    int wire_speed_feedback_bias = 0;
    bool wire_speed_feedback_enabled = false;

    int wire_feed_feedback_type = 0;
    std::string wire_feed_feedback_port = "DI_1";
    int wire_feed_feedback_bias = 0;
    bool wire_feed_feedback_enabled = false;

    int wire_feeder_alarm_type = 0;
    bool wire_feeder_alarm_enabled = false;
    std::string wire_feeder_alarm_port = "DI_1";
    int wire_feeder_alarm_bias = 0;

    int adhesion_detection_feedback_type = 0;
    bool adhesion_detection_feedback_enabled = false;
    std::string adhesion_detection_feedback_port = "DI_1";
    int adhesion_detection_feedback_bias = 0;

    int external_alarm_type = 0;
    bool external_alarm_enabled = false;
    std::string external_alarm_port = "DI_1";
    int external_alarm_bias = 0;

  private:
    struct Channel;
    static const Channel kChannels[];

    void readChannel(const kemra::JsonRef& in, const Channel& channel);
    void normaliseBiases();
    static void readIntIfPresent(const kemra::JsonRef& in, const char* key, int& member);
    static void readIntOrZero(const kemra::JsonRef& in, const char* key, int& member);
};

// The 37 process parameters of one data set; the member name is the JSON key.
struct LsParam {
    int laser_power_start = 600;  // W
    int frequency_start = 100;    // Hz
    int duty_cycle_start = 100;   // %
    int ramp_mode_start = 2;
    int ramp_value_start = 200;  // ms
    int delay_time_start = 50;   // ms
    int welding_speed = 20;      // mm/s
    int laser_power_weld = 1200;
    int frequency_weld = 500;
    int duty_cycle_weld = 80;
    int laser_power_end = 600;
    int frequency_end = 1000;
    int duty_cycle_end = 100;
    int ramp_mode_end = 2;
    int ramp_value_end = 200;
    int delay_time_end = 50;
    int laser_off_mode = 1;  // 0 advance, 1 delay
    bool wire_feed_enable_start = false;
    int feeding_speed_start = 10;
    int wire_mode_start = 0;  // 0 advance, 1 delay
    int wire_feed_time_start = 100;
    int feeding_speed_run = 10;
    bool wire_feed_enable_end = false;
    int wire_speed_end = 10;
    int wire_mode_end = 0;  // 0 advance, 1 delay
    int wire_feed_time_end = 100;
    bool wire_stick_enable_end = false;
    bool wire_retraction_end = false;
    int wire_retract_end = 30;
    int wire_retract_time_end = 100;
    bool wire_fill_com_end = false;
    int fill_delay_time_end = 50;
    int fill_wire_speed_end = 30;
    int fill_wire_time_end = 100;
    int work_mode = 0;    // 0 continuous, 1 job
    int swing_job = 0;    // 0..99
    int process_job = 0;  // 0..99
};

// One process data set.
struct LsData {
    std::string LsDataID = "LsData1";
    std::string Tips;
    LsParam params;
};

// Record object of one set: the 37 parameters, "LsDataID" and "Tips".
Json::Value serializeLsParam(const LsParam& param);
Json::Value serializeLsData(const LsData& data);
// Fill the record in place; false when the reader failed part way (the fields not yet read
// keep their values). No exception leaves them.
bool deserializeLsParam(const kemra::JsonRef& in, LsParam& param);
bool deserializeLsData(const kemra::JsonRef& in, LsData& data);

// The process data sets "LsData1" to "LsData30", keyed by name.
class LaserWeldParameters : public kemra::JsonInterface {
  public:
    Json::Value serialize() const override;
    // Merges the sets found in the table object. A set that cannot be read whole is not
    // stored and the answer is false; the other sets are still merged.
    bool deserialize(const kemra::JsonRef& in) override;
    // The same merge, from the member "set_weld_param_list_config" of a command payload.
    bool fromCommand(const kemra::JsonRef& in);

    std::map<std::string, LsData> ls_data;

  private:
    bool mergeSets(const kemra::JsonRef& table);
};

// Characteristic curves: command value (x) to physical value (y), plus the node count the
// user configured. A count may exceed the points held; nothing reads past the points.
class LaserWeldCurve : public kemra::JsonInterface {
  public:
    using Points = std::map<double, int>;

    Json::Value serialize() const override;
    // False when unreadable; a curve is replaced only when its whole array was read.
    bool deserialize(const kemra::JsonRef& in) override;

    // Each replaces one curve and its count from the service payload and answers true.
    // A reader failure throws to the caller and leaves the curve and its count unchanged.
    bool PowerUpdate(const kemra::JsonRef& in);
    bool FeedUpdate(const kemra::JsonRef& in);
    bool DutycycleUpdate(const kemra::JsonRef& in);
    bool FrequencyUpdate(const kemra::JsonRef& in);

    int laser_power_node = 0;
    int laser_feed_node = 0;
    int laser_dutycycle_node = 0;
    int laser_frequency_node = 0;
    Points power_nodes_data{{1.0, 600}, {5.0, 3000}};                    // W
    Points feed_nodes_data{{1200.0, 50}, {2500.0, 100}, {5000.0, 200}};  // mm/s
    Points dutycycle_nodes_data{{500.0, 10}, {5000.0, 100}};             // %
    Points frequency_nodes_data{{250.0, 100}, {5000.0, 2000}};           // Hz
};

// One row of a speed-matching table: the outputs to use at a path speed.
struct PowerDataRow {
    int speed = 0;
    int power = 0;
    int frequency = 0;
    int dutycycle = 0;
};

// One speed-matching table; the enables say which outputs the matching sets.
struct PowerData {
    std::string PowerDataID = "PowerData1";
    bool power_enable = false;
    bool frequency_enable = false;
    bool dutycycle_enable = false;
    std::map<int, PowerDataRow> power_data;  // by row index, from 0 in input order
};

// The speed-matching tables by name ("PowerData1" ...).
class LaserWeldParamMatch : public kemra::JsonInterface {
  public:
    Json::Value serialize() const override;
    // Reads each named table whole; stops at the first unreadable one and answers false,
    // keeping the tables stored before it.
    bool deserialize(const kemra::JsonRef& in) override;

    static Json::Value serializePatchParamData(const PowerData& data);
    static bool deserializeMatchParam(const kemra::JsonRef& in, PowerData& out);

    std::map<std::string, PowerData> param_match;
};

// Monitored process values.
class LaserWeldMonitorData : public kemra::JsonInterface {
  public:
    Json::Value serialize() const override;
    bool deserialize(const kemra::JsonRef& in) override;

    double laser_power = 0.0;
    double laser_frequency = 0.0;
    double laser_dutycycle = 0.0;
    double laser_wirespeed = 0.0;
    double laser_weldspeed = 0.0;
};

}  // namespace laserweld
