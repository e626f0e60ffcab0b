/*
 * Records which argument positions of each instruction hold points or speed, zone, tool and work
 * object values, and publishes them in the application's module object tree. Positions come from
 * scanning a skeleton or are registered directly. The entries held here are the source: each
 * change rewrites both published lists in full, one for point offsets and one for batch changes.
 * Readers of the tree thus see numbered nodes that are rebuilt, not updated in place.
 */
#include "venkit/tlinsslotregistry.h"

#include <QRegularExpression>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"

namespace venkit {

namespace {

const QString kOffsetListKey = QStringLiteral("tarnel.r.venkit.tl.offset._list");
const QString kBatchListKey = QStringLiteral("tarnel.r.venkit.tl.batch_modify._list");

// The list's node, created when the application has none yet; null when it cannot be made.
kemra::ModuleObject* publishedList(const QString& key) {
    kemra::ModuleObject* list = kemra::m(key, nullptr);
    if (list->isEmptyMobj()) {
        list = kemra::m()->regist(nullptr, key);
    }
    if (list == nullptr || list->isEmptyMobj()) {
        return nullptr;
    }
    // The sync methods set only the nodes of current entries, so without clearing, a list that
    // became shorter would keep its old last numbers.
    list->clear(nullptr, true, false);
    return list;
}

// Applies the token text's kind to the scan result; the first kind found wins.
void classifyToken(const QString& token, int number, QList<TlOffsetPointSlot>& pointSlots,
                   TlBatchModifySlotMap& map) {
    const auto has = [&token](const char* marker) {
        return token.contains(QLatin1String(marker), Qt::CaseInsensitive);
    };
    // Points are collected in a list, since an instruction can have several. The other kinds have
    // one index each, so a later token of the same kind overwrites the earlier one.
    if (has("#robtarget#")) {
        pointSlots.append({number, true});
    } else if (has("#jointtarget#")) {
        pointSlots.append({number, false});
    } else if (has("#cmb#SPEED")) {
        map.speedIndex = number;
    } else if (has("#cmb#ZONE")) {
        map.zoneIndex = number;
    } else if (has("#cmb#TOOL")) {
        map.toolIndex = number;
    } else if (has("#cmb#WOBJ")) {
        map.wobjIndex = number;
    }
}

}  // namespace

// An index counts as present from 0 up, because 0 is the first argument; a negative one means the
// instruction has no such argument.
bool TlBatchModifySlotMap::hasAny() const {
    return speedIndex >= 0 || zoneIndex >= 0 || toolIndex >= 0 || wobjIndex >= 0;
}

TlInsSlotRegistry& TlInsSlotRegistry::instance() {
    static TlInsSlotRegistry registry;
    return registry;
}

// Replaces the whole entry, including slots registered by hand before. A skeleton without relevant
// tokens removes the entry, so hasIns then returns false.
void TlInsSlotRegistry::registerFromSkeleton(const QString& name, const QString& skeleton) {
    TlInsSlotEntry entry;
    scanSkeleton(skeleton, entry.offsetSlots, entry.batch);
    if (entry.offsetSlots.isEmpty() && !entry.batch.hasAny()) {
        entries.remove(name);
    } else {
        entries.insert(name, entry);
    }
    syncAll();
}

// Sets only the point half and keeps the batch half of an existing entry. An empty list is
// ignored, so it cannot be used to clear the slots.
void TlInsSlotRegistry::registerOffsetSlots(const QString& name,
                                            const QList<TlOffsetPointSlot>& pointSlots) {
    if (name.isEmpty() || pointSlots.isEmpty()) {
        return;
    }
    entries[name].offsetSlots = pointSlots;
    syncAll();
}

// Counterpart for the batch half; the points of the entry stay as they are.
void TlInsSlotRegistry::registerBatchModifySlots(const QString& name,
                                                 const TlBatchModifySlotMap& map) {
    if (name.isEmpty() || !map.hasAny()) {
        return;
    }
    entries[name].batch = map;
    syncAll();
}

// Returns the number of removed entries, 0 for an unknown name, in which case nothing is published
// again.
int TlInsSlotRegistry::unregisterIns(const QString& name) {
    const int removed = entries.remove(name);
    if (removed > 0) {
        syncAll();
    }
    return removed;
}

bool TlInsSlotRegistry::hasIns(const QString& name) const {
    return entries.contains(name);
}

// An unknown name gives a default entry, so the two getters built on this need no check of their
// own.
TlInsSlotEntry TlInsSlotRegistry::entryOf(const QString& name) const {
    return entries.value(name);
}

QList<TlOffsetPointSlot> TlInsSlotRegistry::offsetSlotsOf(const QString& name) const {
    return entryOf(name).offsetSlots;
}

TlBatchModifySlotMap TlInsSlotRegistry::batchModifySlotsOf(const QString& name) const {
    return entryOf(name).batch;
}

QStringList TlInsSlotRegistry::registeredTypes() const {
    return entries.keys();
}

// Writes nodes such as #0.type, #0.slots.#0.index and #0.slots.#0.is_cart for each instruction
// that has points.
void TlInsSlotRegistry::syncOffsetToModuleObject() {
    kemra::ModuleObject* list = publishedList(kOffsetListKey);
    if (list == nullptr) {
        return;
    }
    // Counts written instructions, not entries, so the numbers have no gaps. They differ between
    // the lists: with A holding only a speed and B only a point, each is #0 in its own list.
    int number = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it->offsetSlots.isEmpty()) {
            continue;
        }
        const QString base = QStringLiteral("#%1").arg(number);
        list->set(nullptr, base + QStringLiteral(".type"), it.key(), true);
        for (int k = 0; k < it->offsetSlots.size(); ++k) {
            const QString slotBase = base + QStringLiteral(".slots.#%1").arg(k);
            const TlOffsetPointSlot& slot = it->offsetSlots.at(k);
            list->set(nullptr, slotBase + QStringLiteral(".index"), slot.index, true);
            list->set(nullptr, slotBase + QStringLiteral(".is_cart"), slot.isCart, true);
        }
        ++number;
    }
}

