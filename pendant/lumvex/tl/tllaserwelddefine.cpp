/*
 * Registers the LaserWeld instructions with the program editor, giving each a key, a description,
 * a default line and the pattern that recognises it. The constructor runs one init method per
 * instruction on a shared manager and then names the group. Instructions with a form hand over
 * widget factories; LsWireFwd, LsWireBwd and LsParaMatch describe their input fields inside the
 * skeleton text instead. The three motions build a field list that registerMotion turns into data,
 * editors and pattern.
 */
#include "tl/tllaserwelddefine.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "tl/tllaseroninsertwidget.h"
#include "tl/tllaserwelduilt.h"
#include "tl/tlparasetinsertwidget.h"
#include "tl/tlpatterns.h"
#include "tl/wmovecfinsertwidget.h"
#include "tl/wmovecfpropertywidget.h"
#include "tl/wmovecinsertwidget.h"
#include "tl/wmovecpropertywidget.h"
#include "tl/wmovelinsertwidget.h"
#include "tl/wmovelpropertywidget.h"
#include "venkit/tlcontentbase.h"
#include "venkit/tlmanager.h"

namespace {

// Internal key that ties the instructions to their group. The title the operator reads is
// translated and goes to createGroups separately, so this text stays the same in every language.
const QString kGroup = QStringLiteral("LaserWeld");

// The editor of an instruction without arguments: nothing to edit, always the same line.
class DefaultLineInsertWidget : public venkit::TLContentBase {
  public:
    // The class has no Q_OBJECT and so no translation context of its own; the label borrows that
    // of TlLaserWeldDefine.
    explicit DefaultLineInsertWidget(const QString& defaultLine, QWidget* parent = nullptr)
        : venkit::TLContentBase(parent), line(defaultLine) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(TlLaserWeldDefine::tr("No parameters."), this), 0,
                          Qt::AlignHCenter);
        // The stretch takes up the free height, which keeps the label at the top.
        layout->addStretch();
    }

    // A line of this instruction keeps its comment; there is nothing else to read.
    void FillWith(const QString& text) override {
        QString code;
        const QString lineComment = lumva::util::splitTrailingComment(text, code);
        // The name is what stands before the first '(' of the fixed line: "LaserOff();" gives
        // LaserOff. The fixed line must therefore contain its parenthesis.
        const QRegularExpression own(lumva::pattern::noArguments(line.section('(', 0, 0)));
        // A line of some other instruction clears the comment, so that one kept from an earlier
        // line is not written behind the wrong code.
        comment = own.match(text).hasMatch() ? lineComment : QString();
    }
    // No separator is added, because the comment still carries the blanks that stood before it.
    QString ToString() override { return line + comment; }
    bool CheckInsert() override { return true; }
    bool CheckReplace() override { return true; }

  private:
    const QString line;
    QString comment;
};

// The text is captured by value because the factory runs after the init method that owns the
// string has returned; a reference would dangle. Each call gives a new widget without a parent,
// which the caller must take over.
venkit::TLContentFactory defaultLineFactory(const QString& line) {
    return [line] { return new DefaultLineInsertWidget(line); };
}

