/*
 * Subscribes a logging callback to point changes; the event and the callback are set on the data
 * before it is registered.
 */
#include "hook/hooks.h"

#include "g3log/g3log.h"

void HooksLaserWeld() {
    tarnel_api::hooks::HookDataAPI data;
    data.SetEvent(tarnel_api::hooks::HOOK_POINT_CHANGED);
    data.SetHook(HooksLaserWeld_OnHook);
    const int id = tarnel_api::hooks::RegisterHooksAPI(data);
    LOG(INFO) << "register hook id:" << id;
}

void HooksLaserWeld_OnHook(std::shared_ptr<const tarnel_api::hooks::HookArgsBaseAPI> args) {
    // The cast gives null both for null arguments and for another argument type, so one branch
    // covers both.
    auto point = std::dynamic_pointer_cast<const tarnel_api::hooks::HookPointArgsAPI>(args);
    if (!point) {
        LOG(ERROR) << "this is point change callback: nullptr";
        return;
    }
    LOG(INFO) << point->GetPointName() << " operate:" << point->GetOperate();
}