void TlInsSlotRegistry::syncBatchModifyToModuleObject() {
    kemra::ModuleObject* list = publishedList(kBatchListKey);
    if (list == nullptr) {
        return;
    }
    int number = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it->batch.hasAny()) {
            continue;
        }
        const QString base = QStringLiteral("#%1").arg(number);
        list->set(nullptr, base + QStringLiteral(".type"), it.key(), true);
        // All four indices are written even if only one is present, so a reader has to check for
        // negative values.
        list->set(nullptr, base + QStringLiteral(".speed_index"), it->batch.speedIndex, true);
        list->set(nullptr, base + QStringLiteral(".zone_index"), it->batch.zoneIndex, true);
        list->set(nullptr, base + QStringLiteral(".tool_index"), it->batch.toolIndex, true);
        list->set(nullptr, base + QStringLiteral(".wobj_index"), it->batch.wobjIndex, true);
        ++number;
    }
}

void TlInsSlotRegistry::syncAll() {
    syncOffsetToModuleObject();
    syncBatchModifyToModuleObject();
}

// Has no anchors or capture group, so it can be embedded in a larger pattern without shifting its
// group numbers. It fits p10 and arr[2][3], with up to three indices.
QString TlInsSlotRegistry::pointNamePattern() {
    return QStringLiteral("\\s*[A-Za-z0-9_]+(?:\\[\\d+\\]){0,3}\\s*");
}

QString TlInsSlotRegistry::pointNameCapturePattern() {
    // Same shape with the name in a group that leaves out the surrounding spaces; both patterns
    // must change together.
    return QStringLiteral("\\s*([A-Za-z0-9_]+(?:\\[\\d+\\]){0,3})\\s*");
}

// Numbers the $...$ tokens from 0 and reports the relevant ones. In
// Cmd($n#spn#0,999#true$,$s#cmb#SPEED#true$); the token n is 0 and s is 1, so speedIndex becomes
// 1.
void TlInsSlotRegistry::scanSkeleton(const QString& skeleton, QList<TlOffsetPointSlot>& pointSlots,
                                     TlBatchModifySlotMap& map) {
    pointSlots.clear();
    map = TlBatchModifySlotMap();
    // Inverted greediness makes .* stop at the next dollar sign; otherwise one match would run
    // from the first token to the last.
    static const QRegularExpression tokenRe(
        QStringLiteral("\\$(.*)\\$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::InvertedGreedinessOption);
    int number = 0;
    int from = 0;
    while (true) {
        const QRegularExpressionMatch match = tokenRe.match(skeleton, from);
        if (!match.hasMatch() || match.capturedLength(0) == 0) {
            break;
        }
        classifyToken(match.captured(1), number, pointSlots, map);
        // Tokens of other kinds count as well, which keeps the number equal to the argument's
        // position.
        ++number;
        // Continues behind the closing dollar sign, so that it is not taken as the start of the
        // next token.
        from = match.capturedEnd(0);
    }
}

}  // namespace venkit
