/*
 * Feeds a plugin instruction into the program editor's registry: keyword, skeleton, pattern, usage
 * text, default line, editor factories and group. The three createData overloads bundle these
 * steps and differ in where the texts come from: passed in, derived from a custom-command
 * description, or built from the bare name. Argument positions take a second path into
 * TlInsSlotRegistry, either through createSkeleton, which hands over the skeleton text, or through
 * the two register calls with explicit indices. Separate TLManager objects write to the same
 * registries.
 */
#include "venkit/tlmanager.h"

#include <QDateTime>

#include "kemra/qflog.h"
#include "tarnel/tlmanager.h"
#include "venkit/hostlog.h"
#include "venkit/tlbasewidget.h"
#include "venkit/tlcontentbase.h"
#include "venkit/tlinsslotregistry.h"

namespace venkit {

namespace {

// This key has the form CName produces, so an instruction named venkit_point_name would share it.
const QString kPointNameKey = QStringLiteral("c_venkit_point_name");
const QString kPointNameCaptureKey = QStringLiteral("p_venkit_point_name");

tarnel::TlManager* editorRegistry() {
    return tarnel::TlManager::getTlManager();
}

// The first registration of the shared point-name patterns wins.
void ensurePointPatterns() {
    tarnel::TlManager* registry = editorRegistry();
    // The two keys are tested separately, so a registry that holds one of them still receives the
    // other.
    if (!registry->hasPattern(kPointNameKey)) {
        registry->addPattern(kPointNameKey, TlInsSlotRegistry::pointNamePattern());
    }
    if (!registry->hasPattern(kPointNameCaptureKey)) {
        registry->addPattern(kPointNameCaptureKey, TlInsSlotRegistry::pointNameCapturePattern());
    }
}

void logRefusedFactory(const QString& name, const char* kind) {
    hostlog::e() << "<venkit tlmanager> " << name << " " << kind
                 << " factory is empty, not registered";
}

// The program editor's factory: a fresh plugin editor in a fresh wrapper on every call.
tarnel::TlManager::WidgetFactory editorFactory(TLContentFactory factory) {
    // The plugin's factory runs when the editor asks for a widget, not at registration, so
    // whatever it captured has to stay valid as long as the registry keeps this closure.
    return [factory = std::move(factory)](QWidget* parent) -> tarnel::BaseContentWidget* {
        return new TLBaseWidget(factory(), parent);
    };
}

}  // namespace

TLManager::TLManager(QObject* parent) : QObject(parent) {
    ensurePointPatterns();
}

void TLManager::createTypeKey(const QString& name) {
    editorRegistry()->addCmdKeyword(name);
}

void TLManager::createGroups(const QString& title, const QString& group) {
    editorRegistry()->addInsGroup(title, group);
}

void TLManager::createTypeToGroup(const QString& group, const QString& name) {
    // The one-element list selects the other overload, so both forms reach the editor through the
    // same call.
    createTypeToGroup(group, QStringList{name});
}

void TLManager::createTypeToGroup(const QString& group, const QStringList& names) {
    editorRegistry()->addInsGroupInsList(group, names, false);
}

void TLManager::createInsDescribe(const QString& name, const QString& usage) {
    editorRegistry()->addInsUsage(name, usage);
}

void TLManager::createInsDefault(const QString& name, const QString& line) {
    editorRegistry()->addInsDefault(name, line);
}

void TLManager::createSkeleton(const QString& name, const QString& skeleton) {
    // The two stores use different keys: for MoveX the editor gets s_MoveX, the slot registry the
    // plain MoveX that registerOffsetSlots and registerBatchModifySlots also use.
    editorRegistry()->addSkeleton(SName(name), skeleton);
    TlInsSlotRegistry::instance().registerFromSkeleton(name, skeleton);
}

void TLManager::createPattern(const QString& name, const QString& pattern) {
    ensurePointPatterns();
    editorRegistry()->addPattern(CName(name), pattern);
}

void TLManager::createInsertWidget(const QString& name, TLContentFactory factory) {
    // Tested before wrapping, because editorFactory returns a filled closure even around an empty
    // function; the call would then throw std::bad_function_call once the editor is opened.
    if (!factory) {
        logRefusedFactory(name, "insert");
        return;
    }
    editorRegistry()->addInsertWidget(name, editorFactory(std::move(factory)));
}

void TLManager::createPropertyWidget(const QString& name, TLContentFactory factory) {
    if (!factory) {
        logRefusedFactory(name, "property");
        return;
    }
    editorRegistry()->addPropertyWidget(name, editorFactory(std::move(factory)));
}

void TLManager::createData(const QString& group, const QString& name, const QString& usage,
                           const QString& skeleton, const QString& pattern,
                           TLContentFactory insertFactory, TLContentFactory propertyFactory,
                           const QString& defaultLine) {
    createTypeKey(name);
    createSkeleton(name, skeleton);
    createPattern(name, pattern);
    createInsDescribe(name, usage);
    // The fallback is the name alone, without the parentheses and semicolon that the
    // custom-command overload adds.
    createInsDefault(name, defaultLine.isEmpty() ? name : defaultLine);
    // A refused factory drops just that editor; the remaining calls still run and the instruction
    // joins its group.
    createInsertWidget(name, std::move(insertFactory));
    createPropertyWidget(name, std::move(propertyFactory));
    createTypeToGroup(group, name);
}

void TLManager::createData(const QString& group, const TlCustomCommandSpec& description,
                           TLContentFactory insertFactory, TLContentFactory propertyFactory) {
    // Leaves before anything is registered. An empty name would otherwise produce the bare keys s_
    // and c_ and the default line "();".
    if (description.name.isEmpty()) {
        return;
    }
    // parseCustomCommandLine and buildCustomCommandLine look the command up by name in this
    // registry, so they depend on this step.
    TlCustomCommandRegistry::instance().registerSpec(description);
    const QString skeleton = TlCustomCommandBuilder::buildSkeleton(description);
    const QString pattern = TlCustomCommandBuilder::buildPattern(description);
    // A command Grip without a default line gets "Grip();".
    const QString defaultLine = description.defaultLine.isEmpty()
                                    ? description.name + QStringLiteral("();")
                                    : description.defaultLine;

    createTypeKey(description.name);
    createSkeleton(description.name, skeleton);
    createPattern(description.name, pattern);
    createInsDescribe(description.name, description.usage);
    createInsDefault(description.name, defaultLine);
    createInsertWidget(description.name, std::move(insertFactory));
    createPropertyWidget(description.name, std::move(propertyFactory));
    createTypeToGroup(group, description.name);
}

void TLManager::createData(const QString& group, const QString& name, const QString& usage,
                           TLContentFactory insertFactory, TLContentFactory propertyFactory) {
    tarnel::TlManager* registry = editorRegistry();
    registry->addCmdKeyword(name);
    // Bypasses createSkeleton: a bare name has no argument positions, so there is nothing to hand
    // to the slot registry.
    registry->addSkeleton(SName(name), name);
    // For Home this accepts "  Home  // back" but not "Home();". The name goes in unescaped, so it
    // has to be free of characters with a meaning in regular expressions.
    registry->addPattern(CName(name), QStringLiteral("^\\s*%1\\s*(?://.*)?$").arg(name));
    registry->addInsUsage(name, usage);
    registry->addInsDefault(name, QString());
    // The editors still go through the create methods, which keeps the check for empty factories.
    createInsertWidget(name, std::move(insertFactory));
    createPropertyWidget(name, std::move(propertyFactory));
    registry->addInsGroupInsList(group, QStringList{name}, false);
}

void TLManager::registerOffsetSlots(const QString& name, const QList<int>& cartesianIndices,
                                    const QList<int>& jointIndices) {
    // Cartesian slots come first and the result is not sorted by index: cartesian {3} with joint
    // {1} gives {3, true}, {1, false}. An index present in both lists is entered twice.
    QList<TlOffsetPointSlot> pointSlots;
    for (int index : cartesianIndices) {
        pointSlots.append({index, true});
    }
    for (int index : jointIndices) {
        pointSlots.append({index, false});
    }
    TlInsSlotRegistry::instance().registerOffsetSlots(name, pointSlots);
}

void TLManager::registerBatchModifySlots(const QString& name, int speedIndex, int zoneIndex,
                                         int toolIndex, int wobjIndex) {
    // Pass -1 for an argument the instruction lacks, as in (1, 2, -1, -1) for speed and zone
    // alone. The indices are forwarded without a range check.
    TlBatchModifySlotMap map;
    map.speedIndex = speedIndex;
    map.zoneIndex = zoneIndex;
    map.toolIndex = toolIndex;
    map.wobjIndex = wobjIndex;
    TlInsSlotRegistry::instance().registerBatchModifySlots(name, map);
}

bool TLManager::parseCustomCommandLine(const QString& name, const QString& line,
                                       TlCustomCommandValues& values) {
    return TlCustomCommandRegistry::instance().parseLine(name, line, values);
}

QString TLManager::buildCustomCommandLine(const QString& name,
                                          const TlCustomCommandValues& values) {
    return TlCustomCommandRegistry::instance().buildLine(name, values);
}

QString TLManager::SName(const QString& name) {
    // Skeleton lookups in the editor's registry need this same prefix, pattern lookups the one
    // from CName; keywords, usage texts and default lines are stored under the bare name.
    return QStringLiteral("s_") + name;
}

QString TLManager::CName(const QString& name) {
    return QStringLiteral("c_") + name;
}

}  // namespace venkit
