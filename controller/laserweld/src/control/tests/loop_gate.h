#pragma once
// Holds the control core's event loop in a step of the test's own until released: a step that
// is running there at the moment of a stop or a switch-off.

#include <functional>
#include <future>
#include <memory>
#include <utility>

#include "control/laser_weld_control.h"

class LoopGate {
  public:
    // The step calls `hold` where it waits for the release; the gate's constructor returns
    // once the step got there.
    using Step = std::function<void(const std::function<void()>& hold)>;

    explicit LoopGate(
        LaserWeldControl& control, Step step = [](const std::function<void()>& hold) { hold(); }) {
        std::shared_future<void> released = m_release.get_future().share();
        auto entered = std::make_shared<std::promise<void>>();
        std::future<void> held = entered->get_future();
        control.queueInLoop([released, entered, step = std::move(step)] {
            step([&] {
                entered->set_value();
                released.wait();
            });
        });
        held.wait();
    }
    // A gate never released would hold the loop past the test.
    ~LoopGate() { release(); }
    LoopGate(const LoopGate&) = delete;
    LoopGate& operator=(const LoopGate&) = delete;

    void release() {
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

  private:
    std::promise<void> m_release;
    bool m_released = false;
};
