#include "tl/tllaserwelddefine.h"

#include <QLabel>
#include <QVBoxLayout>

#include "tl/tllaseroninsertwidget.h"
#include "tl/tlparasetinsertwidget.h"
#include "tl/wmovecfinsertwidget.h"
#include "tl/wmovecfpropertywidget.h"
#include "tl/wmovecinsertwidget.h"
#include "tl/wmovecpropertywidget.h"
#include "tl/wmovelinsertwidget.h"
#include "tl/wmovelpropertywidget.h"
#include "venkit/tlcontentbase.h"
#include "venkit/tlmanager.h"

namespace {

const QString kGroup = QStringLiteral("LaserWeld");

// The editor of an instruction without arguments: nothing to edit, always the same line.
class DefaultLineInsertWidget : public venkit::TLContentBase {
  public:
    explicit DefaultLineInsertWidget(const QString& defaultLine, QWidget* parent = nullptr)
        : venkit::TLContentBase(parent), line(defaultLine) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(TlLaserWeldDefine::tr("No parameters."), this), 0,
                          Qt::AlignHCenter);
        layout->addStretch();
    }

    void FillWith(const QString&) override {}
    QString ToString() override { return line; }
    bool CheckInsert() override { return true; }
    bool CheckReplace() override { return true; }

  private:
    const QString line;
};

venkit::TLContentFactory defaultLineFactory(const QString& line) {
    return [line] { return new DefaultLineInsertWidget(line); };
}

// The bare name the framework registers for an instruction without fields, or the line the
// instruction's editor writes, "Name();".
QString noArgumentPattern(const QString& name) {
    return QStringLiteral(R"(^\s*%1\s*(?:\(\s*\)\s*;)?\s*(?://.*)?$)").arg(name);
}

// The bare name, or a quoted data set alone, with a "Time" ramp of 0 to 1000 ms or a "Pos" ramp.
QString paraSetPattern() {
    const QString ramp =
        QStringLiteral(R"((?:,\s*"Time"\s*,\s*(?:0|[1-9]\d{0,2}|1000)\s*|,\s*"Pos"\s*)?)");
    return QStringLiteral(R"(^\s*LsParaSet(?:\(\s*"[^"]+"\s*%1\);)?\s*(?://.*)?$)").arg(ramp);
}

// A name as the controller reads it: a letter or '_', then letters, digits and '_'.
const QString kNamePattern = QStringLiteral(R"([A-Za-z_][A-Za-z0-9_]*)");

// A point argument as the controller reads it: a name, or a point moved by Offs (3 numbers) or
// RelTool (3 or 6 numbers), nested to any depth. Defined once, used as (?&point).
QString pointDefinition() {
    const QString number = QStringLiteral(R"(\s*[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?\s*)");
    const QString offs = QStringLiteral(R"(Offs\(\s*(?&point)\s*(?:,%1){3}\))").arg(number);
    const QString relTool =
        QStringLiteral(R"(RelTool\(\s*(?&point)\s*(?:,%1){3}(?:(?:,%1){3})?\))").arg(number);
    return QStringLiteral("(?(DEFINE)(?<point>%1|%2|%3))").arg(kNamePattern, offs, relTool);
}

// A run angle from -359 to 3600 degrees, the range the editor offers and the controller runs.
QString runAnglePattern() {
    const QString fraction = QStringLiteral(R"((?:\.\d*)?)");
    const QString positive =
        QStringLiteral(R"(\+?(?:(?:\d{1,3}|[12]\d{3}|3[0-5]\d{2})%1|\.\d+|3600(?:\.0*)?))")
            .arg(fraction);
    const QString negative =
        QStringLiteral(R"(-(?:(?:\d{1,2}|[12]\d{2}|3[0-4]\d|35[0-8])%1|\.\d+|359(?:\.0*)?))")
            .arg(fraction);
    return QStringLiteral("(?:%1|%2)").arg(positive, negative);
}

QString argumentPattern(venkit::TlCustomFieldKind kind) {
    switch (kind) {
        case venkit::TlCustomFieldKind::RobTarget:
            return QStringLiteral("(?&point)");
        case venkit::TlCustomFieldKind::Double:
            return runAnglePattern();
        case venkit::TlCustomFieldKind::Text:
            return QStringLiteral(R"("[^"]*")");
        default:
            return kNamePattern;
    }
}

// The framework's pattern of a motion instruction, brought to the arguments the controller
// accepts (points with nested offsets, the run angle's range, a quoted rotation type) and to
// indented lines.
QString motionPattern(const venkit::TlCustomCommandSpec& description) {
    QStringList arguments;
    for (const venkit::TlCustomField& field : description.fields) {
        arguments << QStringLiteral(R"(\s*(%1)\s*)").arg(argumentPattern(field.kind));
    }
    return QStringLiteral(R"(^\s*%1\s*\(%2\)\s*;\s*(?://.*)?$%3)")
        .arg(description.name, arguments.join(QLatin1Char(',')), pointDefinition());
}

// Wire speed 0 to 100 mm/s and time 0 to 10000 ms: what the controller runs.
QString wirePattern(const QString& name) {
    const QString speed = QStringLiteral(R"(\s*(?:\d{1,2}|100)\s*)");
    const QString time = QStringLiteral(R"(\s*(?:\d{1,4}|10000)\s*)");
    return QStringLiteral(R"(^\s*%1\((%2),(%3)\);\s*(?://.*)?$)").arg(name, speed, time);
}

// A spot-weld wait of 0 to 5000 ms, or a negative wait down to the smallest integer the
// controller reads, which welds along the path like a line without a wait.
QString laserOnWaitPattern() {
    const QString spot = QStringLiteral(R"((?:0|[1-9]\d{0,2}|[1-4]\d{3}|5000))");
    const QString path = QStringLiteral(
        R"(-(?:[1-9]\d{0,8}|1\d{9}|20\d{8}|21[0-3]\d{7}|214[0-6]\d{6}|2147[0-3]\d{5}|)"
        R"(21474[0-7]\d{4}|214748[0-2]\d{3}|2147483[0-5]\d{2}|21474836[0-3]\d|214748364[0-8]))");
    return QStringLiteral("(?:%1|%2)").arg(spot, path);
}

venkit::TlCustomField requiredField(const char* name, venkit::TlCustomFieldKind kind) {
    return venkit::TlCustomField(QLatin1String(name), kind, venkit::ArgRuleTypeAPI::Required);
}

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
    manager->createPattern(
        name, QStringLiteral(R"(^\s*LaserOn\(\s*\"(%1)\"\s*(?:,\s*(%2)\s*)?\);\s*(?://.*)?$)")
                  .arg(QStringLiteral(R"([^\"]+)"), laserOnWaitPattern()));
    manager->createInsDefault(name, QStringLiteral(R"(LaserOn("LsData1");)"));
    manager->createPropertyWidget(name, factory);
    manager->createInsertWidget(name, factory);
    manager->createTypeToGroup(kGroup, name);
}

void TlLaserWeldDefine::initLaserOff() {
    const QString name = QStringLiteral("LaserOff");
    const QString line = QStringLiteral("LaserOff();");
    manager->createTypeKey(name);
    manager->createSkeleton(name, QStringLiteral("LaserOff();"));
    manager->createInsDescribe(name, tr("Welding end instruction\nLaserOff(), no parameters"));
    manager->createPattern(name, noArgumentPattern(name));
    manager->createInsDefault(name, line);
    manager->createPropertyWidget(name, defaultLineFactory(line));
    manager->createInsertWidget(name, defaultLineFactory(line));
    manager->createTypeToGroup(kGroup, name);
}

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
    manager->createPattern(name, paraSetPattern());
    manager->createInsDefault(name, QStringLiteral(R"(LsParaSet("LsData1");)"));
    manager->createPropertyWidget(name, factory);
    manager->createInsertWidget(name, factory);
    manager->createTypeToGroup(kGroup, name);
}

