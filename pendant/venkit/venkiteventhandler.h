/*
 * Defines the interface through which a subscription drives its handler, and four implementations
 * of it. The subscription asks isValid before it calls handleEvent, and the bus asks isOneShot
 * after a pass to decide whether to end the subscription. Type, function and name are set at
 * construction; the one-shot flag is the only member written later.
 */
#pragma once
// The handler objects a bus subscription holds: they decide whether an event is delivered
// and call the subscriber's function.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

#include "venkit/venkitevent.h"

namespace venkit {

using VenkitEventHandlerFunction = std::function<void(const VenkitEvent&)>;
using VenkitEventFilterFunction = std::function<bool(const VenkitEvent&)>;

class VenkitEventHandler {
  public:
    virtual ~VenkitEventHandler() = default;
    virtual void handleEvent(const VenkitEvent& event) = 0;
    virtual VenkitEventType eventType() const = 0;
    virtual QString handlerName() const = 0;
    // True makes the bus end the subscription after the first pass in which it was delivered.
    virtual bool isOneShot() const { return false; }
    // False stops delivery and lets cleanup drop the subscription from the index.
    virtual bool isValid() const { return true; }
};

class VenkitEventHandlerFunc : public VenkitEventHandler {
  public:
    VenkitEventHandlerFunc(VenkitEventType type, VenkitEventHandlerFunction handler,
                           const QString& name);

    void handleEvent(const VenkitEvent& event) override;
    VenkitEventType eventType() const override { return m_type; }
    QString handlerName() const override { return m_name; }

  protected:
    // Lets a derived class put its own check in front of the function, which stays private to this
    // class.
    void callHandler(const VenkitEvent& event) const;

  private:
    VenkitEventType m_type;
    VenkitEventHandlerFunction m_handler;
    QString m_name;
};

class VenkitEventHandlerOneShot : public VenkitEventHandlerFunc {
  public:
    VenkitEventHandlerOneShot(VenkitEventType type, VenkitEventHandlerFunction handler,
                              const QString& name);

    void handleEvent(const VenkitEvent& event) override;
    bool isOneShot() const override { return true; }
    // Turns false as the function starts, not when it returns, so a nested pass already skips this
    // handler.
    bool isValid() const override { return !m_fired.load(); }

  private:
    // Read by the subscription index without the bus lock, so atomic.
    std::atomic<bool> m_fired{false};
};

// Keeps the inherited isValid, so it counts as valid even when the bus was given no context.
class VenkitEventHandlerFiltered : public VenkitEventHandler {
  public:
    VenkitEventHandlerFiltered(VenkitEventType type, VenkitEventFilterFunction filter,
                               VenkitEventHandlerFunction handler, const QString& name);

    void handleEvent(const VenkitEvent& event) override;
    VenkitEventType eventType() const override { return m_type; }
    QString handlerName() const override { return m_name; }

  private:
    VenkitEventType m_type;
    VenkitEventFilterFunction m_filter;
    VenkitEventHandlerFunction m_handler;
    QString m_name;
};

// Valid only with a context; the context is never dereferenced, the bus ends the
// subscription when the object is destroyed.
class VenkitEventHandlerWithContext : public VenkitEventHandler {
  public:
    VenkitEventHandlerWithContext(VenkitEventType type, QObject* context,
                                  VenkitEventHandlerFunction handler, const QString& name);

    void handleEvent(const VenkitEvent& event) override;
    VenkitEventType eventType() const override { return m_type; }
    QString handlerName() const override { return m_name; }
    bool isValid() const override { return m_context != nullptr; }

  private:
    VenkitEventType m_type;
    // Set once and compared with null only, so isValid stays true after the object dies; removal
    // from the index is what stops delivery.
    QObject* m_context;
    VenkitEventHandlerFunction m_handler;
    QString m_name;
};

}  // namespace venkit
