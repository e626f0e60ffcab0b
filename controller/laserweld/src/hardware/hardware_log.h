#pragma once
// Log lines of the hardware code: "LASERWELD::<source file>:<line>" then the text.

#include "g3log/g3log.h"

namespace hardware_log {

// The file name without its folders.
constexpr const char* baseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/')
            base = p + 1;
    }
    return base;
}

}  // namespace hardware_log

#define HW_LOG(level) \
    LOG(level) << "LASERWELD::" << hardware_log::baseName(__FILE__) << ":" << __LINE__
// The same with a blank after the prefix, as the user-log report lines have it.
#define HW_LOG_REPORT(level) \
    LOG(level) << "LASERWELD:: " << hardware_log::baseName(__FILE__) << ":" << __LINE__
