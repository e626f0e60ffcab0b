#pragma once
// A test board with every kind of port the machines use, the "weld_io_config" data object,
// and small helpers for the case tables.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "g3log/capture.h"
#include "hardware/analog_hardware/io_channels.h"
#include "kemra/data_object.h"
#include "module/lumvex_data_def.h"
#include "tarnel_api/io.h"
#include "tarnel_api/user_log.h"
#include "tarnel_api/utils.h"

namespace hwtest {

namespace board = tarnel_api::io::sim;
namespace ul = tarnel_api::user_log;
using Config = laserweld::LaserWeldIOConfig;
using Configure = std::function<void(Config&)>;

inline const char* const kBoard = R"({
  "signals": {
    "AO": {"AO_P": 0, "AO_F": 0, "AO_D": 0, "AO_W": 0},
    "DO": {"DO_EN": false, "DO_GAS": false, "DO_RED": false, "DO_FEED": false,
           "DO_RETRACT": false, "DO_MFEED": false, "DO_MRETRACT": false, "DO_STICK": false,
           "DO_DESCENT": false},
    "GO": {"GO_P": 0, "GO_W": 0, "GO_JOB": 0},
    "AI": {"AI_P": 0, "AI_W": 0},
    "DI": {"DI_LIGHT": false, "DI_ALARM": false, "DI_GAS": false, "DI_WFEED": false,
           "DI_WALARM": false, "DI_STICK": false, "DI_READY": false},
    "GI": {"GI_P": 0, "GI_W": 0}
  },
  "registers": {
    "R_AO": {"type": "float", "size": 4, "io": ["AO"]},
    "R_GO": {"type": "int32", "size": 4, "io": ["GO"]},
    "R_AOGO_RO": {"type": "float", "size": 4, "writable": false, "io": ["AO", "GO"]},
    "R_DO": {"type": "bool", "size": 4, "io": ["DO"]},
    "R_DO_RO": {"type": "bool", "size": 4, "writable": false, "io": ["DO"]},
    "R_DI": {"type": "bit", "size": 4, "writable": false, "io": ["DI"]},
    "R_AI": {"type": "float", "size": 4, "writable": false, "io": ["AI"]},
    "R_GI": {"type": "int32", "size": 4, "writable": false, "io": ["GI"]},
    "T_BOOL": {"type": "bool", "size": 2},
    "T_BIT": {"type": "bit", "size": 2},
    "T_I16": {"type": "int16", "size": 2},
    "T_I32": {"type": "int32", "size": 2},
    "T_F": {"type": "float", "size": 2},
    "T_BYTE": {"type": "byte", "size": 2},
    "T_ODD": {"type": "word", "size": 2}
  }
})";

inline Json::Value parse(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(tarnel_api::utils::LoadFromStringAPI(text, value));
    return value;
}

using IOConfigObject = kemra::CustomDataObject<Config>;

// Every test starts from the test board, an empty user log and the default IO configuration.
class HardwareTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(board::loadBoard(parse(kBoard), &error)) << error;
        ul::sim::clear();
        ioConfig = std::make_shared<IOConfigObject>(
            laserweld::WELD_IO_CONFIG, Config{}, [](const Config&) { return Json::Value(); },
            [](const kemra::JsonRef&, Config&) { return false; });
        ASSERT_TRUE(kemra::data::mgr().add(ioConfig));
    }

    void TearDown() override {
        ul::sim::setListener(nullptr);
        ul::sim::clear();
        kemra::data::mgr().clear();
        board::loadBoard(Json::objectValue);
    }

    // Changes the live configuration as the data service would, and forgets the board's log.
    void configure(const Configure& change) {
        ioConfig->modify([&](Config& c) { change(c); });
        ioConfig->trigger(kemra::EVENT_VALUE_CHANGED);
    }

    void resetConfig(const Configure& change) {
        ioConfig->set(Config{});
        configure(change);
        board::clearLog();
        ul::sim::clear();
    }

    std::shared_ptr<IOConfigObject> ioConfig;
};

// A channel wired to `port` with the given type (and bias), or not enabled.
inline Configure wire(const ChannelFields& fields, int type, const std::string& port, int bias = 0,
                      bool enabled = true) {
    return [=](Config& c) {
        c.*fields.type = type;
        c.*fields.port = port;
        c.*fields.bias = bias;
        if (fields.enabled)
            c.*fields.enabled = enabled;
    };
}

inline Configure off(const ChannelFields& fields, int type, const std::string& port) {
    return wire(fields, type, port, 0, false);
}

inline Configure both(Configure a, Configure b) {
    return [a, b](Config& c) {
        a(c);
        b(c);
    };
}

// A write as the board logs it.
struct Written {
    board::Kind kind;
    std::string name;
    int index;
    double value;
};

inline std::vector<Written> boardWrites() {
    std::vector<Written> out;
    for (const auto& w : board::writes())
        out.push_back({w.kind, w.name, w.index, w.value});
    return out;
}

inline bool operator==(const Written& a, const Written& b) {
    return a.kind == b.kind && a.name == b.name && a.index == b.index &&
           (a.value == b.value || (a.value != a.value && b.value != b.value));
}

inline std::ostream& operator<<(std::ostream& os, const Written& w) {
    return os << "{" << static_cast<int>(w.kind) << " " << w.name << "[" << w.index
              << "]=" << w.value << "}";
}

// User-log reports as (key, argument) pairs; every one must be 1003101.
inline std::vector<std::pair<std::string, std::string>> portReports() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : ul::sim::reports()) {
        EXPECT_EQ(r.id, 1003101) << r.key;
        out.emplace_back(r.key, r.arg);
    }
    return out;
}

// Calls of one machine operation for the case tables.
template <typename M>
using Setter = std::function<int(M&)>;
template <typename M>
using Getter = std::function<int(M&, double&)>;

template <typename M, typename T>
Setter<M> setter(int (M::*op)(const T&), T value) {
    return [op, value](M& m) { return (m.*op)(value); };
}

// The out-value travels as a double: preset from `out`, read back into it.
template <typename M, typename T>
Getter<M> getter(int (M::*op)(T*)) {
    return [op](M& m, double& out) {
        T value = static_cast<T>(out);
        const int rc = (m.*op)(&value);
        out = static_cast<double>(value);
        return rc;
    };
}

}  // namespace hwtest
