// The lines the pendant's editors write, run on the simulated controller with the example
// setup: accepted lines weld with the recipe, wait, ramp, speed and angle the editor shows, and
// lines the editors cannot write are refused by the controller too. The controller runs as
// lumvara-sim, a process of its own: both plugins go by the same library name. Also: every
// welding line of the example programs comes back unchanged from its editor.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

#include "tarnel/tlmanager.h"
#include "tl/setuppointwidget.h"
#include "tl/tllaseroninsertwidget.h"
#include "tl/tllaserwelddefine.h"
#include "tl/tlparasetinsertwidget.h"
#include "tl/wmovecfpropertywidget.h"
#include "tl/wmovecpropertywidget.h"
#include "tl/wmovelpropertywidget.h"
#include "tl_test_support.h"

namespace {

// ---- the simulated controller ----

struct SimRun {
    int exitCode = -1;
    QString out;
    QList<QJsonObject> lines;

    QList<QJsonObject> ofKind(const QString& kind) const {
        QList<QJsonObject> found;
        for (const QJsonObject& line : lines) {
            if (line.value("kind").toString() == kind) {
                found.append(line);
            }
        }
        return found;
    }
    QString end() const {
        const QList<QJsonObject> summary = ofKind("summary");
        return summary.isEmpty() ? QString() : summary.last().value("end").toString();
    }
    // The user-log entries ("key arg") and the load diagnostics.
    QStringList refusals() const {
        QStringList found;
        for (const QJsonObject& entry : ofKind("log")) {
            found << entry.value("key").toString() + " " + entry.value("arg").toString();
        }
        for (const QJsonObject& entry : ofKind("diagnostic")) {
            found << entry.value("text").toString();
        }
        return found;
    }
};

SimRun runSim(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(LUMVARA_SIM), args);
    SimRun run;
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        run.out = QStringLiteral("cannot run ") + LUMVARA_SIM;
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAll());
    for (const QString& line : run.out.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (document.isObject()) {
            run.lines.append(document.object());
        }
    }
    return run;
}

// The power command of the example curve (1 = 600 W, 5 = 3000 W).
double powerOf(double watts) {
    return 1.0 + (watts - 600.0) / 600.0;
}

// Time of the first event of this step, or of this write, at or after `from`; -1 none.
qint64 stepAt(const SimRun& run, const QString& step, qint64 from = 0) {
    for (const QJsonObject& e : run.ofKind("step")) {
        const qint64 t = e.value("t").toVariant().toLongLong();
        if (t >= from && e.value("step").toString() == step) {
            return t;
        }
    }
    return -1;
}

qint64 writeAt(const SimRun& run, const QString& signal, double value, qint64 from = 0) {
    for (const QJsonObject& e : run.ofKind("io")) {
        const qint64 t = e.value("t").toVariant().toLongLong();
        if (t >= from && e.value("signal").toString() == signal &&
            qAbs(e.value("value").toDouble() - value) < 1e-9) {
            return t;
        }
    }
    return -1;
}

// ---- the pendant's editors ----

template <typename T>
T* part(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found) {
        ADD_FAILURE() << "no " << name;
    }
    return found;
}

// The line of a LaserOn editor set to `schedule`, as a spot weld when `wait` is given.
QString laserOnLine(const QString& schedule, int wait = -1) {
    venkit::TLLaserOnInsertWidget editor(QStringLiteral("LaserOn"));
    part<QComboBox>(&editor, "cbxLaserDataID")->setCurrentText(schedule);
    if (wait >= 0) {
        part<QComboBox>(&editor, "cbxStartMode")->setCurrentIndex(1);
        part<QSpinBox>(&editor, "spinInPlaceWait")->setValue(wait);
    }
    EXPECT_EQ(part<QComboBox>(&editor, "cbxLaserDataID")->currentText(), schedule);
    return editor.ToString();
}

QString paraSetLine(const QString& set, const QString& ramp = QString(), int time = 200) {
    venkit::TLParaSetInsertWidget editor(QStringLiteral("LsParaSet"));
    part<QComboBox>(&editor, "cbxLaserDataID")->setCurrentText(set);
    part<QComboBox>(&editor, "cbxRampType")->setCurrentText(ramp);
    part<QSpinBox>(&editor, "spinBox_ramp_time")->setValue(time);
    return editor.ToString();
}

