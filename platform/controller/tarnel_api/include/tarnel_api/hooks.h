#pragma once
// Hooks: callbacks that the runtime calls on events of program execution.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarnel_api::hooks {

enum HookEventAPI {
    HOOK_POINT_CHANGED = 1,  // a robot point was changed
    HOOK_PP_TO_MAIN = 2,     // program pointer moved to the main routine
    HOOK_PP_TO_LINE = 3,     // program pointer moved to a line
    HOOK_PP_TO_FUNC = 4,     // program pointer moved to a routine
    HOOK_START_RUN = 5,      // a run starts, also when a paused program continues
    HOOK_PAUSE_RUN = 6,
    HOOK_STOP_RUN = 7,
};

enum RunTypeAPI {
    RUN_TYPE_NORMAL = 0,
};

// Base of the argument objects that the runtime passes to a hook.
class HookArgsBaseAPI {
  public:
    virtual ~HookArgsBaseAPI() = default;
};

// Arguments of HOOK_POINT_CHANGED.
class HookPointArgsAPI : public HookArgsBaseAPI {
  public:
    HookPointArgsAPI(std::string point_name, int operate)
        : m_pointName(std::move(point_name)), m_operate(operate) {}
    std::string GetPointName() const { return m_pointName; }
    int GetOperate() const { return m_operate; }

  private:
    std::string m_pointName;
    int m_operate;
};

using HookCallbackAPI = std::function<void(std::shared_ptr<const HookArgsBaseAPI>)>;

// What to register: the event, the hook and, for HOOK_START_RUN, a run type and a second
// callback for a pause that arrives while the hook still runs.
class HookDataAPI {
  public:
    void SetEvent(HookEventAPI event) { m_event = event; }
    void SetRunType(RunTypeAPI type) {
        m_runType = type;
        m_runTypeSet = true;
    }
    void SetHook(const HookCallbackAPI& hook) { m_hook = hook; }
    void SetHookPause(const HookCallbackAPI& hook) { m_hookPause = hook; }

    HookEventAPI GetEvent() const { return m_event; }
    bool HasRunType() const { return m_runTypeSet; }
    RunTypeAPI GetRunType() const { return m_runType; }
    const HookCallbackAPI& GetHook() const { return m_hook; }
    const HookCallbackAPI& GetHookPause() const { return m_hookPause; }

  private:
    HookEventAPI m_event = HOOK_POINT_CHANGED;
    RunTypeAPI m_runType = RUN_TYPE_NORMAL;
    bool m_runTypeSet = false;
    HookCallbackAPI m_hook;
    HookCallbackAPI m_hookPause;
};

// Keeps copies of the callbacks; answers the hook id (from 1 up), or -1 when refused.
int RegisterHooksAPI(const HookDataAPI& data);

// The stand-in runtime's side: the registry is process-wide. Hooks run only when a test or
// simulator raises their event, on the thread that raises it.
namespace sim {

enum class Op { Register, Fire, FirePause };

struct Call {
    Op op{};
    HookEventAPI event = HOOK_POINT_CHANGED;
    int id = 0;               // Register: the id answered
    bool runTypeSet = false;  // Register
    RunTypeAPI runType = RUN_TYPE_NORMAL;
    bool hasHook = false;   // Register
    bool hasPause = false;  // Register
    size_t callbacks = 0;   // Fire, FirePause: how many callbacks ran
    std::chrono::steady_clock::time_point time;
    std::thread::id thread;
};

std::vector<Call> calls();

// Runs the hooks of `event` in registration order on the calling thread; answers how many ran.
size_t fire(HookEventAPI event, std::shared_ptr<const HookArgsBaseAPI> args = nullptr);
// The same for the pause callbacks of `event`.
size_t firePause(HookEventAPI event, std::shared_ptr<const HookArgsBaseAPI> args = nullptr);

// From now on RegisterHooksAPI refuses (answers -1 and keeps nothing).
void failRegistrations(bool fail);
// Forgets the calls and lets registrations succeed again; the registered hooks stay.
void clear();
// Forgets every registered hook; ids start at 1 again.
void unregisterAll();

}  // namespace sim
}  // namespace tarnel_api::hooks
