/*
 * Gives named objects an event mechanism and keeps them in managers that look them up by name.
 * connect records a handler with its event and a receiver address, trigger calls the handlers of
 * one event in order of connection, and disconnect drops whatever a receiver had connected. A
 * Manager shares ownership of its objects and holds at most one per name when added; d searches
 * the process-wide one.
 */
#include "kemra/object.h"

#include <algorithm>

namespace kemra {

Object::Object(std::string name) : m_name(std::move(name)) {}

Object::~Object() = default;

std::string Object::name() const { return m_name; }

void Object::connect(int event, const void* receiver, Handler handler) {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    m_connections.push_back({event, receiver, std::make_shared<Handler>(std::move(handler))});
}

// The receiver is only compared, never dereferenced, and its connections for every event go at
// once.
void Object::disconnect(const void* receiver) {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [receiver](const Connection& c) {
                                           return c.receiver == receiver;
                                       }),
                        m_connections.end());
}

void Object::trigger(int event) {
    // The copied pointers keep handlers alive if one of them disconnects another. A handler
    // removed midway still gets this event; one connected midway waits for the next.
    std::vector<std::shared_ptr<Handler>> handlers;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        for (const Connection& c : m_connections) {
            if (c.event == event) handlers.push_back(c.handler);
        }
    }
    // Handlers run unlocked so that they may connect, disconnect or trigger again.
    for (const auto& handler : handlers) (*handler)(*this, event);
}

bool Manager::add(std::shared_ptr<Object> object) {
    if (!object) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string name = object->name();
    for (const auto& o : m_objects) {
        // The first object keeps the name; a second one is refused, not swapped in.
        if (o->name() == name) return false;
    }
    m_objects.push_back(std::move(object));
    return true;
}

std::shared_ptr<Object> Manager::get(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& o : m_objects) {
        if (o->name() == name) return o;
    }
    return nullptr;
}

bool Manager::remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_objects.begin(), m_objects.end(),
                           [&](const auto& o) { return o->name() == name; });
    if (it == m_objects.end()) return false;
    m_objects.erase(it);
    return true;
}

void Manager::clear() {
    // Declared outside the locked block, so objects whose last owner was the manager are destroyed
    // after the mutex is released and their destructors may use the manager.
    std::vector<std::shared_ptr<Object>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_objects);
    }
}

std::vector<std::string> Manager::names() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> result;
    for (const auto& o : m_objects) result.push_back(o->name());
    return result;
}

namespace data {
Manager& mgr() {
    // Never destroyed: threads still winding down at exit may look objects up.
    static Manager* manager = new Manager;
    return *manager;
}
}  // namespace data

std::shared_ptr<Object> d(const std::string& name) { return data::mgr().get(name); }

}  // namespace kemra