// A motion property editor with its point rows, speed and (full circle) angle set.
template <typename Editor>
QString motionLine(const QList<QPair<const char*, QString>>& points, const QString& speed,
                   double degrees = 360, const QString& rotation = QStringLiteral("RotAxis")) {
    Editor editor;
    for (const auto& [row, text] : points) {
        part<SetUpPointWidget>(&editor, row)->setPointText(text);
    }
    part<QComboBox>(&editor, "cbxSpeed")->setCurrentText(speed);
    EXPECT_EQ(part<QComboBox>(&editor, "cbxSpeed")->currentText(), speed);
    part<QComboBox>(&editor, "cbxZone")->setCurrentText(QStringLiteral("fine"));
    if (auto* angle = editor.template findChild<QDoubleSpinBox*>(QStringLiteral("sbxRunDeg"))) {
        angle->setValue(degrees);
        part<QComboBox>(&editor, "cbxRotType")->setCurrentText(rotation);
    }
    return editor.ToString();
}

// ---- the cases ----

// `%1` in a program stands for the line under test.
const QStringList kPathWeld{"MoveL(p1, v200, fine, tool0, wobj0);", "%1",
                            "LsMoveL(p2, NULL, fine, tool0, wobj0);", "LaserOff();"};
const QStringList kSwitch{"MoveL(p1, v200, fine, tool0, wobj0);",   R"(LaserOn("LsData1");)",
                          "LsMoveL(p2, NULL, fine, tool0, wobj0);", "%1",
                          "LsMoveL(p3, NULL, fine, tool0, wobj0);", "LaserOff();"};
const QStringList kSpot{"MoveL(p1, v200, fine, tool0, wobj0);", "%1",
                        "MoveL(p2, v200, fine, tool0, wobj0);"};
// With speed matching the power shows the speed: 5 mm/s 800 W, 20 mm/s 1200 W, 40 mm/s 2000 W.
const QStringList kMatched{"MoveL(p1, v200, fine, tool0, wobj0);", R"(LaserOn("LsData1");)",
                           R"(LsParaMatch("PowerData1");)", "%1", "LaserOff();"};
const QStringList kCircle{"MoveL(p1, v200, fine, tool0, wobj0);", R"(LaserOn("LsData1");)", "%1",
                          "LaserOff();"};

using Meaning = std::function<void(const SimRun&)>;

struct Case {
    const char* name;
    std::function<QString()> line;
    QStringList program;
    QString refusal;  // empty: the line runs and the weld finishes
    Meaning meaning;
};

// The power the weld holds longest between laser on and the end ramp.
Meaning weldsAt(double watts) {
    return [watts](const SimRun& run) {
        const qint64 from = writeAt(run, "DO_1", 1);
        const qint64 to = stepAt(run, "LASER_OFF_RAMP_START", from);
        ASSERT_GE(from, 0);
        ASSERT_GT(to, from);
        QMap<double, qint64> held;
        double value = 0;
        qint64 since = from;
        for (const QJsonObject& e : run.ofKind("io")) {
            const qint64 t = e.value("t").toVariant().toLongLong();
            if (e.value("signal").toString() != "AO_1" || t > to) {
                continue;
            }
            held[value] += qMax<qint64>(0, t - qMax(since, from));
            value = e.value("value").toDouble();
            since = t;
        }
        held[value] += to - qMax(since, from);
        const auto longest = std::max_element(held.begin(), held.end());
        EXPECT_NEAR(longest.key(), powerOf(watts), 1e-6);
    };
}

// The laser stays on for at least the wait (generous above: the machine may be loaded).
Meaning holdsFor(qint64 waitMs) {
    return [waitMs](const SimRun& run) {
        const qint64 on = writeAt(run, "DO_1", 1);
        const qint64 off = writeAt(run, "DO_1", 0, on);
        ASSERT_GE(on, 0);
        ASSERT_GT(off, on);
        EXPECT_GE(off - on, waitMs - 1);
        EXPECT_LE(off - on, waitMs * 3 + 3000);
        EXPECT_EQ(stepAt(run, "LASER_WELDING"), -1);
    };
}

