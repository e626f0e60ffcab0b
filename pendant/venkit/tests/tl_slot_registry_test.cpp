/*
 * Checks that the slot registry and the value tree agree on where an instruction keeps its
 * arguments. Registering a skeleton or an explicit slot set updates the registry and publishes two
 * lists in the tree: one for point arguments, one for the speed, zone, tool and wobj positions.
 * The tests mostly register first and then compare the registry's own lookups with what was
 * published. Positions count from 0, and -1 means that the argument is absent. Registry and tree
 * outlive a single test, so the fixture clears both around each one.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "venkit/tlinsslotregistry.h"

namespace venkit {
namespace {

// The registry publishes under these two paths and the tests read back by the same text, so both
// sides have to change together.
const QString kOffsetKey = QStringLiteral("tarnel.r.venkit.tl.offset._list");
const QString kBatchKey = QStringLiteral("tarnel.r.venkit.tl.batch_modify._list");

// The argument order gives Pos position 0, speed 1, zone 2, tool 3 and wobj 4. Tests further down
// rely on these numbers, so the tokens can't be reordered freely.
const QString kMoveSkeleton = QStringLiteral(
    "LsMoveL($Pos#robtarget##true$,$speed#cmb#SPEED#true$,$zone#cmb#ZONE#true$,"
    "$tool#cmb#TOOL#true$,$wobj#cmb#WOBJ#true$);");

// A slot as read back from the tree, with the equality that EXPECT_EQ needs to compare whole
// lists.
struct PublishedSlot {
    int index;
    bool isCart;
    bool operator==(const PublishedSlot& o) const { return index == o.index && isCart == o.isCart; }
};

// The published entry of an instruction, found by its type text as the program editor does.
kemra::ModuleObject* publishedEntry(const QString& listKey, const QString& name) {
    for (kemra::ModuleObject* entry : kemra::m(listKey)->cmobjs()) {
        if (entry->c(QStringLiteral("type"))->getString() == name) {
            return entry;
        }
    }
    // Null is an ordinary answer here: it says that the instruction has no entry in this list.
    return nullptr;
}

// An instruction without an entry and one with an entry but no slots both give an empty list.
// Tests that must tell them apart call publishedEntry instead.
QList<PublishedSlot> publishedSlots(const QString& name) {
    QList<PublishedSlot> result;
    kemra::ModuleObject* entry = publishedEntry(kOffsetKey, name);
    if (entry == nullptr) {
        return result;
    }
    for (kemra::ModuleObject* slot : entry->c(QStringLiteral("slots"))->cmobjs()) {
        // -100 is a position no test expects, unlike -1, so a field that falls back to it fails
        // the comparison instead of passing as an absent argument.
        result.append({slot->c(QStringLiteral("index"))->getInt(-100),
                       slot->c(QStringLiteral("is_cart"))->get().toBool()});
    }
    return result;
}

// Each test starts from an empty registry and an empty value tree.
class SlotRegistryTest : public ::testing::Test {
  protected:
    // Clearing beforehand guards against entries left by other code in the same process, and
    // clearing afterwards keeps this test's entries from reaching the next one.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        TlInsSlotRegistry& registry = TlInsSlotRegistry::instance();
        for (const QString& name : registry.registeredTypes()) {
            registry.unregisterIns(name);
        }
        // The tree has to be cleared last, because each removal in the loop publishes the lists
        // again and would put them back.
        kemra::m()->reset();
    }

    TlInsSlotRegistry& registry = TlInsSlotRegistry::instance();
};

TEST_F(SlotRegistryTest, MotionSkeletonGivesPointSlotAndBatchIndicesInBothLists) {
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);

    ASSERT_TRUE(registry.hasIns(QStringLiteral("LsMoveL")));
    const TlBatchModifySlotMap batch = registry.batchModifySlotsOf(QStringLiteral("LsMoveL"));
    EXPECT_EQ(batch.speedIndex, 1);
    EXPECT_EQ(batch.zoneIndex, 2);
    EXPECT_EQ(batch.toolIndex, 3);
    EXPECT_EQ(batch.wobjIndex, 4);
    const QList<TlOffsetPointSlot> points = registry.offsetSlotsOf(QStringLiteral("LsMoveL"));
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(points[0].index, 0);
    EXPECT_TRUE(points[0].isCart);

    // Comparing the whole export also catches surplus fields and entries, which the single-field
    // lookups in other tests would not notice.
    const QJsonValue offset = kemra::m(kOffsetKey)->exportToJson();
    EXPECT_EQ(offset, QJsonValue(QJsonArray{QJsonObject{
                          {"type", "LsMoveL"},
                          {"slots", QJsonArray{QJsonObject{{"index", 0}, {"is_cart", true}}}}}}))
        << QString::fromUtf8(QJsonDocument(offset.toArray()).toJson()).toStdString();
    // The four indices lie flat in the entry, one for each kind, while points are a nested array
    // because an instruction may have several.
    const QJsonValue batchList = kemra::m(kBatchKey)->exportToJson();
    EXPECT_EQ(batchList, QJsonValue(QJsonArray{QJsonObject{{"type", "LsMoveL"},
                                                           {"speed_index", 1},
                                                           {"zone_index", 2},
                                                           {"tool_index", 3},
                                                           {"wobj_index", 4}}}));
}

// One skeleton with its expected scan. The same points are expected from the registry and from the
// published list.
struct ScanCase {
    const char* label;
    const char* skeleton;
    QList<PublishedSlot> points;
    int speed, zone, tool, wobj;
};

// Each token takes a number whatever its kind, so a spn token in front of a point moves the point
// to 1. Points add up, while a repeated speed overwrites the earlier one: speeds at 1 and 3 give
// 3.
TEST_F(SlotRegistryTest, SkeletonScanCountsEveryTokenAndIgnoresCase) {
    const ScanCase cases[] = {
        {"plain value before a point",
         "I($a#spn#0,999#true$,$p#robtarget##true$);",
         {{1, true}},
         -1,
         -1,
         -1,
         -1},
        {"joint point", "I($j#jointtarget##true$);", {{0, false}}, -1, -1, -1, -1},
        {"lower-case kinds",
         "I($s#cmb#speed#true$,$p#ROBTARGET##true$);",
         {{1, true}},
         0,
         -1,
         -1,
         -1},
        {"points accumulate, later speed wins",
         "I($a#robtarget##true$,$s#cmb#SPEED#true$,$b#jointtarget##true$,$t#cmb#SPEED#true$);",
         {{0, true}, {2, false}},
         3,
         -1,
         -1,
         -1},
        {"text between tokens",
         "I($x#edt##true$, $z#cmb#ZONE#true$, $w#cmb#WOBJ#true$);",
         {},
         -1,
         1,
         -1,
         2},
        {"tool only", "I($t#cmb#TOOL#true$);", {}, -1, -1, 0, -1},
        {"point wins over a combo named in the same token",
         "I($p#robtarget#cmb#SPEED#true$);",
         {{0, true}},
         -1,
         -1,
         -1,
         -1},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one name without a reset in between, so a registration must replace all
        // slots of the previous case. A speed of 3 left over from one row would fail the next,
        // which expects -1.
        registry.registerFromSkeleton(QStringLiteral("I"), QString::fromUtf8(c.skeleton));
        QList<PublishedSlot> points;
        for (const TlOffsetPointSlot& slot : registry.offsetSlotsOf(QStringLiteral("I"))) {
            points.append({slot.index, slot.isCart});
        }
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(publishedSlots(QStringLiteral("I")), c.points);
        const TlBatchModifySlotMap batch = registry.batchModifySlotsOf(QStringLiteral("I"));
        EXPECT_EQ(batch.speedIndex, c.speed);
        EXPECT_EQ(batch.zoneIndex, c.zone);
        EXPECT_EQ(batch.toolIndex, c.tool);
        EXPECT_EQ(batch.wobjIndex, c.wobj);
        // An entry in the batch list is expected only if at least one index was found. The test is
        // >= 0 because position 0 is valid, as in the row with only a tool.
        EXPECT_EQ(publishedEntry(kBatchKey, QStringLiteral("I")) != nullptr,
                  c.speed >= 0 || c.zone >= 0 || c.tool >= 0 || c.wobj >= 0);
    }
}

// A skeleton that has tokens but no point or batch argument works as a removal, and the second
// instruction shows that other entries survive it.
TEST_F(SlotRegistryTest, SkeletonWithoutSlotTokensRemovesEntryAndRepublishes) {
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);
    registry.registerFromSkeleton(QStringLiteral("Other"),
                                  QStringLiteral("Other($p#robtarget##true$);"));
    // Proves that the entry existed, so that the null result below can only come from the removal.
    ASSERT_NE(publishedEntry(kBatchKey, QStringLiteral("LsMoveL")), nullptr);

    registry.registerFromSkeleton(QStringLiteral("LsMoveL"),
                                  QStringLiteral("LsMoveL($a#spn#1,100#true$, $b#edt##true$);"));

    EXPECT_FALSE(registry.hasIns(QStringLiteral("LsMoveL")));
    EXPECT_EQ(publishedEntry(kOffsetKey, QStringLiteral("LsMoveL")), nullptr);
    EXPECT_EQ(publishedEntry(kBatchKey, QStringLiteral("LsMoveL")), nullptr);
    EXPECT_EQ(kemra::m(kBatchKey)->cmobjCount(), 0);
    ASSERT_EQ(kemra::m(kOffsetKey)->cmobjCount(), 1);
    // The remaining entry has to carry number 0, because the list is rebuilt without a gap.
    EXPECT_EQ(kemra::m(kOffsetKey)->r(QStringLiteral("#0.type"))->getString(), "Other");
}

TEST_F(SlotRegistryTest, SkeletonWithoutTokensStillCreatesBothListsEmpty) {
    registry.registerFromSkeleton(QStringLiteral("LaserOn"), QStringLiteral("LaserOn;"));

    EXPECT_FALSE(registry.hasIns(QStringLiteral("LaserOn")));
    // An existing list without entries is not the same as no list: isEmptyMobj is false here
    // although the count is 0. The lookup test further down shows the other state.
    EXPECT_FALSE(kemra::m(kOffsetKey)->isEmptyMobj());
    EXPECT_FALSE(kemra::m(kBatchKey)->isEmptyMobj());
    EXPECT_EQ(kemra::m(kOffsetKey)->cmobjCount(), 0);
}

TEST_F(SlotRegistryTest, ListsNumberTheirEntriesIndependently) {
    registry.registerFromSkeleton(
        QStringLiteral("Points"),
        QStringLiteral("Points($a#robtarget##true$,$b#jointtarget##true$);"));
    registry.registerFromSkeleton(QStringLiteral("Speeds"),
                                  QStringLiteral("Speeds($s#cmb#SPEED#true$);"));
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);

    // Three registrations give two entries in each list, since Points has no batch index, Speeds
    // has no point and LsMoveL has both.
    EXPECT_EQ(kemra::m(kOffsetKey)->cmobjCount(), 2);
    EXPECT_EQ(kemra::m(kBatchKey)->cmobjCount(), 2);
    EXPECT_EQ(publishedSlots(QStringLiteral("Points")),
              (QList<PublishedSlot>{{0, true}, {1, false}}));
    EXPECT_EQ(publishedEntry(kBatchKey, QStringLiteral("Points")), nullptr);
    EXPECT_EQ(publishedEntry(kOffsetKey, QStringLiteral("Speeds")), nullptr);
    kemra::ModuleObject* speeds = publishedEntry(kBatchKey, QStringLiteral("Speeds"));
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(speeds->c(QStringLiteral("speed_index"))->getInt(-100), 0);
    EXPECT_EQ(speeds->c(QStringLiteral("zone_index"))->getInt(-100), -1);
    // Entries are numbered from 0 without gaps in each list.
    for (const QString& key : {kOffsetKey, kBatchKey}) {
        const QList<kemra::ModuleObject*> entries = kemra::m(key)->cmobjs();
        for (int n = 0; n < entries.size(); ++n) {
            EXPECT_EQ(entries[n]->name(), QStringLiteral("#%1").arg(n));
        }
    }
}

TEST_F(SlotRegistryTest, SameSkeletonTwiceLeavesListsUnchanged) {
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);
    registry.registerFromSkeleton(QStringLiteral("Points"),
                                  QStringLiteral("Points($a#robtarget##true$);"));
    const QJsonValue offset = kemra::m(kOffsetKey)->exportToJson();
    const QJsonValue batch = kemra::m(kBatchKey)->exportToJson();

    // LsMoveL was registered before Points. The export is an ordered array, so the comparison
    // would also fail if registering again moved the entry to the end.
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);

    EXPECT_EQ(kemra::m(kOffsetKey)->exportToJson(), offset);
    EXPECT_EQ(kemra::m(kBatchKey)->exportToJson(), batch);
}

TEST_F(SlotRegistryTest, PublishingReplacesWhatTheListHeldAndEmptyNameIsAnEntry) {
    // Plants an entry numbered 7 without going through the registry. Publishing has to drop it,
    // not just write #0 beside it, hence the count of 1 below.
    kemra::m()->regist(nullptr, kOffsetKey + QStringLiteral(".#7.type"));
    kemra::m(kOffsetKey + QStringLiteral(".#7.type"))->set(nullptr, QStringLiteral("Stale"));

    registry.registerFromSkeleton(QString(), QStringLiteral("($p#jointtarget##true$);"));

    EXPECT_TRUE(registry.hasIns(QString()));
    ASSERT_EQ(kemra::m(kOffsetKey)->cmobjCount(), 1);
    // The fallback differs from the expected empty text, so a missing type field can't pass as an
    // empty name.
    EXPECT_EQ(kemra::m(kOffsetKey)->r(QStringLiteral("#0.type"))->getString(QStringLiteral("x")),
              QString());
    EXPECT_EQ(publishedSlots(QString()), (QList<PublishedSlot>{{0, false}}));
}

TEST_F(SlotRegistryTest, ExplicitOffsetSlotsReplaceOnlyThePointPart) {
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);

    // Explicit positions are taken as given and not checked against the skeleton: 5 is stored
    // although LsMoveL only has positions 0 to 4.
    registry.registerOffsetSlots(QStringLiteral("LsMoveL"), {{2, false}, {5, true}});

    EXPECT_EQ(publishedSlots(QStringLiteral("LsMoveL")),
              (QList<PublishedSlot>{{2, false}, {5, true}}));
    EXPECT_EQ(registry.batchModifySlotsOf(QStringLiteral("LsMoveL")).zoneIndex, 2);

    // A name not seen before gets an entry without batch indices, so it is published in the offset
    // list alone.
    registry.registerOffsetSlots(QStringLiteral("New"), {{0, true}});
    EXPECT_TRUE(registry.hasIns(QStringLiteral("New")));
    EXPECT_FALSE(registry.batchModifySlotsOf(QStringLiteral("New")).hasAny());
    EXPECT_EQ(publishedEntry(kBatchKey, QStringLiteral("New")), nullptr);
}

TEST_F(SlotRegistryTest, ExplicitBatchSlotsReplaceOnlyTheBatchPart) {
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);

    TlBatchModifySlotMap map;
    // The other indices stay at -1. The map replaces the old one as a whole and is not merged, so
    // speed goes from 1 to -1.
    map.toolIndex = 7;
    registry.registerBatchModifySlots(QStringLiteral("LsMoveL"), map);

    kemra::ModuleObject* entry = publishedEntry(kBatchKey, QStringLiteral("LsMoveL"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->c(QStringLiteral("speed_index"))->getInt(-100), -1);
    EXPECT_EQ(entry->c(QStringLiteral("tool_index"))->getInt(-100), 7);
    EXPECT_EQ(publishedSlots(QStringLiteral("LsMoveL")), (QList<PublishedSlot>{{0, true}}));

    registry.registerBatchModifySlots(QStringLiteral("Fresh"), map);
    EXPECT_TRUE(registry.offsetSlotsOf(QStringLiteral("Fresh")).isEmpty());
    EXPECT_EQ(publishedEntry(kOffsetKey, QStringLiteral("Fresh")), nullptr);
}

TEST_F(SlotRegistryTest, IgnoredExplicitRegistrationsChangeNothing) {
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);
    const QJsonValue batch = kemra::m(kBatchKey)->exportToJson();
    // A write would rebuild the lists; a marker left in them shows that none happened.
    kemra::m(kOffsetKey)->set(nullptr, QStringLiteral("#9.type"), QStringLiteral("Marker"), true);

    // An empty slot list is ignored and does not erase the stored slots. Removing an entry takes
    // unregisterIns or a skeleton without slots.
    registry.registerOffsetSlots(QStringLiteral("LsMoveL"), {});
    registry.registerOffsetSlots(QString(), {{0, true}});
    registry.registerBatchModifySlots(QStringLiteral("LsMoveL"), TlBatchModifySlotMap());
    TlBatchModifySlotMap map;
    // Position 0 makes the map worth storing, which leaves the empty name as the only reason to
    // ignore the call.
    map.speedIndex = 0;
    registry.registerBatchModifySlots(QString(), map);

    EXPECT_NE(publishedEntry(kOffsetKey, QStringLiteral("Marker")), nullptr);
    EXPECT_EQ(registry.offsetSlotsOf(QStringLiteral("LsMoveL")).size(), 1);
    EXPECT_EQ(registry.batchModifySlotsOf(QStringLiteral("LsMoveL")).speedIndex, 1);
    EXPECT_FALSE(registry.hasIns(QString()));
    EXPECT_EQ(kemra::m(kBatchKey)->exportToJson(), batch);
}

TEST_F(SlotRegistryTest, UnregisterRemovesAndRepublishesOnlyWhenPresent) {
    registry.registerFromSkeleton(QStringLiteral("LsMoveL"), kMoveSkeleton);
    kemra::m(kOffsetKey)->set(nullptr, QStringLiteral("#9.type"), QStringLiteral("Marker"), true);

    // The result is the number of entries removed. With 0 nothing is published, so the marker
    // survives.
    EXPECT_EQ(registry.unregisterIns(QStringLiteral("Absent")), 0);
    EXPECT_NE(publishedEntry(kOffsetKey, QStringLiteral("Marker")), nullptr);

    EXPECT_EQ(registry.unregisterIns(QStringLiteral("LsMoveL")), 1);
    EXPECT_FALSE(registry.hasIns(QStringLiteral("LsMoveL")));
    // The count of 0 covers the marker too, as a real removal rebuilds the list and drops #9.
    EXPECT_EQ(kemra::m(kOffsetKey)->cmobjCount(), 0);
    EXPECT_EQ(kemra::m(kBatchKey)->cmobjCount(), 0);
}

TEST_F(SlotRegistryTest, LookupsOfAnUnknownInstructionGiveEmptyDefaults) {
    EXPECT_FALSE(registry.hasIns(QStringLiteral("Nope")));
    const TlInsSlotEntry entry = registry.entryOf(QStringLiteral("Nope"));
    EXPECT_TRUE(entry.offsetSlots.isEmpty());
    EXPECT_FALSE(entry.batch.hasAny());
    EXPECT_EQ(entry.batch.wobjIndex, -1);
    // Looking up a name must not create an entry for it, as an inserting map access would.
    EXPECT_TRUE(registry.registeredTypes().isEmpty());
    // Lookups publish nothing.
    EXPECT_TRUE(kemra::m(kOffsetKey)->isEmptyMobj());
}

TEST_F(SlotRegistryTest, PointNamePatterns) {
    // Both patterns accept a name with up to three numeric indices and blanks around it. The
    // second one captures the name with its indices but keeps the blanks out of the group.
    EXPECT_EQ(TlInsSlotRegistry::pointNamePattern(),
              QStringLiteral(R"(\s*[A-Za-z0-9_]+(?:\[\d+\]){0,3}\s*)"));
    EXPECT_EQ(TlInsSlotRegistry::pointNameCapturePattern(),
              QStringLiteral(R"(\s*([A-Za-z0-9_]+(?:\[\d+\]){0,3})\s*)"));
}

}  // namespace
}  // namespace venkit
