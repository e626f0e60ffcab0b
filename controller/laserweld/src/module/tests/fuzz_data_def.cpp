// Arbitrary bytes through JSON parsing and every value type's reader, then its writer.
// Inputs starting with '{' or '[' are parsed as JSON text; any other input drives a small
// generator of JSON values that uses the types' own keys, so that deep members are reached
// without a seed corpus.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "g3log/g3log.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/user_log.h"

namespace {

using namespace laserweld;

// Filled once before the first input and only read afterwards. It must not be empty, because the
// generator takes an index modulo its size.
std::vector<std::string>& vocabulary() {
    static std::vector<std::string> words;
    return words;
}

void addKeys(const Json::Value& object) {
    for (const std::string& key : object.getMemberNames())
        vocabulary().push_back(key);
}

void buildVocabulary() {
    // Default objects are written out and their keys collected, so a key added to a writer reaches
    // the generator without a change here.
    addKeys(LaserWeldSettingConfig{}.serialize());
    addKeys(LaserWeldIOConfig{}.serialize());
    addKeys(LaserWeldCurve{}.serialize());
    addKeys(LaserWeldMonitorData{}.serialize());
    addKeys(serializeLsData(LsData{}));
    addKeys(LaserWeldParamMatch::serializePatchParamData(PowerData{}));
    // Keys the default objects may not show, along with near misses of the recipe names such as
    // LsData0, LsData05 and LsData31, which lie just outside the range added below.
    for (const char* key :
         {"extension_delay", "set_weld_param_list_config", "set_weld_curve_power_config",
          "set_weld_curve_feed_config", "set_weld_curve_dutycycle_config",
          "set_weld_curve_frequency_config", "adhesion_detection_en_enabled", "PowerData1",
          "PowerData10", "LsData0", "LsData05", "LsData31"}) {
        vocabulary().push_back(key);
    }
    for (int n = 1; n <= 30; ++n)
        vocabulary().push_back("LsData" + std::to_string(n));
}

class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Past the end it delivers zeros and never fails. Zero selects a null value and a count of
    // zero, so the generator soon stops once the input is used up.
    uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    template <typename T>
    T take() {
        T value{};
        uint8_t raw[sizeof(T)];
        for (uint8_t& b : raw)
            b = next();
        // Copied byte by byte because the input has no particular alignment; any bit pattern can
        // result.
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

  private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

Json::Value generate(Bytes& in, int depth) {
    const uint8_t kind = in.next();
    // Kinds 6 and 7 are the array and the object. Below depth 4 they are no longer offered, which
    // bounds the recursion whatever the input says.
    switch (kind % (depth > 4 ? 6 : 8)) {
        case 0:
            return Json::Value();
        case 1:
            // The top bit picks the value, independent of the kind: at depth 0 the byte 1 gives
            // false and 129 gives true, as both leave 1 modulo 8.
            return Json::Value((kind & 0x80) != 0);
        case 2:
            // The shift of 0 to 63 bits spreads the numbers over all magnitudes; without it nearly
            // all would be huge and fail range checks early.
            return Json::Value(static_cast<Json::Int64>(in.take<int64_t>() >> (in.next() % 64)));
        case 3:
            return Json::Value(static_cast<Json::UInt64>(in.take<uint64_t>()));
        case 4:
            return Json::Value(in.take<double>());  // NaN and infinities included
        case 5: {
            const std::vector<std::string>& words = vocabulary();
            return Json::Value(words[in.next() % words.size()]);
        }
        case 6: {
            Json::Value array(Json::arrayValue);
            for (int i = in.next() % 6; i > 0; --i)
                array.append(generate(in, depth + 1));
            return array;
        }
        default: {
            const std::vector<std::string>& words = vocabulary();
            Json::Value object(Json::objectValue);
            for (int i = in.next() % 8; i > 0; --i) {
                // Two bytes, so that words past the first 256 can be chosen as keys. A key drawn
                // twice keeps the later value.
                const std::string& key = words[(in.next() << 8 | in.next()) % words.size()];
                object[key] = generate(in, depth + 1);
            }
            return object;
        }
    }
}

bool parse(const uint8_t* data, size_t size, Json::Value& doc) {
    Json::CharReaderBuilder builder;
    builder["allowSpecialFloats"] = true;  // NaN and infinities reach the readers too
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* text = reinterpret_cast<const char*>(data);
    std::string errors;
    // The end is passed explicitly because the input isn't zero-terminated.
    return reader->parse(text, text + size, &doc, &errors);
}

template <typename T>
void readAndWrite(const Json::Value& doc) {
    // The written result is dropped: what counts is that neither direction crashes. Nothing is
    // caught here, so an exception from a reader ends the run as a finding.
    T value;
    value.deserialize(kemra::JsonRef(doc));
    value.serialize();
}

// The curve updates throw on unreadable payloads by design.
void updateCurves(const Json::Value& doc) {
    // One curve goes through all four updates, so each starts from what the earlier ones left,
    // including those that threw midway, and the writer has to cope with the outcome.
    LaserWeldCurve curve;
    using Update = bool (LaserWeldCurve::*)(const kemra::JsonRef&);
    for (Update update : {&LaserWeldCurve::PowerUpdate, &LaserWeldCurve::FeedUpdate,
                          &LaserWeldCurve::DutycycleUpdate, &LaserWeldCurve::FrequencyUpdate}) {
        try {
            (curve.*update)(kemra::JsonRef(doc));
        } catch (const std::exception&) {
        }
    }
    curve.serialize();
}

}  // namespace

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Lines are formatted and then thrown away, which keeps the output readable.
    g3::setSink([](int, const std::string&) {});
    g3::setThreshold(g3::DEBUG.value);  // the log lines are built too
    buildVocabulary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::Value doc;
    // The size is tested first, as an empty input has no first byte to read.
    if (size > 0 && (data[0] == '{' || data[0] == '[')) {
        // Text that doesn't parse has no document to read, so the input ends here.
        if (!parse(data, size, doc))
            return 0;
    } else {
        Bytes bytes(data, size);
        doc = generate(bytes, 0);
    }

    readAndWrite<LaserWeldSettingConfig>(doc);
    readAndWrite<LaserWeldIOConfig>(doc);
    readAndWrite<LaserWeldParameters>(doc);
    readAndWrite<LaserWeldCurve>(doc);
    readAndWrite<LaserWeldParamMatch>(doc);
    readAndWrite<LaserWeldMonitorData>(doc);
    LaserWeldParameters params;
    // A second way into the parameters besides deserialize, run on an object of its own.
    params.fromCommand(kemra::JsonRef(doc));
    params.serialize();
    updateCurves(doc);
    // Inputs share one process, so messages left in the simulated user log would pile up from one
    // input to the next.
    tarnel_api::user_log::sim::clear();
    return 0;
}