// Speed, zone, tool and wobj have no case of their own and end in the default, a plain name. A
// Double gets the run angle's pattern, which suits runDeg, the one Double field declared here; a
// Double with another meaning would need its own case.
QString argumentPattern(venkit::TlCustomFieldKind kind) {
    switch (kind) {
        case venkit::TlCustomFieldKind::RobTarget:
            return lumva::pattern::point();
        case venkit::TlCustomFieldKind::Double:
            return lumva::pattern::runAngle();
        case venkit::TlCustomFieldKind::Text:
            // Accepts an empty text "" and commas inside the quotes, but no inner quote.
            return QStringLiteral(R"("[^"]*")");
        default:
            return lumva::pattern::name();
    }
}

// The framework's pattern of a motion instruction, brought to the arguments the controller
// accepts (points with nested offsets, the run angle's range, a quoted rotation type).
QString motionPattern(const venkit::TlCustomCommandSpec& description) {
    // Builds one group per field in list order and joins the groups with commas, so five fields
    // demand exactly four separating commas. The order of description.fields is thus the argument
    // order of the instruction.
    QStringList arguments;
    for (const venkit::TlCustomField& field : description.fields) {
        arguments << QStringLiteral(R"(\s*(%1)\s*)").arg(argumentPattern(field.kind));
    }
    return lumva::pattern::call(description.name, arguments.join(QLatin1Char(','))) +
           lumva::pattern::pointDefinition();
}

// Wire speed 0 to 100 mm/s and time 0 to 10000 ms: what the controller runs.
QString wirePattern(const QString& name) {
    // The range starts at 0 while the skeletons of the wire instructions offer values from 1, so a
    // line written by hand with a 0 is still recognised. Both bounds go into one arg call, which
    // replaces the two markers at once and never searches the inserted patterns for markers.
    return lumva::pattern::call(
        name, QStringLiteral(R"(\s*(%1)\s*,\s*(%2)\s*)")
                  .arg(lumva::pattern::integerIn(0, 100), lumva::pattern::integerIn(0, 10000)));
}

// Fields made here are required, which matches motionPattern: it has no form for a left-out
// argument. The name is read as Latin-1, so it must not hold other characters.
venkit::TlCustomField requiredField(const char* name, venkit::TlCustomFieldKind kind) {
    return venkit::TlCustomField(QLatin1String(name), kind, venkit::ArgRuleTypeAPI::Required);
}

// Both widget classes need a constructor that works without arguments. The order matters:
// createData registers the instruction with the framework's own choices, and the two calls after
// it put these editors and the stricter pattern in their place. Run earlier, they could be
// overridden by createData.
template <typename InsertWidget, typename PropertyWidget>
void registerMotion(venkit::TLManager* manager, const venkit::TlCustomCommandSpec& description) {
    const venkit::TLContentFactory insert = [] { return new InsertWidget; };
    const venkit::TLContentFactory property = [] { return new PropertyWidget; };
    manager->createData(kGroup, description, insert, property);
    forceMotionWidgets(manager, description.name, insert, property);
    manager->createPattern(description.name, motionPattern(description));
}

}  // namespace

// The program editor keeps one factory per instruction and kind: registering again puts these
// editors in force whatever the custom-command registration chose.
void forceMotionWidgets(venkit::TLManager* manager, const QString& name,
                        const venkit::TLContentFactory& insertFactory,
                        const venkit::TLContentFactory& propertyFactory) {
    manager->createInsertWidget(name, insertFactory);
    manager->createPropertyWidget(name, propertyFactory);
}

// The manager is a child of this object and is deleted with it.
TlLaserWeldDefine::TlLaserWeldDefine(QObject* parent)
    : QObject(parent), manager(new venkit::TLManager(this)) {
    initLaserOn();
    initLaserOff();
    initParaSet();
    initWireFwd();
    initWireBwd();
    initLsParamMatch();
    initLsParaMatchOff();
    initLsMoveL();
    initLsMoveC();
    initLsMoveCF();
    manager->createGroups(tr("Laser Weld Ins"), kGroup);
}

// One factory serves inserting and editing, since TLLaserOnInsertWidget can both write a new line
// and read an existing one. Each call still gives a separate widget, so the two uses share no
// state.
void TlLaserWeldDefine::initLaserOn() {
    const QString name = QStringLiteral("LaserOn");
    const auto factory = [] {
        return new venkit::TLLaserOnInsertWidget(QStringLiteral("LaserOn"));
    };
    manager->createTypeKey(name);
    manager->createSkeleton(name, QStringLiteral("LaserOn;"));
    manager->createInsDescribe(name,
                               tr("Welding start instruction\n1. LaserOn(\"LsDatax\"), normal\n"
                                  "2. LaserOn(\"LsDatax\", Time), spot weld"));
    // The one pattern has to cover both forms in the description, with and without the time.
    manager->createPattern(name, lumva::pattern::call(name, lumva::pattern::laserOnArguments()));
    manager->createInsDefault(name, QStringLiteral(R"(LaserOn("LsData1");)"));
    manager->createPropertyWidget(name, factory);
    manager->createInsertWidget(name, factory);
    manager->createTypeToGroup(kGroup, name);
}

// The same line is the default and the text of both editors. DefaultLineInsertWidget takes the
// instruction's name out of it, so it must begin with the registered name, or comments of existing
// lines would be dropped on editing.
void TlLaserWeldDefine::initLaserOff() {
    const QString name = QStringLiteral("LaserOff");
    const QString line = QStringLiteral("LaserOff();");
    manager->createTypeKey(name);
    manager->createSkeleton(name, QStringLiteral("LaserOff();"));
    manager->createInsDescribe(name, tr("Welding end instruction\nLaserOff(), no parameters"));
    manager->createPattern(name, lumva::pattern::noArguments(name));
    manager->createInsDefault(name, line);
    manager->createPropertyWidget(name, defaultLineFactory(line));
    manager->createInsertWidget(name, defaultLineFactory(line));
    manager->createTypeToGroup(kGroup, name);
}

