/*
 * Describes each IO channel by pointers to the configuration fields that hold its type, port, bias
 * and enabled flag, so that one set of functions can serve them all. The constants are fixed at
 * compile time and hold no settings themselves; channelOf applies one to a configuration and
 * yields an IOChannel with the actual values. Callers pick a constant, fetch a configuration copy,
 * resolve the channel and only then touch a port. An IOChannel owns its values, so it outlives the
 * copy it came from but does not follow later changes.
 */
#pragma once
// The channels of the weld IO configuration as the IO-driven machines use them, and the
// lookup of the configuration, which the machines copy afresh for every operation.

#include <optional>
#include <string>

#include "module/lumvex_data_def.h"

// One channel of a configuration copy.
struct IOChannel {
    // One of the CHANNEL_ codes: 0 native, 1 group, 2 register. It comes unchecked from the
    // configuration, so code that branches on it needs an answer for other numbers too.
    int type = 0;
    std::string port;
    // Passed on only to the register helpers; the native and group port calls do not receive it.
    int bias = 0;
    bool enabled = true;  // channels without an enabled flag are always used
};

// Where a channel's fields sit in the configuration; no enabled field: always used.
struct ChannelFields {
    using Config = laserweld::LaserWeldIOConfig;
    // These are pointers to members, not addresses in one object: they gain a value only when
    // applied to a configuration with `.*`, so one constant fits any copy.
    int Config::*type;
    std::string Config::*port;
    int Config::*bias;
    // The only pointer of the four that may be null; channelOf applies the other three without a
    // test.
    bool Config::*enabled;
};

namespace io_channels {

using C = laserweld::LaserWeldIOConfig;

// The initialisers follow the field order type, port, bias, enabled. Type and bias are both int
// members, so swapping them would still compile and misread the channel.
inline constexpr ChannelFields kLaserEnable{&C::laser_enable_type, &C::laser_enable_port,
                                            &C::laser_enable_bias, nullptr};
// Serves both overloads of setLaserPower: a native type takes only the double, a group type only
// the int, and a register takes either one that its compatibility check allows.
inline constexpr ChannelFields kPower{&C::power_type, &C::power_port, &C::power_bias,
                                      &C::power_enabled};
inline constexpr ChannelFields kFrequency{&C::frequency_type, &C::frequency_port,
                                          &C::frequency_bias, &C::frequency_enabled};
inline constexpr ChannelFields kDutyCycle{&C::duty_cycle_type, &C::duty_cycle_port,
                                          &C::duty_cycle_bias, &C::duty_cycle_enabled};
inline constexpr ChannelFields kRedLight{&C::red_light_type, &C::red_light_port, &C::red_light_bias,
                                         &C::red_light_enabled};
inline constexpr ChannelFields kGasProtect{&C::gas_protect_type, &C::gas_protect_port,
                                           &C::gas_protect_bias, nullptr};
inline constexpr ChannelFields kWireSpeed{&C::wire_speed_type, &C::wire_speed_port,
                                          &C::wire_speed_bias, &C::wire_speed_enabled};
// Written by both machines. The wire machine respects the enabled flag, while the welding machine
// removes it through alwaysUsed.
inline constexpr ChannelFields kWireFeed{&C::wire_feed_type, &C::wire_feed_port, &C::wire_feed_bias,
                                         &C::wire_feed_enabled};
inline constexpr ChannelFields kRetractDirection{
    &C::retract_direction_type, &C::retract_direction_port, &C::retract_direction_bias,
    &C::retract_direction_enabled};
inline constexpr ChannelFields kManualWireFeed{&C::manual_wire_feed_type, &C::manual_wire_feed_port,
                                               &C::manual_wire_feed_bias,
                                               &C::manual_wire_feed_enabled};
inline constexpr ChannelFields kManualRetract{&C::manual_retract_type, &C::manual_retract_port,
                                              &C::manual_retract_bias, &C::manual_retract_enabled};
inline constexpr ChannelFields kAdhesionDetectionEn{
    &C::adhesion_detection_en_type, &C::adhesion_detection_en_port, &C::adhesion_detection_en_bias,
    &C::adhesion_detection_en_enabled};
inline constexpr ChannelFields kDescentSignal{&C::descent_signal_type, &C::descent_signal_port,
                                              &C::descent_signal_bias, &C::descent_signal_enabled};
inline constexpr ChannelFields kSwingJob{&C::swing_job_type, &C::swing_job_port, &C::swing_job_bias,
                                         &C::swing_job_enabled};
inline constexpr ChannelFields kProcessJob{&C::process_job_type, &C::process_job_port,
                                           &C::process_job_bias, &C::process_job_enabled};
// Readable as a double from a native or register channel and as an int from a group channel only.
inline constexpr ChannelFields kPowerFeedback{&C::power_feedback_type, &C::power_feedback_port,
                                              &C::power_feedback_bias, &C::power_feedback_enabled};
inline constexpr ChannelFields kLightFeedback{&C::light_feedback_type, &C::light_feedback_port,
                                              &C::light_feedback_bias, &C::light_feedback_enabled};
inline constexpr ChannelFields kLaserAlarm{&C::laser_alarm_type, &C::laser_alarm_port,
                                           &C::laser_alarm_bias, &C::laser_alarm_enabled};
inline constexpr ChannelFields kShieldGasFeedback{
    &C::shield_gas_feedback_type, &C::shield_gas_feedback_port, &C::shield_gas_feedback_bias,
    &C::shield_gas_feedback_enabled};
inline constexpr ChannelFields kWireSpeedFeedback{
    &C::wire_speed_feedback_type, &C::wire_speed_feedback_port, &C::wire_speed_feedback_bias,
    &C::wire_speed_feedback_enabled};
// Read by both machines with a different outcome when disabled: the welding machine stores false,
// the wire machine leaves the caller's value alone.
inline constexpr ChannelFields kWireFeedFeedback{
    &C::wire_feed_feedback_type, &C::wire_feed_feedback_port, &C::wire_feed_feedback_bias,
    &C::wire_feed_feedback_enabled};
inline constexpr ChannelFields kWireFeederAlarm{
    &C::wire_feeder_alarm_type, &C::wire_feeder_alarm_port, &C::wire_feeder_alarm_bias,
    &C::wire_feeder_alarm_enabled};
inline constexpr ChannelFields kAdhesionDetectionFeedback{
    &C::adhesion_detection_feedback_type, &C::adhesion_detection_feedback_port,
    &C::adhesion_detection_feedback_bias, &C::adhesion_detection_feedback_enabled};
inline constexpr ChannelFields kExternalAlarm{&C::external_alarm_type, &C::external_alarm_port,
                                              &C::external_alarm_bias, &C::external_alarm_enabled};

}  // namespace io_channels

IOChannel channelOf(const laserweld::LaserWeldIOConfig& config, const ChannelFields& fields);

// A copy of "weld_io_config"; none (logged) when the object is missing or of another type.
std::optional<laserweld::LaserWeldIOConfig> ioConfigCopy();
// The type of one channel, read in place; none (logged) when the object is missing.
std::optional<int> ioChannelType(int laserweld::LaserWeldIOConfig::*type);
