// A program's points and data file (JSON) through the runtime's reader, added to the built-in
// values as the runner adds it.

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runner/program_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* text = reinterpret_cast<const char*>(data);
    Json::Value document;
    std::string error;
    if (!reader->parse(text, text + size, &document, &error)) {
        return 0;
    }
    runner::ProgramData values = runner::ProgramData::builtIn();
    runner::readProgramData(document, values, error);
    return 0;
}