// TLParaSetInsertWidget writes the three forms listed in the description, for instance
// LsParaSet("LsData1","Time",200);. A new form has to be added in the widget and in
// paraSetArguments together, or the editor would write lines that the pattern does not recognise.
void TlLaserWeldDefine::initParaSet() {
    const QString name = QStringLiteral("LsParaSet");
    const auto factory = [] {
        return new venkit::TLParaSetInsertWidget(QStringLiteral("LsParaSet"));
    };
    manager->createTypeKey(name);
    manager->createSkeleton(name, QStringLiteral("LsParaSet;"));
    manager->createInsDescribe(
        name, tr("Parameter switch instruction\n1. LsParaSet(\"LsData1\"), no ramp\n"
                 "2. LsParaSet(\"LsData1\", \"Time\", value), time ramp\n"
                 "3. LsParaSet(\"LsData1\", \"Pos\"), position ramp"));
    manager->createPattern(name, lumva::pattern::call(name, lumva::pattern::paraSetArguments()));
    manager->createInsDefault(name, QStringLiteral(R"(LsParaSet("LsData1");)"));
    manager->createPropertyWidget(name, factory);
    manager->createInsertWidget(name, factory);
    manager->createTypeToGroup(kGroup, name);
}

// No widget factory is registered here. The skeleton carries the input fields itself: between each
// pair of '$' stands the translated label, followed by the limits, 1,100 for the speed and 1,10000
// for the time.
void TlLaserWeldDefine::initWireFwd() {
    const QString name = QStringLiteral("LsWireFwd");
    manager->createTypeKey(name);
    manager->createSkeleton(
        name, QStringLiteral("LsWireFwd($%1#spn#1,100#true$, $%2#spn#1,10000#true$);")
                  .arg(tr("Wire feed speed [1-100](mm/s):"), tr("Wire feed time [1-10000](ms):")));
    manager->createInsDescribe(name, tr("Wire feed instruction\nLsWireFwd(speed, time)"));
    manager->createPattern(name, wirePattern(name));
    // The default lies inside both ranges: 50 mm/s for 1000 ms moves 50 mm of wire.
    manager->createInsDefault(name, QStringLiteral("LsWireFwd(50,1000);"));
    manager->createTypeToGroup(kGroup, name);
}

// Mirrors LsWireFwd with the same limits, pattern builder and default values. A change of range
// belongs in both skeletons, both sets of labels and wirePattern.
void TlLaserWeldDefine::initWireBwd() {
    const QString name = QStringLiteral("LsWireBwd");
    manager->createTypeKey(name);
    manager->createSkeleton(name,
                            QStringLiteral("LsWireBwd($%1#spn#1,100#true$, $%2#spn#1,10000#true$);")
                                .arg(tr("Wire feed back speed [1-100](mm/s):"),
                                     tr("Wire feed back time [1-10000](ms):")));
    manager->createInsDescribe(name, tr("Wire retract instruction\nLsWireBwd(speed, time)"));
    manager->createPattern(name, wirePattern(name));
    manager->createInsDefault(name, QStringLiteral("LsWireBwd(50,1000);"));
    manager->createTypeToGroup(kGroup, name);
}

// The method's name differs from the key: the instruction is registered as LsParaMatch, and that
// spelling is what program lines must use.
void TlLaserWeldDefine::initLsParamMatch() {
    const QString name = QStringLiteral("LsParaMatch");
    manager->createTypeKey(name);
    // The raw string is split into adjacent literals that join without a gap, so each piece but
    // the last ends with the '/' that separates two choices. The label is the one part that is
    // translated.
    manager->createSkeleton(
        name,
        QStringLiteral(R"(LsParaMatch($%1#cmb#"PowerData1"/"PowerData2"/"PowerData3"/"PowerData4"/)"
                       R"("PowerData5"/"PowerData6"/"PowerData7"/"PowerData8"/"PowerData9"/)"
                       R"("PowerData10"#true$);)")
            .arg(tr("Sched:")));
    manager->createInsDescribe(
        name, tr("Parameter match enable instruction\nLsParaMatch(\"PowerDatax\")"));
    // The pattern takes a quoted name and does not repeat the ten choices, so extending the list
    // needs no change here.
    manager->createPattern(
        name, lumva::pattern::call(
                  name, QStringLiteral(R"(\s*%1\s*)").arg(lumva::pattern::quotedName())));
    manager->createInsDefault(name, QStringLiteral(R"(LsParaMatch("PowerData1");)"));
    manager->createTypeToGroup(kGroup, name);
}

