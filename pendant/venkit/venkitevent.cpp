/*
 * Builds event records and turns codes and events into readable text. Both declared constructors
 * end in the three-argument one, which stamps UTC time, a sequence number and a random UUID; the
 * setters leave these alone, and copies of an event keep them. For text, a code's exact name is
 * tried first and its numeric range second.
 */
#include "venkit/venkitevent.h"

#include <QUuid>

namespace venkit {

std::atomic<quint64> g_sequenceCounter{0};

namespace {

// Names of the named codes; the two run/stop-before codes have none.
const char* namedType(VenkitEventType type) {
    switch (type) {
        case VenkitEventType::None:
            return "None";
        case VenkitEventType::HardEventStart:
            return "HardEventStart";
        case VenkitEventType::NetworkConnected:
            return "NetworkConnected";
        case VenkitEventType::NetworkDisconnected:
            return "NetworkDisconnected";
        case VenkitEventType::NetworkError:
            return "NetworkError";
        case VenkitEventType::CorvaneDataChange:
            return "CorvaneDataChange";
        case VenkitEventType::RCEventStart:
            return "RCEventStart";
        case VenkitEventType::RCPowerStatusChange:
            return "RCPowerStatusChange";
        case VenkitEventType::RCRunModelChange:
            return "RCRunModelChange";
        case VenkitEventType::RCRunStart:
            return "RCRunStart";
        case VenkitEventType::RCRunStop:
            return "RCRunStop";
        case VenkitEventType::UIEventStart:
            return "UIEventStart";
        case VenkitEventType::UserEventStart:
            return "UserEventStart";
        // Run-time codes land here too. A new enum value without a case above is printed by its
        // range instead of its name.
        default:
            return nullptr;
    }
}

const char* rangePattern(quint32 code) {
    // The limits rise, so each test up to 0x5FFF needs just an upper bound: 0x4023 fails the first
    // four and gives the RCEvent pattern.
    if (code <= 0x0FFF)
        return "SystemEvent(0x%1)";
    if (code <= 0x1FFF)
        return "HardwareEvent(0x%1)";
    if (code <= 0x2FFF)
        return "NetworkEvent(0x%1)";
    if (code <= 0x3FFF)
        return "CorvaneEvent(0x%1)";
    if (code <= 0x4FFF)
        return "RCEvent(0x%1)";
    if (code <= 0x5FFF)
        return "UIEvent(0x%1)";
    // Codes 0x6000 to 0x7FFF belong to no range, hence the lower bound; they and codes above
    // 0xFFFF end as Unknown.
    if (code >= 0x8000 && code <= 0xFFFF)
        return "UserEventStart(0x%1)";
    return "Unknown(0x%1)";
}

}  // namespace

QString eventTypeToString(VenkitEventType type) {
    if (const char* name = namedType(type))
        return QString::fromLatin1(name);
    // The unsigned cast turns a negative code into a very large one, so it ends as Unknown instead
    // of passing the first range test.
    const quint32 code = static_cast<quint32>(static_cast<int>(type));
    // Pads to four digits, so 0x12 prints as SystemEvent(0x0012); longer codes are not cut.
    const QString hex = QString::number(code, 16).rightJustified(4, QLatin1Char('0'));
    return QString::fromLatin1(rangePattern(code)).arg(hex);
}

// Delegation means a default-constructed event uses up a sequence number as well.
VenkitEvent::VenkitEvent() : VenkitEvent(VenkitEventType::None, QString(), QVariant()) {}

VenkitEvent::VenkitEvent(VenkitEventType type, const QString& source, const QVariant& data)
    : m_type(type),
      m_source(source),
      m_data(data),
      m_timestamp(QDateTime::currentDateTimeUtc()),
      m_sequenceId(generateSequenceId()),
      m_eventId(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

quint64 VenkitEvent::generateSequenceId() {
    // fetch_add returns the old value, so 0 becomes 1; being one atomic step, it gives two threads
    // different numbers.
    return g_sequenceCounter.fetch_add(1) + 1;
}

bool VenkitEvent::isEmpty() const {
    // Looks at the data alone: an event with a source or properties but no data still counts as
    // empty.
    return !m_data.isValid() || m_data.isNull();
}

void VenkitEvent::setProperty(const QString& name, const QVariant& value) {
    m_properties.insert(name, value);
}

QVariant VenkitEvent::property(const QString& name, const QVariant& defaultValue) const {
    return m_properties.value(name, defaultValue);
}

bool VenkitEvent::hasProperty(const QString& name) const {
    return m_properties.contains(name);
}

void VenkitEvent::removeProperty(const QString& name) {
    m_properties.remove(name);
}

QStringList VenkitEvent::propertyNames() const {
    // QHash keeps no order, so callers must not rely on the sequence of names.
    return m_properties.keys();
}

// Qt::ISODate prints whole seconds, so seq is what tells the order of events within one second.
// Data and properties are left out.
QString VenkitEvent::toString() const {
    // One pass over the pattern: a '%' in the source must not pick up a later value.
    return QStringLiteral("VenkitEvent{type=%1, source='%2', seq=%3, id='%4', time='%5'}")
        .arg(eventTypeToString(m_type), m_source, QString::number(m_sequenceId), m_eventId,
             m_timestamp.toString(Qt::ISODate));
}

}  // namespace venkit
