#pragma once
// Log lines of the control code: "[LASERWELD::<function>:<line>]:" then the text.

#include "g3log/g3log.h"

#define LW_LOG(level) LOG(level) << "[LASERWELD::" << __func__ << ":" << __LINE__ << "]:"
