// The lines the pendant's editors write (and the program editor's generic form, for the
// instructions without editors of their own), each field at its limits, run on the simulated
// controller with the example setup: accepted lines weld with the recipe, wait, ramp, speed,
// angle and wire values the editor shows, and lines beyond the editors' limits are refused by
// the controller and not recognised by the instruction's pattern. The controller runs as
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

// The instruction a line calls.
QString instructionOf(const QString& line) {
    static const QRegularExpression name(QStringLiteral(R"re(^\s*(\w+))re"));
    return name.match(line).captured(1);
}

// The line a registered editor writes back for `line` (its property editor, filled with it).
QString reopened(const QString& line) {
    const auto factory = tarnel::TlManager::getTlManager()->propertyWidget(instructionOf(line));
    if (!factory) {
        ADD_FAILURE() << "no editor for " << line.toStdString();
        return QString();
    }
    std::unique_ptr<tarnel::BaseContentWidget> editor(factory(nullptr));
    editor->FillWith(line);
    return editor->ToString();
}

// The tokens "$label#kind#options#true$" of a registered skeleton, in order.
QStringList skeletonTokens(const QString& name) {
    const QStringList parts = tarnel::TlManager::getTlManager()->skeleton("s_" + name).split('$');
    QStringList tokens;
    for (int i = 1; i < parts.size(); i += 2) {
        tokens << parts.at(i);
    }
    return tokens;
}

// The line the program editor's generic form writes from the skeleton with these inputs; a
// value the form cannot take (outside a spin box's range, not among a choice's items) fails.
QString formLine(const QString& name, const QStringList& values) {
    const QStringList parts = tarnel::TlManager::getTlManager()->skeleton("s_" + name).split('$');
    EXPECT_EQ(parts.size(), values.size() * 2 + 1) << "one value per input of " << name.toStdString();
    QString line;
    for (int i = 0; i < parts.size(); ++i) {
        if (i % 2 == 0) {
            line += parts.at(i);
            continue;
        }
        const QStringList token = parts.at(i).split('#');
        const QString value = values.value(i / 2);
        if (token.value(1) == "spn") {
            const QStringList range = token.value(2).split(',');
            const int number = value.toInt();
            EXPECT_TRUE(number >= range.value(0).toInt() && number <= range.value(1).toInt())
                << value.toStdString() << " outside the form's " << token.value(2).toStdString();
        } else {
            EXPECT_TRUE(token.value(2).split('/').contains(value))
                << value.toStdString() << " not offered by the form";
        }
        line += value;
    }
    return line;
}