// Arranged like LaserOff, with one fixed line for skeleton, default and both editors; its start
// must stay equal to the registered name.
void TlLaserWeldDefine::initLsParaMatchOff() {
    const QString name = QStringLiteral("LsParaMatchOff");
    const QString line = QStringLiteral("LsParaMatchOff();");
    manager->createTypeKey(name);
    manager->createSkeleton(name, line);
    manager->createInsDescribe(
        name, tr("Parameter match disable instruction\nLsParaMatchOff(), no parameters"));
    manager->createPattern(name, lumva::pattern::noArguments(name));
    manager->createInsDefault(name, line);
    manager->createPropertyWidget(name, defaultLineFactory(line));
    manager->createInsertWidget(name, defaultLineFactory(line));
    manager->createTypeToGroup(kGroup, name);
}

// The five fields give both the argument order and, through their kinds, the pattern of each
// argument. Adding or moving a field changes which program lines are recognised.
void TlLaserWeldDefine::initLsMoveL() {
    using Kind = venkit::TlCustomFieldKind;
    venkit::TlCustomCommandSpec description;
    description.name = QStringLiteral("LsMoveL");
    // The sentence is translated, while the call syntax is appended outside tr and so reads the
    // same in every language.
    description.usage = tr("Linear welding motion instruction") + QStringLiteral("\n\n") +
                        QStringLiteral("LsMoveL(Pos, Speed, Zone, Tool, Wobj);");
    description.defaultLine = QStringLiteral("LsMoveL;");
    description.allowAssign = false;
    description.fields = {requiredField("Pos", Kind::RobTarget),
                          requiredField("speed", Kind::Speed), requiredField("zone", Kind::Zone),
                          requiredField("tool", Kind::Tool), requiredField("wobj", Kind::Wobj)};
    registerMotion<WMoveLInsertWidget, WMoveLPropertyWidget>(manager, description);
}

void TlLaserWeldDefine::initLsMoveC() {
    using Kind = venkit::TlCustomFieldKind;
    venkit::TlCustomCommandSpec description;
    description.name = QStringLiteral("LsMoveC");
    description.usage = tr("Arc welding motion instruction") + QStringLiteral("\n\n") +
                        QStringLiteral("LsMoveC(MidPos, Pos, Speed, Zone, Tool, Wobj);");
    description.defaultLine = QStringLiteral("LsMoveC;");
    description.allowAssign = false;
    // The point on the arc comes before the end point. Both are RobTarget and share a pattern, so
    // a line with the two swapped is still recognised; the order here is what tells them apart.
    description.fields = {
        requiredField("midPos", Kind::RobTarget), requiredField("Pos", Kind::RobTarget),
        requiredField("speed", Kind::Speed),      requiredField("zone", Kind::Zone),
        requiredField("tool", Kind::Tool),        requiredField("wobj", Kind::Wobj)};
    registerMotion<WMoveCInsertWidget, WMoveCPropertyWidget>(manager, description);
}

void TlLaserWeldDefine::initLsMoveCF() {
    using Kind = venkit::TlCustomFieldKind;
    venkit::TlCustomCommandSpec description;
    description.name = QStringLiteral("LsMoveCF");
    description.usage =
        tr("Full circle welding motion instruction") + QStringLiteral("\n\n") +
        QStringLiteral("LsMoveCF(Aux1, Aux2, RunDeg, \"RotType\", Speed, Zone, Tool, Wobj);");
    description.defaultLine = QStringLiteral("LsMoveCF;");
    description.allowAssign = false;
    // The longest list, with eight arguments. Here runDeg and rotType use the Double and Text
    // cases of argumentPattern, so the angle is checked against its range and the rotation type
    // must be quoted.
    description.fields = {
        requiredField("auxPos1", Kind::RobTarget), requiredField("auxPos2", Kind::RobTarget),
        requiredField("runDeg", Kind::Double),     requiredField("rotType", Kind::Text),
        requiredField("speed", Kind::Speed),       requiredField("zone", Kind::Zone),
        requiredField("tool", Kind::Tool),         requiredField("wobj", Kind::Wobj)};
    registerMotion<WMoveCFInsertWidget, WMoveCFPropertyWidget>(manager, description);
}