// After the switch the weld runs on the second recipe (1800 W), reached in a jump or a ramp of
// at least `rampMs`.
Meaning switchesTo1800(qint64 rampMs) {
    return [rampMs](const SimRun& run) {
        const qint64 first = writeAt(run, "AO_1", powerOf(1200));
        const qint64 second = writeAt(run, "AO_1", powerOf(1800), first);
        ASSERT_GE(first, 0);
        ASSERT_GT(second, first) << "never at the second recipe";
        EXPECT_LT(second, stepAt(run, "LASER_OFF_RAMP_START"));
        int between = 0;
        qint64 rampStart = second;
        for (const QJsonObject& e : run.ofKind("io")) {
            const qint64 t = e.value("t").toVariant().toLongLong();
            const double value = e.value("value").toDouble();
            if (e.value("signal").toString() == "AO_1" && t >= first && t <= second &&
                value > powerOf(1200) && value < powerOf(1800)) {
                rampStart = qMin(rampStart, t);
                ++between;
            }
        }
        if (rampMs == 0) {
            EXPECT_EQ(between, 0) << "a jump, not a ramp";
        } else {
            EXPECT_GE(between, 3) << "a ramp, not a jump";
            EXPECT_GE(second - rampStart, rampMs * 8 / 10);
        }
    };
}

// The laser is on at least as long as the weld move takes at the speed (and not hugely
// longer): it goes off when the robot arrives.
Meaning movesFor(double millimetres, double mmPerS) {
    return [millimetres, mmPerS](const SimRun& run) {
        const qint64 on = writeAt(run, "DO_1", 1);
        const qint64 off = writeAt(run, "DO_1", 0, on);
        ASSERT_GE(on, 0);
        ASSERT_GT(off, on);
        const double expected = 1000.0 * millimetres / mmPerS;
        EXPECT_GE(off - on, expected * 0.9);
        EXPECT_LE(off - on, expected * 3 + 3000);
    };
}

Meaning both(Meaning a, Meaning b) {
    return [a, b](const SimRun& run) {
        a(run);
        b(run);
    };
}

const double kPi = 3.14159265358979;

// p1 to p2: 20 mm, p2 to p3: 40 mm; pA, pB: a circle of radius 10 through p1.
const char kPoints[] = R"({"points": {
  "p1": {"trans": [20, 0, 480]}, "p2": {"trans": [40, 0, 480]}, "p3": {"trans": [80, 0, 480]},
  "pA": {"trans": [30, 10, 480]}, "pB": {"trans": [40, 0, 480]}}})";

