/*
 * Drives the venkit manager against the program editor's manager and checks what arrives there.
 * One registration leaves traces in several process-wide places: the editor's call log and
 * lookups, the slot registry, the custom command registry and the value tree where slot lists are
 * published. A typical test registers something, compares the ordered operations logged since a
 * noted position, then looks up the stored values. Editor factories are stored by the registration
 * and run only when a test asks for an editor.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>

#include "kemra/modulemanager.h"
#include "kemra/moduleobject.h"
#include "kemra/qflog.h"
#include "tarnel/tlmanager.h"
#include "tl_test_editors.h"
#include "venkit/tlbasewidget.h"
#include "venkit/tlinsslotregistry.h"
#include "venkit/tlmanager.h"

namespace venkit {
namespace {

using venkit_test::RecordingEditor;
using Calls = QVector<tarnel::TlManager::Call>;

// Matches a point name with up to three numeric indexes and optional blanks around it, such as "
// p1[2][3] ".
const QString kPointPattern = QStringLiteral(R"(\s*[A-Za-z0-9_]+(?:\[\d+\]){0,3}\s*)");
// Same text, but the group leaves the blanks out: " p1[2] " captures "p1[2]".
const QString kPointCapturePattern = QStringLiteral(R"(\s*([A-Za-z0-9_]+(?:\[\d+\]){0,3})\s*)");
const QString kOffsetKey = QStringLiteral("tarnel.r.venkit.tl.offset._list");
const QString kBatchKey = QStringLiteral("tarnel.r.venkit.tl.batch_modify._list");

// The line is captured by copy but the counter by pointer, so a factory given a counter must not
// run after the test's local variable is gone.
TLContentFactory lineEditor(const QString& line, int* made = nullptr) {
    return [line, made]() -> TLContentBase* {
        if (made != nullptr) {
            ++*made;
        }
        return new RecordingEditor(line);
    };
}

TlCustomCommandSpec moveDescription(const QString& name) {
    TlCustomCommandSpec description;
    description.name = name;
    description.usage = QStringLiteral(
        "Linear welding motion instruction\n\nLsMoveL(Pos, Speed, Zone, Tool, Wobj);");
    // Differs from the generated form "Name();", so a test can tell whether this line or the
    // fallback was used.
    description.defaultLine = name + QStringLiteral(";");
    // Keeps the assignment form, and with it the '=' sign, out of the generated pattern.
    description.allowAssign = false;
    const TlCustomFieldKind kinds[] = {TlCustomFieldKind::RobTarget, TlCustomFieldKind::Speed,
                                       TlCustomFieldKind::Zone, TlCustomFieldKind::Tool,
                                       TlCustomFieldKind::Wobj};
    const char* names[] = {"Pos", "speed", "zone", "tool", "wobj"};
    // The order of the fields fixes the slot indexes that tests expect later: Pos is 0, speed 1,
    // zone 2, tool 3 and wobj 4.
    for (int i = 0; i < 5; ++i) {
        description.fields.append(
            TlCustomField(QString::fromLatin1(names[i]), kinds[i], ArgRuleTypeAPI::Required));
    }
    return description;
}

// The operations recorded after the first `from` calls, as "op key".
QStringList opsSince(int from) {
    QStringList ops;
    const Calls calls = tarnel::TlManager::getTlManager()->calls();
    for (int i = from; i < calls.size(); ++i) {
        ops << calls[i].op + QLatin1Char(' ') + calls[i].key;
    }
    return ops;
}

// The editor the program editor would get for name, created under parent.
TLBaseWidget* openEditor(const tarnel::TlManager::WidgetFactory& factory, QWidget* parent) {
    // Gives null both when no factory is registered and when the widget is not the venkit wrapper,
    // so callers that get a result also know its type.
    return factory ? qobject_cast<TLBaseWidget*>(factory(parent)) : nullptr;
}

// Every test starts from an empty program editor, slot registry and value tree.
class RegistrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(logDir.isValid());
        kemra::setLogRoot(logDir.path());
        // The empty-factory test expects exactly one logged line, so lines from earlier tests must
        // go.
        kemra::clearLoggedLines();
        reset();
    }
    void TearDown() override { reset(); }

    static void reset() {
        editor()->reset();
        // The underscore is needed because slots is a Qt macro.
        TlInsSlotRegistry& slots_ = TlInsSlotRegistry::instance();
        // Only slot entries are removed here. Custom command specs are left in their own registry
        // and last across tests, so a test that expects a name to have no spec must use one that
        // no other test registers as a custom command.
        for (const QString& name : slots_.registeredTypes()) {
            slots_.unregisterIns(name);
        }
        kemra::m()->reset();
    }
    static tarnel::TlManager* editor() { return tarnel::TlManager::getTlManager(); }
    static int callCount() { return editor()->calls().size(); }

    QTemporaryDir logDir;
};

TEST_F(RegistrationTest, ConstructionRegistersPointPatternsOnce) {
    TLManager first;
    EXPECT_EQ(opsSince(0),
              (QStringList{"addPattern c_venkit_point_name", "addPattern p_venkit_point_name"}));
    EXPECT_EQ(editor()->pattern(QStringLiteral("c_venkit_point_name")), kPointPattern);
    EXPECT_EQ(editor()->pattern(QStringLiteral("p_venkit_point_name")), kPointCapturePattern);

    // A second manager finds both patterns present and adds none, and createPattern() adds just
    // its own, so the log from position 2 holds a single entry.
    TLManager second;
    first.createPattern(QStringLiteral("X"), QStringLiteral("^X$"));
    EXPECT_EQ(opsSince(2), QStringList{"addPattern c_X"});
}

TEST_F(RegistrationTest, EarlierPointPatternIsNeverOverwritten) {
    // Set before the manager exists. The check is made per pattern: this one is kept and the
    // missing c_ pattern is still added. Position 1 below skips this call itself.
    editor()->addPattern(QStringLiteral("p_venkit_point_name"), QStringLiteral("host's own"));
    TLManager manager;
    EXPECT_EQ(editor()->pattern(QStringLiteral("p_venkit_point_name")),
              QStringLiteral("host's own"));
    EXPECT_EQ(editor()->pattern(QStringLiteral("c_venkit_point_name")), kPointPattern);
    EXPECT_EQ(opsSince(1), QStringList{"addPattern c_venkit_point_name"});
}

TEST_F(RegistrationTest, SingleRegistrationsUseTheProgramEditorKeys) {
    TLManager manager;
    editor()->reset();  // patterns dropped: createPattern puts them back first

    manager.createTypeKey(QStringLiteral("LaserOn"));
    manager.createSkeleton(QStringLiteral("LaserOn"), QStringLiteral("LaserOn;"));
    manager.createInsDescribe(QStringLiteral("LaserOn"), QStringLiteral("Welding start"));
    manager.createPattern(QStringLiteral("LaserOn"), QStringLiteral("^\\s*LaserOn.*$"));
    manager.createInsDefault(QStringLiteral("LaserOn"), QStringLiteral("LaserOn(\"LsData1\");"));
    manager.createTypeToGroup(QStringLiteral("LaserWeld"), QStringLiteral("LaserOn"));
    // The list form appends to what the single form added, so the group ends with three
    // instructions in call order.
    manager.createTypeToGroup(QStringLiteral("LaserWeld"),
                              QStringList{QStringLiteral("LaserOff"), QStringLiteral("LsParaSet")});
    manager.createGroups(QStringLiteral("Laser Weld Ins"), QStringLiteral("LaserWeld"));

    // Skeletons are stored under "s_" plus the name and patterns under "c_" plus the name, while
    // keyword, usage and default line use the bare name. Group operations are logged under the
    // group's key, not its label. The two point patterns come right before c_LaserOn because
    // createPattern() restores them first.
    EXPECT_EQ(opsSince(0), (QStringList{"addCmdKeyword LaserOn", "addSkeleton s_LaserOn",
                                        "addInsUsage LaserOn", "addPattern c_venkit_point_name",
                                        "addPattern p_venkit_point_name", "addPattern c_LaserOn",
                                        "addInsDefault LaserOn", "addInsGroupInsList LaserWeld",
                                        "addInsGroupInsList LaserWeld", "addInsGroup LaserWeld"}));
    EXPECT_EQ(editor()->cmdKeywords(), QStringList{"LaserOn"});
    EXPECT_EQ(editor()->skeleton(QStringLiteral("s_LaserOn")), QStringLiteral("LaserOn;"));
    EXPECT_EQ(editor()->insUsage(QStringLiteral("LaserOn")), QStringLiteral("Welding start"));
    EXPECT_EQ(editor()->pattern(QStringLiteral("c_LaserOn")), QStringLiteral("^\\s*LaserOn.*$"));
    EXPECT_EQ(editor()->insDefault(QStringLiteral("LaserOn")),
              QStringLiteral("LaserOn(\"LsData1\");"));
    EXPECT_EQ(editor()->groupInsList(QStringLiteral("LaserWeld")),
              (QStringList{"LaserOn", "LaserOff", "LsParaSet"}));
    ASSERT_EQ(editor()->insGroups().size(), 1);
    EXPECT_EQ(editor()->insGroups()[0].first, QStringLiteral("Laser Weld Ins"));
}

TEST_F(RegistrationTest, SkeletonReachesTheSlotRegistry) {
    TLManager manager;
    // The slots are counted from zero: the robtarget at 0 becomes the offset slot, and the SPEED
    // combo at 1 becomes the speed index.
    manager.createSkeleton(QStringLiteral("Move"),
                           QStringLiteral("Move($p#robtarget##true$,$v#cmb#SPEED#true$);"));
    EXPECT_EQ(TlInsSlotRegistry::instance().offsetSlotsOf(QStringLiteral("Move")).size(), 1);
    EXPECT_EQ(TlInsSlotRegistry::instance().batchModifySlotsOf(QStringLiteral("Move")).speedIndex,
              1);
    // The tree must show the same result as the registry. The fallback -100 is neither a slot
    // index nor the -1 used for "no such slot", so a missing node cannot pass for a real value.
    EXPECT_EQ(kemra::m(kOffsetKey)->r(QStringLiteral("#0.type"))->getString(), "Move");
    EXPECT_EQ(kemra::m(kBatchKey)->r(QStringLiteral("#0.speed_index"))->getInt(-100), 1);
}

TEST_F(RegistrationTest, PlainInstructionInOrderWithItsDefaultLine) {
    TLManager manager;
    // Taken after construction so that the two point patterns added by the constructor stay out of
    // the comparison.
    const int from = callCount();
    manager.createData(QStringLiteral("LaserWeld"), QStringLiteral("LaserOn"),
                       QStringLiteral("usage"), QStringLiteral("LaserOn;"),
                       QStringLiteral("^LaserOn$"), lineEditor(QStringLiteral("a")),
                       lineEditor(QStringLiteral("b")), QStringLiteral("LaserOn(\"LsData1\");"));

    // The order is part of the contract: the keyword comes first and the group entry last, after
    // both editors are registered.
    EXPECT_EQ(
        opsSince(from),
        (QStringList{"addCmdKeyword LaserOn", "addSkeleton s_LaserOn", "addPattern c_LaserOn",
                     "addInsUsage LaserOn", "addInsDefault LaserOn", "addInsertWidget LaserOn",
                     "addPropertyWidget LaserOn", "addInsGroupInsList LaserWeld"}));
    EXPECT_EQ(editor()->insDefault(QStringLiteral("LaserOn")),
              QStringLiteral("LaserOn(\"LsData1\");"));
    EXPECT_EQ(editor()->groupInsList(QStringLiteral("LaserWeld")), QStringList{"LaserOn"});

    // With no default line given, the instruction name itself is used: "Bare", not the skeleton
    // "Bare;".
    manager.createData(QStringLiteral("LaserWeld"), QStringLiteral("Bare"), QString(),
                       QStringLiteral("Bare;"), QStringLiteral("^Bare$"), lineEditor(QString()),
                       lineEditor(QString()), QString());
    EXPECT_EQ(editor()->insDefault(QStringLiteral("Bare")), QStringLiteral("Bare"));
}

TEST_F(RegistrationTest, CustomCommandDerivesEverythingFromTheDescription) {
    TLManager manager;
    const int from = callCount();
    const TlCustomCommandSpec description = moveDescription(QStringLiteral("TlMoveL"));
    manager.createData(QStringLiteral("LaserWeld"), description, lineEditor(QStringLiteral("ins")),
                       lineEditor(QStringLiteral("prop")));

    EXPECT_EQ(
        opsSince(from),
        (QStringList{"addCmdKeyword TlMoveL", "addSkeleton s_TlMoveL", "addPattern c_TlMoveL",
                     "addInsUsage TlMoveL", "addInsDefault TlMoveL", "addInsertWidget TlMoveL",
                     "addPropertyWidget TlMoveL", "addInsGroupInsList LaserWeld"}));
    // Each field becomes $name#kind#list#required$. Speed gives $speed#cmb#SPEED#true$, while a
    // robtarget has no list, so its third part stays empty.
    EXPECT_EQ(editor()->skeleton(QStringLiteral("s_TlMoveL")),
              QStringLiteral("TlMoveL($Pos#robtarget##true$,$speed#cmb#SPEED#true$,"
                             "$zone#cmb#ZONE#true$,$tool#cmb#TOOL#true$,$wobj#cmb#WOBJ#true$);"));
    const QString arg = QStringLiteral(R"([A-Za-z0-9_]+(?:\[\d+\]){0,3})");
    // One arg() call fills all five groups because QString::arg() replaces every occurrence of the
    // lowest-numbered marker. The first group has extra blanks matched around it, as the point
    // argument brings its own. The tail accepts an optional // comment.
    EXPECT_EQ(
        editor()->pattern(QStringLiteral("c_TlMoveL")),
        QStringLiteral(
            R"(^TlMoveL\s*\(\s*\s*(%1)\s*\s*,\s*(%1)\s*,\s*(%1)\s*,\s*(%1)\s*,\s*(%1)\s*\)\s*;\s*(?://.*)?$)")
            .arg(arg));
    EXPECT_EQ(editor()->insUsage(QStringLiteral("TlMoveL")), description.usage);
    // The description's own default line wins over the generated "TlMoveL();".
    EXPECT_EQ(editor()->insDefault(QStringLiteral("TlMoveL")), QStringLiteral("TlMoveL;"));
    EXPECT_EQ(editor()->cmdKeywords(), QStringList{"TlMoveL"});

    // The slot lists come from the generated skeleton.
    const TlBatchModifySlotMap batch =
        TlInsSlotRegistry::instance().batchModifySlotsOf(QStringLiteral("TlMoveL"));
    EXPECT_EQ(batch.speedIndex, 1);
    EXPECT_EQ(batch.wobjIndex, 4);
    // Pos is the first field and the only point among the five, so the first offset slot has index
    // 0.
    EXPECT_EQ(kemra::m(kOffsetKey)->r(QStringLiteral("#0.slots.#0.index"))->getInt(-100), 0);

    // Lines of the command are composed and read back through the registered description.
    TlCustomCommandValues values;
    // The keys must equal the field names of the registered description.
    values.values = {
        {"Pos", "p1"}, {"speed", "v100"}, {"zone", "z0"}, {"tool", "tool0"}, {"wobj", "wobj0"}};
    const QString line = TLManager::buildCustomCommandLine(QStringLiteral("TlMoveL"), values);
    EXPECT_EQ(line, QStringLiteral("TlMoveL(p1, v100, z0, tool0, wobj0);"));
    TlCustomCommandValues parsed;
    // The added comment must neither stop the match nor end up in a value: the parsed values equal
    // those the line was built from.
    EXPECT_TRUE(TLManager::parseCustomCommandLine(QStringLiteral("TlMoveL"),
                                                  line + QStringLiteral(" // seam"), parsed));
    EXPECT_EQ(parsed.values, values.values);
    EXPECT_FALSE(TLManager::parseCustomCommandLine(QStringLiteral("Unknown"), line, parsed));
    // An unknown command is reported by a null string, which is stricter than an empty one.
    EXPECT_TRUE(TLManager::buildCustomCommandLine(QStringLiteral("Unknown"), values).isNull());
}

TEST_F(RegistrationTest, CustomCommandWithoutDefaultLineGetsEmptyCall) {
    TLManager manager;
    TlCustomCommandSpec description;
    // With neither fields nor a default line, both skeleton and default become "TlNoArgs();".
    // There are no slots to record, so the slot registry gets no entry.
    description.name = QStringLiteral("TlNoArgs");
    manager.createData(QStringLiteral("G"), description, lineEditor(QString()),
                       lineEditor(QString()));
    EXPECT_EQ(editor()->insDefault(QStringLiteral("TlNoArgs")), QStringLiteral("TlNoArgs();"));
    EXPECT_EQ(editor()->skeleton(QStringLiteral("s_TlNoArgs")), QStringLiteral("TlNoArgs();"));
    EXPECT_FALSE(TlInsSlotRegistry::instance().hasIns(QStringLiteral("TlNoArgs")));
}

TEST_F(RegistrationTest, CustomCommandWithoutNameRegistersNothing) {
    TLManager manager;
    const int from = callCount();
    int made = 0;
    // Only the name is missing; the fields and usage are filled in. This shows that the empty name
    // alone stops the registration, before any keyword, group entry, spec or slot is written.
    TlCustomCommandSpec description = moveDescription(QString());
    manager.createData(QStringLiteral("G"), description, lineEditor(QString(), &made),
                       lineEditor(QString(), &made));
    EXPECT_TRUE(opsSince(from).isEmpty());
    EXPECT_FALSE(TlCustomCommandRegistry::instance().hasSpec(QString()));
    EXPECT_TRUE(TlInsSlotRegistry::instance().registeredTypes().isEmpty());
    EXPECT_EQ(made, 0);
}

TEST_F(RegistrationTest, SecondCustomRegistrationReplacesAndAppends) {
    TLManager manager;
    manager.createData(QStringLiteral("G"), moveDescription(QStringLiteral("TlTwice")),
                       lineEditor(QStringLiteral("first")), lineEditor(QStringLiteral("first")));
    // The second description goes from five fields to one and leaves allowAssign and the default
    // line untouched, so anything left over from the first would show in the checks below.
    TlCustomCommandSpec second;
    second.name = QStringLiteral("TlTwice");
    second.usage = QStringLiteral("second usage");
    second.fields = {TlCustomField(QStringLiteral("j"), TlCustomFieldKind::JointTarget,
                                   ArgRuleTypeAPI::Required)};
    manager.createData(QStringLiteral("G"), second, lineEditor(QStringLiteral("second")),
                       lineEditor(QStringLiteral("second")));

    EXPECT_EQ(TlCustomCommandRegistry::instance().specOf(QStringLiteral("TlTwice")).fields.size(),
              1);
    EXPECT_TRUE(TlCustomCommandRegistry::instance().specOf(QStringLiteral("TlTwice")).allowAssign);
    EXPECT_EQ(editor()->skeleton(QStringLiteral("s_TlTwice")),
              QStringLiteral("TlTwice($j#jointtarget##true$);"));
    EXPECT_EQ(editor()->insUsage(QStringLiteral("TlTwice")), QStringLiteral("second usage"));
    EXPECT_EQ(editor()->insDefault(QStringLiteral("TlTwice")), QStringLiteral("TlTwice();"));
    // allowAssign is true unless switched off, so the new pattern contains the assignment form
    // that the first one lacked.
    EXPECT_TRUE(editor()->pattern(QStringLiteral("c_TlTwice")).contains(QLatin1Char('=')));
    // Lookups by name are replaced, but the keyword and group lists are appended to without
    // removing duplicates, so the name appears twice in both.
    EXPECT_EQ(editor()->cmdKeywords(), (QStringList{"TlTwice", "TlTwice"}));
    EXPECT_EQ(editor()->groupInsList(QStringLiteral("G")), (QStringList{"TlTwice", "TlTwice"}));
    // The slot entry is rebuilt as well: the joint target gives one non-Cartesian slot, and the
    // speed, zone, tool and wobj indexes of the first description are gone.
    const TlInsSlotEntry entry = TlInsSlotRegistry::instance().entryOf(QStringLiteral("TlTwice"));
    ASSERT_EQ(entry.offsetSlots.size(), 1);
    EXPECT_FALSE(entry.offsetSlots[0].isCart);
    EXPECT_FALSE(entry.batch.hasAny());

    QWidget parent;
    TLBaseWidget* opened = openEditor(editor()->insertWidget(QStringLiteral("TlTwice")), &parent);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->ToString(), QStringLiteral("second"));
}

TEST_F(RegistrationTest, InstructionWithoutArgumentsIsItsBareName) {
    TLManager manager;
    // Also drops the point patterns. The log below shows that this form of createData() does not
    // put them back, unlike createPattern().
    editor()->reset();
    manager.createData(QStringLiteral("LaserWeld"), QStringLiteral("LsStop"),
                       QStringLiteral("stop usage"), lineEditor(QStringLiteral("LsStop")),
                       lineEditor(QStringLiteral("LsStop")));

    EXPECT_EQ(opsSince(0),
              (QStringList{"addCmdKeyword LsStop", "addSkeleton s_LsStop", "addPattern c_LsStop",
                           "addInsUsage LsStop", "addInsDefault LsStop", "addInsertWidget LsStop",
                           "addPropertyWidget LsStop", "addInsGroupInsList LaserWeld"}));
    // No parentheses and no semicolon: the instruction is written as its name alone, and the
    // pattern allows only blanks and a // comment after it.
    EXPECT_EQ(editor()->skeleton(QStringLiteral("s_LsStop")), QStringLiteral("LsStop"));
    EXPECT_EQ(editor()->pattern(QStringLiteral("c_LsStop")),
              QStringLiteral(R"(^\s*LsStop\s*(?://.*)?$)"));
    // A default line is registered although it is empty; hasInsDefault() tells this apart from no
    // registration at all.
    EXPECT_TRUE(editor()->hasInsDefault(QStringLiteral("LsStop")));
    EXPECT_TRUE(editor()->insDefault(QStringLiteral("LsStop")).isEmpty());
    // This form is not a custom command, so it leaves no spec, and without arguments it leaves no
    // slots and publishes no offset list.
    EXPECT_FALSE(TlCustomCommandRegistry::instance().hasSpec(QStringLiteral("LsStop")));
    EXPECT_FALSE(TlInsSlotRegistry::instance().hasIns(QStringLiteral("LsStop")));
    EXPECT_TRUE(kemra::m(kOffsetKey)->isEmptyMobj());
}

TEST_F(RegistrationTest, EditorFactoryMakesAFreshWrappedEditorPerRequest) {
    TLManager manager;
    int made = 0;
    manager.createInsertWidget(QStringLiteral("LaserOn"),
                               lineEditor(QStringLiteral("LaserOn(\"LsData1\");"), &made));
    // This factory returns null on purpose. It is still a callable factory, so it is registered,
    // unlike the empty one in EmptyFactoryIsRefusedAndLogged.
    manager.createPropertyWidget(QStringLiteral("LaserOn"), [] { return nullptr; });
    EXPECT_EQ(made, 0) << "the plugin factory runs only when an editor is asked for";

    QWidget parent;
    const auto insert = editor()->insertWidget(QStringLiteral("LaserOn"));
    // Both wrappers become children of the local parent, which deletes them at the end of the
    // test. Two requests run the plugin factory twice, so no editor is shared between them.
    TLBaseWidget* first = openEditor(insert, &parent);
    TLBaseWidget* second = openEditor(insert, &parent);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(first->parentWidget(), &parent);
    EXPECT_EQ(first->ToString(), QStringLiteral("LaserOn(\"LsData1\");"));
    EXPECT_EQ(first->findChildren<RecordingEditor*>().size(), 1);

    // A factory that gives no editor yields an editor that writes nothing and accepts.
    TLBaseWidget* empty = openEditor(editor()->propertyWidget(QStringLiteral("LaserOn")), &parent);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->ToString().isEmpty());
    EXPECT_TRUE(empty->CheckInsert());
    EXPECT_TRUE(empty->CheckReplace());
}

TEST_F(RegistrationTest, LaterEditorRegistrationReplacesTheEarlierOne) {
    TLManager manager;
    manager.createData(QStringLiteral("LaserWeld"), moveDescription(QStringLiteral("TlMoveAgain")),
                       lineEditor(QStringLiteral("generic")),
                       lineEditor(QStringLiteral("generic")));
    // A command can take the generic registration first and then put its own editors in place; the
    // order matters because the last registration for a name is the one used.
    manager.createInsertWidget(QStringLiteral("TlMoveAgain"),
                               lineEditor(QStringLiteral("own insert")));
    manager.createPropertyWidget(QStringLiteral("TlMoveAgain"),
                                 lineEditor(QStringLiteral("own property")));

    QWidget parent;
    EXPECT_EQ(
        openEditor(editor()->insertWidget(QStringLiteral("TlMoveAgain")), &parent)->ToString(),
        QStringLiteral("own insert"));
    EXPECT_EQ(
        openEditor(editor()->propertyWidget(QStringLiteral("TlMoveAgain")), &parent)->ToString(),
        QStringLiteral("own property"));
}

TEST_F(RegistrationTest, EmptyFactoryIsRefusedAndLogged) {
    TLManager manager;
    // Only the insert factory is empty. The refusal is limited to that editor: the property editor
    // and the group entry are still registered.
    manager.createData(QStringLiteral("LaserWeld"), QStringLiteral("LaserOn"), QString(),
                       QStringLiteral("LaserOn;"), QStringLiteral("^LaserOn$"), TLContentFactory(),
                       lineEditor(QStringLiteral("p")), QString());

    EXPECT_FALSE(editor()->insertWidget(QStringLiteral("LaserOn")));
    EXPECT_TRUE(editor()->propertyWidget(QStringLiteral("LaserOn")));
    EXPECT_EQ(editor()->groupInsList(QStringLiteral("LaserWeld")), QStringList{"LaserOn"});
    const auto lines = kemra::loggedLines();
    // Exactly one line also shows that the valid property factory and the empty usage and default
    // line log nothing.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].directory, QStringLiteral("./log/venkit"));
    EXPECT_EQ(lines[0].baseName, QStringLiteral("log"));
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("[E|")));
    EXPECT_TRUE(lines[0].text.contains(
        QStringLiteral("<venkit tlmanager> LaserOn insert factory is empty, not registered")))
        << lines[0].text.toStdString();
}

TEST_F(RegistrationTest, ExplicitOffsetSlotsKeepCartesianThenJointOrder) {
    TLManager manager;
    // Two empty lists count as nothing to register: no entry is made and the value tree is not
    // touched.
    manager.registerOffsetSlots(QStringLiteral("Move"), {}, {});
    EXPECT_FALSE(TlInsSlotRegistry::instance().hasIns(QStringLiteral("Move")));
    EXPECT_TRUE(kemra::m(kOffsetKey)->isEmptyMobj()) << "nothing republished";

    // Arguments 0 and 1 are Cartesian points and 3 is a joint target. The Cartesian slots are
    // stored first, so the joint target becomes the third slot and is read as "#2" in the
    // published list.
    manager.registerOffsetSlots(QStringLiteral("Move"), {0, 1}, {3});
    const QList<TlOffsetPointSlot> slots_ =
        TlInsSlotRegistry::instance().offsetSlotsOf(QStringLiteral("Move"));
    ASSERT_EQ(slots_.size(), 3);
    EXPECT_TRUE(slots_[0].index == 0 && slots_[0].isCart);
    EXPECT_TRUE(slots_[1].index == 1 && slots_[1].isCart);
    EXPECT_TRUE(slots_[2].index == 3 && !slots_[2].isCart);
    EXPECT_EQ(kemra::m(kOffsetKey)->r(QStringLiteral("#0.slots.#2.index"))->getInt(-100), 3);
    EXPECT_FALSE(kemra::m(kOffsetKey)->r(QStringLiteral("#0.slots.#2.is_cart"))->get().toBool());
    EXPECT_FALSE(kemra::m(kBatchKey)->isEmptyMobj()) << "both lists republished";
}

TEST_F(RegistrationTest, ExplicitBatchSlots) {
    TLManager manager;
    // -1 means the instruction has no such argument. With all four at -1 there is nothing to
    // store, so no entry is made or published.
    manager.registerBatchModifySlots(QStringLiteral("Move"), -1, -1, -1, -1);
    EXPECT_FALSE(TlInsSlotRegistry::instance().hasIns(QStringLiteral("Move")));
    EXPECT_TRUE(kemra::m(kBatchKey)->isEmptyMobj());

    // One real index is enough for an entry to be kept, and the missing zone is then published as
    // -1 rather than left out.
    manager.registerBatchModifySlots(QStringLiteral("Move"), 2, -1, 4, 5);
    kemra::ModuleObject* entry = kemra::m(kBatchKey)->c(QStringLiteral("#0"));
    EXPECT_EQ(entry->c(QStringLiteral("type"))->getString(), QStringLiteral("Move"));
    EXPECT_EQ(entry->c(QStringLiteral("speed_index"))->getInt(-100), 2);
    EXPECT_EQ(entry->c(QStringLiteral("zone_index"))->getInt(-100), -1);
    EXPECT_EQ(entry->c(QStringLiteral("tool_index"))->getInt(-100), 4);
    EXPECT_EQ(entry->c(QStringLiteral("wobj_index"))->getInt(-100), 5);
}

TEST_F(RegistrationTest, ManagerHoldsNoRegistrationState) {
    // Deleting the parent destroys the manager, yet the keyword stays, because registrations live
    // in the program editor's manager. A plugin's manager may therefore go away after registering.
    auto* parent = new QObject;
    QPointer<TLManager> manager = new TLManager(parent);
    manager->createTypeKey(QStringLiteral("Kept"));
    delete parent;
    EXPECT_TRUE(manager.isNull());
    EXPECT_EQ(editor()->cmdKeywords(), QStringList{"Kept"});
    // Gives the name of the base class if TLManager loses its own Q_OBJECT.
    EXPECT_STREQ(TLManager::staticMetaObject.className(), "venkit::TLManager");
}

}  // namespace
}  // namespace venkit
