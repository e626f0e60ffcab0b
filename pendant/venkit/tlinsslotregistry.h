#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace venkit {

// One argument position of an instruction that holds a point.
struct TlOffsetPointSlot {
    int index = 0;
    bool isCart = true;
};

// Argument positions that batch modification may rewrite; -1 when the instruction has none.
struct TlBatchModifySlotMap {
    int speedIndex = -1;
    int zoneIndex = -1;
    int toolIndex = -1;
    int wobjIndex = -1;

    bool hasAny() const;
};

struct TlInsSlotEntry {
    QList<TlOffsetPointSlot> offsetSlots;
    TlBatchModifySlotMap batch;
};

// Point and motion-argument positions of plugin instructions, published for the program editor
// in "tarnel.r.venkit.tl.offset._list" and "tarnel.r.venkit.tl.batch_modify._list" (GUI thread).
class TlInsSlotRegistry {
  public:
    static TlInsSlotRegistry& instance();

    void registerFromSkeleton(const QString& name, const QString& skeleton);
    void registerOffsetSlots(const QString& name, const QList<TlOffsetPointSlot>& pointSlots);
    void registerBatchModifySlots(const QString& name, const TlBatchModifySlotMap& map);
    int unregisterIns(const QString& name);

    bool hasIns(const QString& name) const;
    TlInsSlotEntry entryOf(const QString& name) const;
    QList<TlOffsetPointSlot> offsetSlotsOf(const QString& name) const;
    TlBatchModifySlotMap batchModifySlotsOf(const QString& name) const;
    QStringList registeredTypes() const;

    void syncOffsetToModuleObject();
    void syncBatchModifyToModuleObject();
    void syncAll();

    static QString pointNamePattern();
    static QString pointNameCapturePattern();

  private:
    TlInsSlotRegistry() = default;

    static void scanSkeleton(const QString& skeleton, QList<TlOffsetPointSlot>& pointSlots,
                             TlBatchModifySlotMap& map);

    QHash<QString, TlInsSlotEntry> entries;
};

}  // namespace venkit