std::vector<Case> cases() {
    using P = QList<QPair<const char*, QString>>;
    return {
        {"LaserOn default", [] { return laserOnLine("LsData1"); }, kPathWeld, {}, weldsAt(1200)},
        {"LaserOn second recipe",
         [] { return laserOnLine("LsData2"); },
         kPathWeld,
         {},
         weldsAt(1800)},
        {"LaserOn last list entry, not configured",
         [] { return laserOnLine("LsData30"); },
         kPathWeld,
         R"(argument 1 of LaserOn: unknown recipe "LsData30")",
         {}},
        {"spot weld, no wait", [] { return laserOnLine("LsData1", 0); }, kSpot, {}, holdsFor(0)},
        {"spot weld, longest wait",
         [] { return laserOnLine("LsData1", 5000); },
         kSpot,
         {},
         holdsFor(5000)},
        {"LsParaSet, no ramp",
         [] { return paraSetLine("LsData2"); },
         kSwitch,
         {},
         switchesTo1800(0)},
        {"LsParaSet, Time 0",
         [] { return paraSetLine("LsData2", "Time", 0); },
         kSwitch,
         {},
         switchesTo1800(0)},
        {"LsParaSet, Time 1000",
         [] { return paraSetLine("LsData2", "Time", 1000); },
         kSwitch,
         {},
         switchesTo1800(1000)},
        {"LsParaSet outside a weld",
         [] { return paraSetLine("LsData2"); },
         QStringList{"%1"} + kPathWeld.mid(0, 1) + QStringList{R"(LaserOn("LsData1");)"} +
             kPathWeld.mid(2),
         "1004110.LaserCheck8 程序case.mod，第1行",
         {}},
        {"LsMoveL at the recipe's speed",
         [] {
             return motionLine<WMoveLPropertyWidget>(P{{"wgtTargetPoint", "p2"}}, "NULL");
         },
         kMatched,
         {},
         both(weldsAt(1200), movesFor(20, 20))},
        {"LsMoveL at v5, an offset point",
         [] {
             return motionLine<WMoveLPropertyWidget>(P{{"wgtTargetPoint", "Offs(p1,10,0,0)"}},
                                                     "v5");
         },
         kMatched,
         {},
         both(weldsAt(800), movesFor(10, 5))},
        {"LsMoveL at v40, a turned point",
         [] {
             return motionLine<WMoveLPropertyWidget>(
                 P{{"wgtTargetPoint", "RelTool(p3,0,0,0,0,0,90)"}}, "v40");
         },
         kMatched,
         {},
         both(weldsAt(2000), movesFor(60, 40))},
        {"LsMoveC half circle",
         [] {
             return motionLine<WMoveCPropertyWidget>(
                 P{{"wgtAuxPoint", "pA"}, {"wgtTargetPoint", "pB"}}, "NULL");
         },
         kCircle,
         {},
         movesFor(10 * kPi, 20)},
        {"LsMoveCF quarter circle",
         [] {
             return motionLine<WMoveCFPropertyWidget>(
                 P{{"wgtAuxPoint1", "pA"}, {"wgtAuxPoint2", "pB"}}, "v40", 90, "ConstPose");
         },
         kCircle,
         {},
         movesFor(10 * kPi / 2, 40)},
        {"LsMoveCF full circle",
         [] {
             return motionLine<WMoveCFPropertyWidget>(
                 P{{"wgtAuxPoint1", "pA"}, {"wgtAuxPoint2", "pB"}}, "v40", 360, "FixedAxis");
         },
         kCircle,
         {},
         movesFor(20 * kPi, 40)},
    };
}

// Lines the editors cannot write (beyond a field's limits): the controller refuses them too.
struct Refused {
    const char* line;
    const QStringList& program;
    const char* key;
};
const Refused kBeyondLimits[] = {
    {R"(LaserOn("LsData1", 5001);)", kSpot, "1004118.ArgError.LaserOnWait 5001"},
    {R"(LsParaSet("LsData2","Time",1001);)", kSwitch, "1004112.ArgError.Time.OutOfRange "},
};

class CrossCheck : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir();
        QFile points(folder->filePath("points.json"));
        points.open(QIODevice::WriteOnly);
        points.write(kPoints);
        points.close();
        const SimRun setup = runSim(
            {"--data", cell(), "--setup", QString::fromUtf8(LUMVARA_EXAMPLES) + "/setup.json"});
        configured = setup.exitCode == 0;
        if (!configured) {
            ADD_FAILURE() << "example setup failed:\n" << setup.out.toStdString();
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(configured);
        tl_test::resetApplication();
    }

    static QString cell() { return folder->filePath("cell"); }

    // The program around `line` run in the configured cell.
    static SimRun run(const QStringList& program, const QString& line) {
        QStringList text{"PROC main()"};
        for (const QString& statement : program) {
            text << "  " + (statement == "%1" ? line : statement);
        }
        text << "ENDPROC"
             << "";
        const QString path = folder->filePath("case.mod");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.join('\n').toUtf8());
        file.close();
        return runSim(
            {"--json", "--data", cell(), "--points", folder->filePath("points.json"), path});
    }

    static QTemporaryDir* folder;
    static bool configured;
};

QTemporaryDir* CrossCheck::folder = nullptr;
bool CrossCheck::configured = false;

