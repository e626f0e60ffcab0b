#pragma once
// What the instruction files share: reading a line's arguments and call frame, registering a
// finished definition, and the log prefix of the instruction bodies.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "g3log/g3log.h"
#include "tarnel_api/tl_call_frame.h"
#include "tarnel_api/tl_cmd.h"

namespace laserweld::cmd {

// The file name of a source path, for log lines.
constexpr const char* sourceName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/') {
            name = p + 1;
        }
    }
    return name;
}

// The value at `index`, or null when the line has fewer values.
inline const tarnel_api::tl_cmd::SymbolVarBaseAPI* argAt(
    const tarnel_api::tl_cmd::SymbolVarList& args, size_t index) {
    return index < args.size() ? args[index].get() : nullptr;
}

inline std::string textArg(const tarnel_api::tl_cmd::SymbolVarList& args, size_t index) {
    const auto* value = argAt(args, index);
    return value ? value->GetStringVal() : std::string();
}

// An omitted value (absent, or handed over without a value) reads as `fallback`.
inline int intArg(const tarnel_api::tl_cmd::SymbolVarList& args, size_t index, int fallback) {
    const auto* value = argAt(args, index);
    return value && !value->isEmpty() ? value->GetIntVal() : fallback;
}

inline std::string taskOf(const std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI>& frame) {
    return frame ? frame->GetCmdTask() : std::string();
}

inline std::string fileOf(const std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI>& frame) {
    return frame ? frame->GetCmdFile() : std::string();
}

inline int lineOf(const std::shared_ptr<tarnel_api::tl_cmd::TLCallFrameAPI>& frame) {
    return frame ? frame->GetCmdLine() : 0;
}

// Builds the command from `config` and hands the finished command to the runtime.
inline void registerCommand(const tarnel_api::tl_cmd::TLCmdConfigAPI& config,
                            const std::vector<tarnel_api::tl_cmd::ArgTypeAPI>& params,
                            const tarnel_api::tl_cmd::CommandExecutor& executor,
                            const tarnel_api::tl_cmd::CommandExecutor& stepBack = {}) {
    tarnel_api::tl_cmd::ModernTLCmdAPI command(config);
    command.SetParams(params);
    command.SetExecutor(executor);
    if (stepBack) {
        command.SetExecutorStb(stepBack);
    }
    tarnel_api::tl_cmd::RegPluginCmdsAPI(
        std::make_shared<tarnel_api::tl_cmd::ModernTLCmdAPI>(command.Convert()));
}

}  // namespace laserweld::cmd

// "LASERWELD::<file>:<line>" then the text.
#define CMD_LOG(level) \
    LOG(level) << "LASERWELD::" << ::laserweld::cmd::sourceName(__FILE__) << ":" << __LINE__