// A spin token's minimum and maximum.
QPair<int, int> spinRange(const QString& name, int token) {
    const QStringList range = skeletonTokens(name).value(token).split('#').value(2).split(',');
    return {range.value(0).toInt(), range.value(1).toInt()};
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
const QStringList kClose{"MoveL(p1, v200, fine, tool0, wobj0);", R"(LaserOn("LsData1");)",
                         "LsMoveL(p2, NULL, fine, tool0, wobj0);", "%1"};
const QStringList kMatchedBy{"MoveL(p1, v200, fine, tool0, wobj0);", R"(LaserOn("LsData1");)",
                             "%1", "LsMoveL(p3, v40, fine, tool0, wobj0);", "LaserOff();"};
// Matched, the move at 40 mm/s would weld at 2000 W; without matching at the recipe's 1200 W.
const QStringList kMatchEnds{"MoveL(p1, v200, fine, tool0, wobj0);", R"(LaserOn("LsData1");)",
                             R"(LsParaMatch("PowerData1");)", "%1",
                             "LsMoveL(p3, v40, fine, tool0, wobj0);", "LaserOff();"};
const QStringList kWire{"MoveL(p1, v200, fine, tool0, wobj0);", "%1",
                        "MoveL(p2, v200, fine, tool0, wobj0);"};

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

// The laser goes off after the weld move, through the end ramp, and the weld is over.
Meaning closesAfterTheMove() {
    return [](const SimRun& run) {
        const qint64 on = writeAt(run, "DO_1", 1);
        const qint64 welding = stepAt(run, "LASER_WELDING", on);
        const qint64 ramp = stepAt(run, "LASER_OFF_RAMP_START", welding);
        const qint64 off = writeAt(run, "DO_1", 0, ramp);
        ASSERT_GE(on, 0);
        ASSERT_GT(welding, on);
        // The 1 s move welds before the end ramp, which starts 200 ms ahead of the target.
        ASSERT_GT(ramp, welding);
        EXPECT_GE(ramp - welding, 500);
        ASSERT_GE(off, ramp);
        EXPECT_GE(stepAt(run, "LASER_OVER", off), off);
    };
}

// The last value written to `signal` between laser on and the end ramp.
double lastBeforeEndRamp(const SimRun& run, const QString& signal) {
    const qint64 on = writeAt(run, "DO_1", 1);
    const qint64 endRamp = stepAt(run, "LASER_OFF_RAMP_START", on);
    double value = -1;
    for (const QJsonObject& e : run.ofKind("io")) {
        const qint64 t = e.value("t").toVariant().toLongLong();
        if (e.value("signal").toString() == signal && t >= on && t < endRamp) {
            value = e.value("value").toDouble();
        }
    }
    return value;
}

// The weld ends on the recipe's power, frequency and duty cycle as commanded through the
// example curves (frequency 100 Hz = 250 ... 2000 Hz = 5000; duty 10 % = 500 ... 100 % = 5000).
Meaning endsOn(double watts, double hertz, double percent) {
    return [=](const SimRun& run) {
        EXPECT_NEAR(lastBeforeEndRamp(run, "AO_1"), powerOf(watts), 1e-6);
        EXPECT_NEAR(lastBeforeEndRamp(run, "AO_2"), 250 + (hertz - 100) * 4750 / 1900, 1e-6);
        EXPECT_NEAR(lastBeforeEndRamp(run, "AO_3"), 500 + (percent - 10) * 50, 1e-6);
    };
}

// The wire speed command of the example feed curve (nodes 50 mm/s = 1200, 100 = 2500, 200 =
// 5000): speeds below the first node get its command; 100 mm/s gets more, up to the second
// node's command (the curve is fitted, not drawn through the nodes).
QPair<double, double> feedCommand(double mmPerS) {
    return mmPerS <= 50 ? QPair<double, double>{1200, 1200} : QPair<double, double>{1201, 2500};
}

// The feed (DO_4) or retract (DO_5) output is on for the time at the speed's command, the other
// output and the laser stay off.
Meaning feeds(const QString& output, qint64 timeMs, double mmPerS) {
    return [=](const SimRun& run) {
        const QString other = output == "DO_4" ? "DO_5" : "DO_4";
        const qint64 on = writeAt(run, output, 1);
        const qint64 off = writeAt(run, output, 0, on);
        ASSERT_GE(on, 0);
        ASSERT_GE(off, on);
        EXPECT_GE(off - on, timeMs - 1);
        EXPECT_LE(off - on, timeMs * 3 + 3000);
        EXPECT_EQ(writeAt(run, other, 1), -1);
        EXPECT_EQ(writeAt(run, "DO_1", 1), -1) << "no laser for the wire";
        // The speed is set before the output goes on.
        double speed = -1;
        for (const QJsonObject& e : run.ofKind("io")) {
            const QString signal = e.value("signal").toString();
            if (signal == output && e.value("value").toDouble() == 1) {
                break;
            }
            speed = signal == "AO" ? e.value("value").toDouble() : speed;
        }
        EXPECT_GE(speed, feedCommand(mmPerS).first - 1e-6);
        EXPECT_LE(speed, feedCommand(mmPerS).second + 1e-6);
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
    std::vector<Case> list{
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
        {"LsMoveCF at the smallest angle, backwards",
         [] {
             return motionLine<WMoveCFPropertyWidget>(
                 P{{"wgtAuxPoint1", "pA"}, {"wgtAuxPoint2", "pB"}}, "v40", -359, "RotAxis");
         },
         kCircle,
         {},
         movesFor(20 * kPi * 359 / 360, 40)},
        {"LsMoveCF a negative quarter",
         [] {
             return motionLine<WMoveCFPropertyWidget>(
                 P{{"wgtAuxPoint1", "pA"}, {"wgtAuxPoint2", "pB"}}, "v40", -90, "ConstPose");
         },
         kCircle,
         {},
         movesFor(20 * kPi / 4, 40)},
        {"LsMoveCF a fractional angle",
         [] {
             return motionLine<WMoveCFPropertyWidget>(
                 P{{"wgtAuxPoint1", "pA"}, {"wgtAuxPoint2", "pB"}}, "v5", 45.25, "FixedAxis");
         },
         kCircle,
         {},
         movesFor(20 * kPi * 45.25 / 360, 5)},
        {"LsMoveCF at the largest angle",
         [] {
             return motionLine<WMoveCFPropertyWidget>(
                 P{{"wgtAuxPoint1", "pA"}, {"wgtAuxPoint2", "pB"}}, "v1000", 3600, "RotAxis");
         },
         kCircle,
         {},
         movesFor(20 * kPi * 10, 1000)},
        // A negative wait welds along the path; the editor opens it as the normal start, and
        // both lines weld alike.
        {"LaserOn negative wait as written",
         [] { return QStringLiteral(R"(LaserOn("LsData1", -1);)"); },
         kPathWeld,
         {},
         both(weldsAt(1200), closesAfterTheMove())},
        {"LaserOn negative wait reopened",
         [] { return reopened(R"(LaserOn("LsData1", -1);)"); },
         kPathWeld,
         {},
         both(weldsAt(1200), closesAfterTheMove())},
        {"LaserOff", [] { return reopened("LaserOff();"); }, kClose, {}, closesAfterTheMove()},
        {"LsParaMatch, first table",
         [] { return formLine("LsParaMatch", {R"("PowerData1")"}); },
         kMatchedBy,
         {},
         both(weldsAt(2000), movesFor(60, 40))},
        {"LsParaMatch, last table, not configured",
         [] { return formLine("LsParaMatch", {R"("PowerData10")"}); },
         kMatchedBy,
         R"(argument 1 of LsParaMatch: unknown recipe "PowerData10")",
         {}},
        {"LsParaMatch, one past the last table",
         [] { return QStringLiteral(R"(LsParaMatch("PowerData11");)"); },
         kMatchedBy,
         R"(argument 1 of LsParaMatch: unknown recipe "PowerData11")",
         {}},
        {"LsParaMatchOff: the recipe's power again",
         [] { return reopened("LsParaMatchOff();"); },
         kMatchEnds,
         {},
         both(weldsAt(1200), endsOn(1200, 500, 80))},
    };
    for (const char* name : {"LsWireFwd", "LsWireBwd"}) {
        const QString output = QString(name) == "LsWireFwd" ? "DO_4" : "DO_5";
        const QPair<int, int> speed = spinRange(name, 0);
        const QPair<int, int> time = spinRange(name, 1);
        // The longest time is run in WireFeedsForTheFormsLongestTime: it takes ten seconds.
        const QStringList limits[] = {
            {QString::number(speed.first), QString::number(time.first)},
            {QString::number(speed.second), QString::number(time.first)}};
        for (const QStringList& values : limits) {
            list.push_back({name, [name, values] { return formLine(name, values); }, kWire, {},
                            feeds(output, values.at(1).toInt(), values.at(0).toDouble())});
        }
    }
    return list;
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
    {R"(LsParaSet("LsData2","Time",-1);)", kSwitch, "1004112.ArgError.Time.MissingRequired "},
    {"LsWireFwd(101,1000);", kWire, "1004111.LaserCheck9 101"},
    {"LsWireFwd(50,10001);", kWire, "1004111.LaserCheck9 10001"},
    {"LsWireFwd(-1,1000);", kWire, "1004111.LaserCheck9 -1"},
    {"LsWireBwd(101,1000);", kWire, "1004111.LaserCheck9 101"},
    {"LsWireBwd(50,10001);", kWire, "1004111.LaserCheck9 10001"},
    {"LsWireBwd(50,-1);", kWire, "1004111.LaserCheck9 -1"},
};

// Run angles beyond the editor's -359 ... 3600: the controller refuses the line before the
// laser goes on; the editor shows the line as it stands and never rewrites the angle.
const char* const kAnglesBeyond[] = {"3600.01", "-359.01", "5000", "-720", "1e308"};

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
        tarnel::TlManager::getTlManager()->reset();
        QObject plugin;
        TlLaserWeldDefine define(&plugin);
    }

    static QString cell() { return folder->filePath("cell"); }

    // The program around `line` run in the configured cell.
    static SimRun run(const QStringList& program, const QString& line,
                      const QStringList& options = {}) {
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
        return runSim(QStringList{"--json", "--data", cell(), "--points",
                                  folder->filePath("points.json")} +
                      options + QStringList{path});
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

bool recognised(const QString& line) {
    const QString name = instructionOf(line);
    const QRegularExpression pattern(tarnel::TlManager::getTlManager()->pattern("c_" + name));
    EXPECT_TRUE(pattern.isValid());
    return pattern.match(line).hasMatch();
}

TEST_F(CrossCheck, LinesBeyondTheEditorsLimitsAreRefusedByBothSides) {
    for (const Refused& c : kBeyondLimits) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        const QString name = line.section('(', 0, 0);
        EXPECT_FALSE(recognised(line));
        // The generic form of the wire instructions cannot take such a value either.
        if (const auto factory = tarnel::TlManager::getTlManager()->propertyWidget(name)) {
            std::unique_ptr<tarnel::BaseContentWidget> editor(factory(nullptr));
            editor->FillWith(line);
            EXPECT_NE(editor->ToString(), line) << "the editor cannot show it";
        }

        // The checker's entry carries the line's place after the instruction's own text.
        const SimRun result = run(c.program, line);
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        ASSERT_FALSE(result.refusals().isEmpty()) << result.out.toStdString();
        EXPECT_TRUE(result.refusals().first().startsWith(QString::fromUtf8(c.key)))
            << result.out.toStdString();
        EXPECT_EQ(writeAt(result, "DO_1", 1), -1) << "refused before the laser goes on";
    }
}

// The generic form's limits, which the cases above run at: wire speed 1 to 100 mm/s, time 1 to
// 10000 ms, and the ten speed-matching tables, no eleventh.
TEST_F(CrossCheck, GenericFormsOfferTheseLimits) {
    for (const char* name : {"LsWireFwd", "LsWireBwd"}) {
        EXPECT_EQ(spinRange(name, 0), qMakePair(1, 100)) << name;
        EXPECT_EQ(spinRange(name, 1), qMakePair(1, 10000)) << name;
    }
    const QStringList tables = skeletonTokens("LsParaMatch").value(0).split('#').value(2).split('/');
    ASSERT_EQ(tables.size(), 10);
    EXPECT_EQ(tables.first(), R"("PowerData1")");
    EXPECT_EQ(tables.last(), R"("PowerData10")");
}

// The wire instructions at one past the form's minimum, 0: the form cannot write it, and both
// sides accept it as a line (the controller's range starts at 0).
TEST_F(CrossCheck, WireLinesBelowTheFormsMinimumRunOnBothSides) {
    for (const char* name : {"LsWireFwd", "LsWireBwd"}) {
        const QString line = QStringLiteral("%1(0,0);").arg(name);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(recognised(line));
        const SimRun result = run(kWire, line);
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
        EXPECT_EQ(result.end(), "finished") << result.out.toStdString();
        EXPECT_TRUE(result.refusals().isEmpty()) << result.out.toStdString();
        EXPECT_EQ(writeAt(result, "DO_1", 1), -1);
    }
}

// The form's longest wire time at its slowest speed: the controller takes the line and feeds;
// the program, which starts with the line, is stopped after four seconds rather than waiting
// ten (generous: a loaded machine may be slow to start feeding).
TEST_F(CrossCheck, WireFeedsForTheFormsLongestTime) {
    for (const char* name : {"LsWireFwd", "LsWireBwd"}) {
        const QString line = formLine(name, {QString::number(spinRange(name, 0).first),
                                             QString::number(spinRange(name, 1).second)});
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(recognised(line));
        const SimRun result = run(kWire.mid(1), line, {"--stop-at", "4000"});
        EXPECT_TRUE(result.refusals().isEmpty()) << result.out.toStdString();
        const QString output = QString(name) == "LsWireFwd" ? "DO_4" : "DO_5";
        const qint64 on = writeAt(result, output, 1);
        const qint64 off = writeAt(result, output, 0, on);
        ASSERT_GE(on, 0) << result.out.toStdString();
        EXPECT_GE(off, 4000) << "still feeding when the program was stopped";
    }
}

TEST_F(CrossCheck, AnglesBeyondTheEditorsRangeAreRefusedByBothSidesAndKept) {
    for (const char* angle : kAnglesBeyond) {
        const QString line =
            QStringLiteral(R"(LsMoveCF(pA, pB, %1, "RotAxis", v40, fine, tool0, wobj0);)")
                .arg(angle);
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(recognised(line));
        EXPECT_EQ(reopened(line), line) << "the editor never rewrites the angle";
        // Stopped in any case: an angle taken would weld for a very long time.
        const SimRun result = run(kCircle, line, {"--stop-at", "3000"});
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        ASSERT_FALSE(result.refusals().isEmpty()) << result.out.toStdString();
        EXPECT_TRUE(result.refusals().first().startsWith("1004110.LaserCheck8 "))
            << result.out.toStdString();
        EXPECT_EQ(writeAt(result, "DO_1", 1), -1) << "refused before the laser goes on";
    }
}

// A "Pos" switch followed by two weld moves: the ramp over the first one ends on the second
// set's power, frequency and duty cycle, which the weld then holds.
TEST_F(CrossCheck, PosSwitchEndsOnTheNewSetsValues) {
    const QStringList program{"MoveL(p1, v200, fine, tool0, wobj0);",
                              R"(LaserOn("LsData1");)",
                              "LsMoveL(p2, NULL, fine, tool0, wobj0);",
                              "%1",
                              "LsMoveL(p3, NULL, fine, tool0, wobj0);",
                              "LsMoveL(p2, NULL, fine, tool0, wobj0);",
                              "LaserOff();"};
    const QString line = paraSetLine("LsData2", "Pos");
    EXPECT_TRUE(recognised(line));
    const SimRun result = run(program, line);
    ASSERT_EQ(result.end(), "finished") << result.out.toStdString();
    EXPECT_TRUE(result.refusals().isEmpty()) << result.out.toStdString();
    endsOn(1800, 800, 90)(result);
    // The second set's power is reached before the last move, not jumped to at the switch.
    const qint64 first = writeAt(result, "AO_1", powerOf(1200));
    const qint64 reached = writeAt(result, "AO_1", powerOf(1800), first);
    ASSERT_GE(first, 0);
    EXPECT_GE(reached - first, 1000) << "ramped along the 40 mm move at 20 mm/s";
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

// Lines the controller runs that the editors do not write themselves: a trailing comment,
// blanks before the ';', the forms of a number the controller reads. Each is recognised by its
// instruction's pattern, and welds the same before and after its editor wrote it back (with
// its comment); the wire instructions have no editor of their own.
struct Written {
    const char* line;
    const QStringList& program;
    Meaning meaning;
};

std::vector<Written> writtenLines() {
    const Meaning quarter = movesFor(10 * kPi / 2, 40);
    return {
        {R"(LsParaSet("LsData2","Time",300); // hotter)", kSwitch, switchesTo1800(300)},
        {R"(LsParaSet ("LsData2", "Time", 0x12C) ; // hex)", kSwitch, switchesTo1800(300)},
        {R"(LsParaSet("LsData2","Time",+0300);)", kSwitch, switchesTo1800(300)},
        {R"(LaserOn("LsData2", 1200); // spot)", kSpot, holdsFor(1200)},
        {R"(LaserOn ( "LsData1" , +0500 ) ;)", kSpot, holdsFor(500)},
        {R"(LaserOn ("LsData1"); // path)", kPathWeld, both(weldsAt(1200), closesAfterTheMove())},
        {R"(LaserOn("LsData1", -01);)", kPathWeld, both(weldsAt(1200), closesAfterTheMove())},
        {R"(LaserOn("LsData1", 0x1F4);)", kSpot, holdsFor(500)},
        {R"(LsMoveCF(pA, pB, 90, "ConstPose", v40, z5, tool0, wobj0); // quarter)", kCircle,
         quarter},
        {R"(LsMoveCF(pA, pB, 90, "ConstPose", v40, z5, tool0, wobj0); // quarter (a))", kCircle,
         quarter},
        {R"(LsMoveCF(pA, pB, 0090, "ConstPose", v40, fine, tool0, wobj0) ;)", kCircle, quarter},
        {"LsMoveL(p2, v40, z10, tool0, wobj0); // approach", kCircle, movesFor(20, 40)},
        {"LsMoveL(Offs(p1, 0x0A, 0, 0), v5, fine, tool0, wobj0);", kCircle, movesFor(10, 5)},
        {"LsMoveL(Offs(p1, 1E1, 0, 0), v5, fine, tool0, wobj0);", kCircle, movesFor(10, 5)},
        {"LaserOff; // end", kClose, closesAfterTheMove()},
        {"  LaserOff ( ) ;", kClose, closesAfterTheMove()},
        {"LsWireFwd(20,500) ;", kWire, feeds("DO_4", 500, 20)},
        {"LsWireFwd(+20,0500); // feed", kWire, feeds("DO_4", 500, 20)},
        {"LsWireBwd (0x14, 0x1F4);", kWire, feeds("DO_5", 500, 20)},
    };
}

// The comment of a line, with the blanks before it.
QString commentOf(const QString& line) {
    const int at = line.indexOf("//");
    return at < 0 ? QString() : line.mid(line.lastIndexOf(QRegularExpression(R"(\S)"), at - 1) + 1);
}

TEST_F(CrossCheck, LinesTheControllerRunsWeldAlikeAfterTheirEditors) {
    for (const Written& c : writtenLines()) {
        const QString line = QString::fromUtf8(c.line);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(recognised(line));
        QStringList versions{line};
        if (tarnel::TlManager::getTlManager()->propertyWidget(instructionOf(line))) {
            const QString back = reopened(line);
            EXPECT_TRUE(recognised(back)) << back.toStdString();
            EXPECT_TRUE(back.endsWith(commentOf(line))) << back.toStdString();
            versions << back;
        }
        for (const QString& version : versions) {
            SCOPED_TRACE("run: " + version.toStdString());
            const SimRun result = run(c.program, version);
            EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
            EXPECT_EQ(result.end(), "finished") << result.out.toStdString();
            EXPECT_TRUE(result.refusals().isEmpty()) << result.out.toStdString();
            c.meaning(result);
        }
    }
}

// Lines the controller refuses when it loads the program are not recognised.
TEST_F(CrossCheck, LinesTheControllerRefusesAreNotRecognised) {
    const std::pair<const char*, const QStringList&> cases[] = {
        {"LaserOff", kClose},
        {"LaserOff // end", kClose},
        {"LsParaMatchOff", kMatchEnds},
        {"LsMoveL(Offs(p1, 1e999, 0, 0), v5, fine, tool0, wobj0);", kCircle},
        {"LsWireFwd(0x1e,500);", kWire},
        {"LsWireFwd(2e1,500);", kWire},
        {R"(LaserOn("LsData1", 5e2);)", kSpot},
    };
    for (const auto& [text, program] : cases) {
        const QString line = QString::fromUtf8(text);
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(recognised(line));
        const SimRun result = run(program, line);
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        EXPECT_FALSE(result.refusals().isEmpty()) << result.out.toStdString();
        EXPECT_EQ(writeAt(result, "DO_1", 1), -1) << "refused before the laser goes on";
    }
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
