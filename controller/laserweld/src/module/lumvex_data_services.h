#pragma once
// The services of the group "Lumvara" through which the pendant configures welding and works
// the equipment by hand. Each takes the request (the payload under the service's name) and
// answers {"return": code}, except set_weld_enable ({"return": bool}) and
// compute_curve_config ({"Node", "slope", "intercept"}).

#include <json/json.h>

#include <string>

namespace laserweld::services {

// User-log codes: a request refused while the cell is busy; a configuration that cannot be used.
constexpr int USER_LOG_BUSY = 1000002;
constexpr int USER_LOG_CONFIGURATION_FAILED = 1003001;

inline constexpr char SERVICE_GROUP[] = "Lumvara";

// Answer codes.
inline constexpr int RET_OK = 0;
inline constexpr int RET_REFUSED = -1;  // the control core did not act; busy virtual-weld switch
inline constexpr int RET_UNREADABLE = -101;
inline constexpr int RET_NO_OBJECT = -102;
// The object's file did not take the value: the object keeps what the file holds.
inline constexpr int RET_NOT_SAVED = RET_NO_OBJECT;
inline constexpr int RET_BAD_REGISTER = -103;
inline constexpr int RET_BUSY = -201;

using Handler = Json::Value (*)(const Json::Value& request);

struct Service {
    const char* name;
    Handler handler;
};

// The seventeen services in the order of their registration.
inline constexpr int SERVICE_COUNT = 17;
extern const Service SERVICES[SERVICE_COUNT];

// ---- configuration ----
Json::Value setWeldSettingConfig(const Json::Value& request);
Json::Value setWeldIoConfig(const Json::Value& request);
Json::Value setWeldCurvePowerConfig(const Json::Value& request);
Json::Value setWeldCurveFeedConfig(const Json::Value& request);
Json::Value setWeldCurveDutycycleConfig(const Json::Value& request);
Json::Value setWeldCurveFrequencyConfig(const Json::Value& request);
Json::Value setWeldParamListConfig(const Json::Value& request);
Json::Value setWeldParamMatchConfig(const Json::Value& request);
Json::Value setWeldEnable(const Json::Value& request);
Json::Value computeCurveConfig(const Json::Value& request);

// One register-mapped IO channel: true unless it is a register (type 2) that does not exist,
// cannot serve as `expectIoType` or, when `needWritable`, cannot be written; each failure is
// reported to the user log.
bool validateRegisterPortForIoConfig(const std::string& port, int type,
                                     const std::string& expectIoType, bool needWritable);
void reportInvalidRegisterConfig(const std::string& port, const std::string& key);

// ---- operation ----
Json::Value getVirtualWelding(const Json::Value& request);
Json::Value setVirtualWelding(const Json::Value& request);
Json::Value startLaserweldMonitor(const Json::Value& request);
Json::Value setWeldManualGas(const Json::Value& request);
Json::Value setWeldRetractWire(const Json::Value& request);
Json::Value setWeldFeedWire(const Json::Value& request);
Json::Value setWeldRedLight(const Json::Value& request);

// {"return": code}.
Json::Value answer(const Json::Value& code);
// The INFO line "receive:" with the compact request.
void logReceive(const Json::Value& request);

}  // namespace laserweld::services
