#pragma once
// One line of the plugin's log (console and log file) at error, warning or info level. Stream
// the items into the returned line; it is written when the full expression ends.

#include "venkit/logmanager.h"

namespace pagelog {

venkit::QFLog error();
venkit::QFLog warning();
venkit::QFLog info();

}  // namespace pagelog