void TlLaserWeldDefine::initWireFwd() {
    const QString name = QStringLiteral("LsWireFwd");
    manager->createTypeKey(name);
    manager->createSkeleton(
        name, QStringLiteral("LsWireFwd($%1#spn#1,100#true$, $%2#spn#1,10000#true$);")
                  .arg(tr("Wire feed speed [1-100](mm/s):"), tr("Wire feed time [1-10000](ms):")));
    manager->createInsDescribe(name, tr("Wire feed instruction\nLsWireFwd(speed, time)"));
    manager->createPattern(name, wirePattern(name));
    manager->createInsDefault(name, QStringLiteral("LsWireFwd(50,1000);"));
    manager->createTypeToGroup(kGroup, name);
}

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

void TlLaserWeldDefine::initLsParamMatch() {
    const QString name = QStringLiteral("LsParaMatch");
    manager->createTypeKey(name);
    manager->createSkeleton(
        name,
        QStringLiteral(R"(LsParaMatch($%1#cmb#"PowerData1"/"PowerData2"/"PowerData3"/"PowerData4"/)"
                       R"("PowerData5"/"PowerData6"/"PowerData7"/"PowerData8"/"PowerData9"/)"
                       R"("PowerData10"#true$);)")
            .arg(tr("Sched:")));
    manager->createInsDescribe(
        name, tr("Parameter match enable instruction\nLsParaMatch(\"PowerDatax\")"));
    manager->createPattern(name,
                           QStringLiteral(R"(^\s*LsParaMatch\(\s*\"(%1)\"\s*\);\s*(?://.*)?$)")
                               .arg(QStringLiteral(R"([^\"]+)")));
    manager->createInsDefault(name, QStringLiteral(R"(LsParaMatch("PowerData1");)"));
    manager->createTypeToGroup(kGroup, name);
}

void TlLaserWeldDefine::initLsParaMatchOff() {
    const QString name = QStringLiteral("LsParaMatchOff");
    const QString line = QStringLiteral("LsParaMatchOff();");
    manager->createTypeKey(name);
    manager->createSkeleton(name, line);
    manager->createInsDescribe(
        name, tr("Parameter match disable instruction\nLsParaMatchOff(), no parameters"));
    manager->createPattern(name, noArgumentPattern(name));
    manager->createInsDefault(name, line);
    manager->createPropertyWidget(name, defaultLineFactory(line));
    manager->createInsertWidget(name, defaultLineFactory(line));
    manager->createTypeToGroup(kGroup, name);
}

void TlLaserWeldDefine::initLsMoveL() {
    using Kind = venkit::TlCustomFieldKind;
    venkit::TlCustomCommandSpec description;
    description.name = QStringLiteral("LsMoveL");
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
    description.fields = {
        requiredField("auxPos1", Kind::RobTarget), requiredField("auxPos2", Kind::RobTarget),
        requiredField("runDeg", Kind::Double),     requiredField("rotType", Kind::Text),
        requiredField("speed", Kind::Speed),       requiredField("zone", Kind::Zone),
        requiredField("tool", Kind::Tool),         requiredField("wobj", Kind::Wobj)};
    registerMotion<WMoveCFInsertWidget, WMoveCFPropertyWidget>(manager, description);
}