TEST_F(CrossCheck, EditorLinesRunWithTheMeaningTheEditorShows) {
    for (const Case& c : cases()) {
        const QString line = c.line();
        SCOPED_TRACE(std::string(c.name) + ": " + line.toStdString());
        const SimRun result = run(c.program, line);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
            EXPECT_EQ(result.end(), "finished") << result.out.toStdString();
            EXPECT_TRUE(result.refusals().isEmpty()) << result.out.toStdString();
            c.meaning(result);
        } else {
            EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
            // The first refusal says why; a checker refusal is followed by the load's note.
            ASSERT_FALSE(result.refusals().isEmpty()) << result.out.toStdString();
            EXPECT_TRUE(result.refusals().first().contains(c.refusal)) << result.out.toStdString();
        }
    }
}

TEST_F(CrossCheck, LinesBeyondTheEditorsLimitsAreRefusedByBothSides) {
    QObject plugin;
    TlLaserWeldDefine define(&plugin);
    for (const Refused& c : kBeyondLimits) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        const QString name = line.section('(', 0, 0);
        const QRegularExpression pattern(tarnel::TlManager::getTlManager()->pattern("c_" + name));
        EXPECT_FALSE(pattern.match(line).hasMatch());
        std::unique_ptr<tarnel::BaseContentWidget> editor(
            tarnel::TlManager::getTlManager()->propertyWidget(name)(nullptr));
        editor->FillWith(line);
        EXPECT_NE(editor->ToString(), line) << "the editor cannot show it";

        const SimRun result = run(c.program, line);
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        EXPECT_EQ(result.refusals(), QStringList{QString::fromUtf8(c.key)})
            << result.out.toStdString();
    }
}

// The position ramp climbs from the first set towards the second along the next weld move. That
// move is the last, so the end ramp takes over before it arrives: the power rises step by step
// and stops short of 1800 W, past the middle.
TEST_F(CrossCheck, PosSwitchRampsOverTheNextMove) {
    const SimRun result = run(kSwitch, paraSetLine("LsData2", "Pos"));
    ASSERT_EQ(result.end(), "finished") << result.out.toStdString();
    const qint64 first = writeAt(result, "AO_1", powerOf(1200));
    const qint64 endRamp = stepAt(result, "LASER_OFF_RAMP_START", first);
    ASSERT_GE(first, 0);
    ASSERT_GT(endRamp, first);
    double last = powerOf(1200);
    int steps = 0;
    for (const QJsonObject& e : result.ofKind("io")) {
        const qint64 t = e.value("t").toVariant().toLongLong();
        if (e.value("signal").toString() != "AO_1" || t <= first || t >= endRamp) {
            continue;
        }
        const double value = e.value("value").toDouble();
        EXPECT_GE(value, last) << "at " << t << " ms";
        EXPECT_LE(value, powerOf(1800));
        last = value;
        ++steps;
    }
    EXPECT_GE(steps, 3) << "a ramp, not a jump";
    EXPECT_GT(last, powerOf(1500));
}

// Blanks outside quoted texts do not change a line.
QString withoutBlanks(const QString& line) {
    QString result;
    bool quoted = false;
    for (const QChar c : line) {
        quoted = c == '"' ? !quoted : quoted;
        if (quoted || !c.isSpace()) {
            result += c;
        }
    }
    return result;
}

TEST_F(CrossCheck, ExampleWeldingLinesComeBackFromTheirEditors) {
    QObject plugin;
    TlLaserWeldDefine define(&plugin);
    tarnel::TlManager* registry = tarnel::TlManager::getTlManager();
    const QDir examples(QString::fromUtf8(LUMVARA_EXAMPLES));
    int opened = 0;
    for (const QString& file : examples.entryList({QStringLiteral("*.mod")}, QDir::Files)) {
        QFile program(examples.filePath(file));
        ASSERT_TRUE(program.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString& raw : QString::fromUtf8(program.readAll()).split('\n')) {
            const QString line = raw.trimmed();
            const auto factory = registry->propertyWidget(line.section('(', 0, 0));
            if (line.startsWith("//") || !factory) {
                continue;
            }
            SCOPED_TRACE((file + ": " + line).toStdString());
            std::unique_ptr<tarnel::BaseContentWidget> editor(factory(nullptr));
            editor->FillWith(line);
            EXPECT_EQ(withoutBlanks(editor->ToString()), withoutBlanks(line));
            ++opened;
        }
    }
    EXPECT_GE(opened, 20);
}

}  // namespace
