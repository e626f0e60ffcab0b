/*
 * Looks up the shared weld IO configuration and turns its flat fields into channel values through
 * pointers to members. ioConfigCopy hands out a full copy, so a caller works on its own set of
 * fields, while ioChannelType takes out one int without copying the rest.
 */
#include "hardware/analog_hardware/io_channels.h"

#include "g3log/g3log.h"
#include "kemra/data_object.h"

namespace {

std::shared_ptr<kemra::TDataObject<laserweld::LaserWeldIOConfig>> ioConfigObject() {
    auto object = kemra::dataObject<laserweld::LaserWeldIOConfig>(laserweld::WELD_IO_CONFIG);
    if (!object) {
        LOG(ERROR) << "weld_io_config not found, no port is driven";
    }
    return object;
}

}  // namespace

IOChannel channelOf(const laserweld::LaserWeldIOConfig& config, const ChannelFields& fields) {
    // The null test must come first, since applying a null member pointer is undefined behaviour.
    return {config.*fields.type, config.*fields.port, config.*fields.bias,
            fields.enabled == nullptr || config.*fields.enabled};
}

std::optional<laserweld::LaserWeldIOConfig> ioConfigCopy() {
    auto object = ioConfigObject();
    if (!object)
        return std::nullopt;
    return object->get();
}

std::optional<int> ioChannelType(int laserweld::LaserWeldIOConfig::*type) {
    auto object = ioConfigObject();
    if (!object)
        return std::nullopt;
    return object->modify([type](const laserweld::LaserWeldIOConfig& c) { return c.*type; });
}
