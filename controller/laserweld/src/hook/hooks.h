#pragma once
// The plugin's logging hook on the runtime's point-change event (hook event 1).

#include <memory>

#include "tarnel_api/hooks.h"

// Registers HooksLaserWeld_OnHook for hook event 1 and logs the id the runtime answered.
void HooksLaserWeld();

// Logs the changed point's name and operation; changes nothing.
void HooksLaserWeld_OnHook(std::shared_ptr<const tarnel_api::hooks::HookArgsBaseAPI> args);
