#pragma once
// Named runtime objects with events, and the process-wide registry that finds them by name.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kemra {

// Raised on a data object after its value changed.
inline constexpr int EVENT_VALUE_CHANGED = 512;

class Object {
public:
    using Handler = std::function<void(Object& sender, int event)>;

    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    virtual std::string name() const;
    virtual bool hasJsonInterface() const { return false; }

    // Calls `handler` on every later trigger of `event`; `receiver` identifies the
    // connection for disconnect.
    void connect(int event, const void* receiver, Handler handler);
    void disconnect(const void* receiver);
    // Runs the handlers of `event` on the calling thread, in the order they were connected.
    void trigger(int event);

private:
    struct Connection {
        int event;
        const void* receiver;
        std::shared_ptr<Handler> handler;
    };

    const std::string m_name;
    std::mutex m_connectionsMutex;
    std::vector<Connection> m_connections;
};

// The registry of named objects (the runtime's data manager).
class Manager {
public:
    // False (and nothing changes) when the object is null or the name is taken.
    bool add(std::shared_ptr<Object> object);
    std::shared_ptr<Object> get(const std::string& name) const;
    bool remove(const std::string& name);
    void clear();
    std::vector<std::string> names() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Object>> m_objects;
};

namespace data {
Manager& mgr();
}  // namespace data

// The object of that name, or null.
std::shared_ptr<Object> d(const std::string& name);

}  // namespace kemra
