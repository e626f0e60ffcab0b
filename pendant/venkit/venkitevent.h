#pragma once
// The record carried by the framework's event bus and the codes that tell events apart.

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>

namespace venkit {

// Named codes; custom codes are handed out at run time from UserEventStart up to 0xFFFF.
enum class VenkitEventType : int {
    None = 0x0000,
    HardEventStart = 0x1000,
    NetworkConnected = 0x2001,
    NetworkDisconnected = 0x2002,
    NetworkError = 0x2003,
    CorvaneDataChange = 0x3001,
    RCEventStart = 0x4000,
    RCPowerStatusChange = 0x4001,
    RCRunModelChange = 0x4011,
    RCRunStart = 0x4021,
    RCRunStop = 0x4022,
    RCRunBefore = 0x4023,
    RCStopBefore = 0x4024,
    UIEventStart = 0x5000,
    UserEventStart = 0x8000,
};

inline uint qHash(VenkitEventType type, uint seed = 0) {
    return ::qHash(static_cast<int>(type), seed);
}

// Name of a code, or its range pattern filled with the code in hexadecimal.
QString eventTypeToString(VenkitEventType type);

// Numbers every constructed event; 0 at load, so the first event gets 1.
extern std::atomic<quint64> g_sequenceCounter;

class VenkitEvent {
  public:
    VenkitEvent();
    VenkitEvent(VenkitEventType type, const QString& source, const QVariant& data);

    VenkitEventType type() const { return m_type; }
    void setType(VenkitEventType type) { m_type = type; }
    const QString& source() const { return m_source; }
    void setSource(const QString& source) { m_source = source; }
    const QVariant& data() const { return m_data; }
    void setData(const QVariant& data) { m_data = data; }

    const QDateTime& timestamp() const { return m_timestamp; }
    quint64 sequenceId() const { return m_sequenceId; }
    const QString& eventId() const { return m_eventId; }

    bool isEmpty() const;
    bool isType(VenkitEventType type) const { return m_type == type; }

    void setProperty(const QString& name, const QVariant& value);
    QVariant property(const QString& name, const QVariant& defaultValue = QVariant()) const;
    bool hasProperty(const QString& name) const;
    void removeProperty(const QString& name);
    QStringList propertyNames() const;

    QString toString() const;

  private:
    static quint64 generateSequenceId();

    VenkitEventType m_type;
    QString m_source;
    QVariant m_data;
    QDateTime m_timestamp;
    quint64 m_sequenceId;
    QString m_eventId;
    QHash<QString, QVariant> m_properties;
};

}  // namespace venkit

Q_DECLARE_METATYPE(venkit::VenkitEvent)
Q_DECLARE_METATYPE(venkit::VenkitEventType)
