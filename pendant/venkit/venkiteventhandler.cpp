/*
 * Carries one event from a subscription to the subscriber's function, with a different gate in
 * each handler class: none, a single firing, a filter, or a non-null context. handleEvent is the
 * entry point and runs the function on the calling thread before it returns. An empty function is
 * skipped in each class, since calling an empty std::function throws std::bad_function_call.
 */
#include "venkit/venkiteventhandler.h"

#include <utility>

namespace venkit {

VenkitEventHandlerFunc::VenkitEventHandlerFunc(VenkitEventType type,
                                               VenkitEventHandlerFunction handler,
                                               const QString& name)
    : m_type(type), m_handler(std::move(handler)), m_name(name) {}

void VenkitEventHandlerFunc::handleEvent(const VenkitEvent& event) {
    callHandler(event);
}

void VenkitEventHandlerFunc::callHandler(const VenkitEvent& event) const {
    if (m_handler)
        m_handler(event);
}

VenkitEventHandlerOneShot::VenkitEventHandlerOneShot(VenkitEventType type,
                                                     VenkitEventHandlerFunction handler,
                                                     const QString& name)
    : VenkitEventHandlerFunc(type, std::move(handler), name) {}

// exchange stores true and returns the old value in one step, so of two simultaneous calls one
// reads false and goes on while the other reads true and returns.
void VenkitEventHandlerOneShot::handleEvent(const VenkitEvent& event) {
    // Fired before the call: a publication of the same type from inside the function must
    // not deliver to this handler a second time.
    if (m_fired.exchange(true))
        return;
    callHandler(event);
}

VenkitEventHandlerFiltered::VenkitEventHandlerFiltered(VenkitEventType type,
                                                       VenkitEventFilterFunction filter,
                                                       VenkitEventHandlerFunction handler,
                                                       const QString& name)
    : m_type(type), m_filter(std::move(filter)), m_handler(std::move(handler)), m_name(name) {}

void VenkitEventHandlerFiltered::handleEvent(const VenkitEvent& event) {
    // An empty filter accepts the event; only a filter that returns false stops it.
    if (m_filter && !m_filter(event))
        return;
    if (m_handler)
        m_handler(event);
}

VenkitEventHandlerWithContext::VenkitEventHandlerWithContext(VenkitEventType type, QObject* context,
                                                             VenkitEventHandlerFunction handler,
                                                             const QString& name)
    : m_type(type), m_context(context), m_handler(std::move(handler)), m_name(name) {}

void VenkitEventHandlerWithContext::handleEvent(const VenkitEvent& event) {
    if (isValid() && m_handler)
        m_handler(event);
}

}  // namespace venkit
