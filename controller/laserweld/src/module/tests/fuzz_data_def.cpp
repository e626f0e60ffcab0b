// Arbitrary bytes through JSON parsing and every value type's reader, then its writer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "g3log/g3log.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/user_log.h"

namespace {

template <typename T>
void readAndWrite(const Json::Value& doc) {
    T value;
    value.deserialize(kemra::JsonRef(doc));
    value.serialize();
}

// The curve updates throw on unreadable payloads by design; the live curve must stay whole.
void updateCurves(const Json::Value& doc) {
    laserweld::LaserWeldCurve curve;
    using Update = bool (laserweld::LaserWeldCurve::*)(const kemra::JsonRef&);
    for (Update update :
         {&laserweld::LaserWeldCurve::PowerUpdate, &laserweld::LaserWeldCurve::FeedUpdate,
          &laserweld::LaserWeldCurve::DutycycleUpdate,
          &laserweld::LaserWeldCurve::FrequencyUpdate}) {
        try {
            (curve.*update)(kemra::JsonRef(doc));
        } catch (const std::exception&) {
        }
    }
    curve.serialize();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g3::setSink([](int, const std::string&) {});
    g3::setThreshold(g3::DEBUG.value);  // the log lines are built too
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::CharReaderBuilder builder;
    builder["allowSpecialFloats"] = true;  // NaN and infinities reach the readers too
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* text = reinterpret_cast<const char*>(data);
    Json::Value doc;
    std::string errors;
    if (!reader->parse(text, text + size, &doc, &errors))
        return 0;

    readAndWrite<laserweld::LaserWeldSettingConfig>(doc);
    readAndWrite<laserweld::LaserWeldIOConfig>(doc);
    readAndWrite<laserweld::LaserWeldParameters>(doc);
    readAndWrite<laserweld::LaserWeldCurve>(doc);
    readAndWrite<laserweld::LaserWeldParamMatch>(doc);
    readAndWrite<laserweld::LaserWeldMonitorData>(doc);
    laserweld::LaserWeldParameters params;
    params.fromCommand(kemra::JsonRef(doc));
    params.serialize();
    updateCurves(doc);
    tarnel_api::user_log::sim::clear();
    return 0;
}
