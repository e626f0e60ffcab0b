#pragma once
// Small instructions for the runner's tests, registered once per process; what they do is
// written to one shared log ("prepare Mark a", "Mark a", "start 12", ...).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace fake {

void registerInstructions();

std::vector<std::string> log();
void clearLog();
bool logged(const std::string& entry);
// Trigger time of FakeMove, in seconds before the target (negative: no trigger).
void setTriggerTime(double seconds);

// True once `condition` holds; false when `timeout` passes first.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace fake
