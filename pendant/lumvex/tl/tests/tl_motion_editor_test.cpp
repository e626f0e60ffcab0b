// The welding-motion editors: lines of new motions with taught points, and existing lines read
// back and rebuilt.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <functional>
#include <memory>

#include "tl/setuppointwidget.h"
#include "tl/wmovecfinsertwidget.h"
#include "tl/wmovecfpropertywidget.h"
#include "tl/wmovecinsertwidget.h"
#include "tl/wmovecpropertywidget.h"
#include "tl/wmovelinsertwidget.h"
#include "tl/wmovelpropertywidget.h"
#include "tl_test_support.h"

namespace {

using Editor = std::unique_ptr<venkit::TLContentBase>;

// A plus sign marks the insert editor for a new line, and the same letters without it the property
// editor for an existing one. Text that matches no branch falls through to the CF property editor,
// so a new kind needs its own branch above the last return.
Editor make(const QString& kind) {
    if (kind == "L+")
        return Editor(new WMoveLInsertWidget);
    if (kind == "C+")
        return Editor(new WMoveCInsertWidget);
    if (kind == "CF+")
        return Editor(new WMoveCFInsertWidget);
    if (kind == "L")
        return Editor(new WMoveLPropertyWidget);
    if (kind == "C")
        return Editor(new WMoveCPropertyWidget);
    return Editor(new WMoveCFPropertyWidget);
}

// Accepts any widget as the starting point, so calls can be nested: first the point widget by its
// name, then the cbxPoint inside it. A failed lookup is reported, but null is still returned.
template <typename T>
T* part(QWidget* editor, const char* name) {
    T* found = editor->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The editors take their lists and current frames from application state that outlives them, so
// that state is set again before each test and before an editor is made.
class MotionEditorTest : public ::testing::Test {
  protected:
    // The values explain the default lines expected below. With p1 and p2 taken, the next
    // proposals are p3 and p4. z50 is the first zone and becomes the selected one. Speeds and
    // zones are mixed in one list so that the editors have to sort them by type. "table" stands
    // before wobj0, which shows that wobj0 in a default line is not just the first entry.
    void SetUp() override {
        tl_test::resetApplication();
        tl_test::setPoints({"p1", "p2"});
        tl_test::setTypedVariables(
            {{"z50", "zone"}, {"v100", "speed"}, {"z10", "zone"}, {"v200", "speed"}});
        tl_test::setTools({"tool0", "torch"});
        tl_test::setWobjs({"table", "wobj0", "fixture"});
        // Lets new points be taught. AnInsertThatCannotTeachTellsTheOperator leaves this call out
        // to get the failure.
        tl_test::answerRobotPosition();
    }
};

// For an insert editor ToString() is more than a read: it asks for the robot position and adds the
// proposed points to the project. Each test therefore counts its calls to it.
TEST_F(MotionEditorTest, UnchangedInsertEditorsTeachTheProposedPoints) {
    const std::pair<const char*, const char*> cases[] = {
        {"L+", "LsMoveL(p3, NULL, z50, tool0, wobj0);"},
        {"C+", "LsMoveC(p3, p4, NULL, z50, tool0, wobj0);"},
        {"CF+", R"(LsMoveCF(p3, p4, 360, "RotAxis", NULL, z50, tool0, wobj0);)"},
    };
    for (const auto& [kind, line] : cases) {
        SCOPED_TRACE(kind);
        tl_test::resetApplication();
        // Googletest calls SetUp() once per test, not per row. Without this call the points taught
        // by one row would stay, and the next row would propose later names than p3.
        SetUp();
        Editor editor = make(kind);
        EXPECT_EQ(editor->ToString(), line);
        // A linear move has one target and teaches one point; the two arc kinds teach two. The
        // number cuts the expected lists to length, and mid(2) below skips p1 and p2, which were
        // there before.
        const int taught = QString(kind) == "L+" ? 1 : 2;
        EXPECT_EQ(tl_test::positionRequests(),
                  (QStringList{"tool0/wobj0", "tool0/wobj0"}.mid(0, taught)));
        EXPECT_EQ(tl_test::pointNames().mid(2), (QStringList{"p3", "p4"}.mid(0, taught)));
    }
}

// The first call adds p3 to the project, so the same editor proposes p4 for the next line. Calling
// ToString() twice gives two different lines and two new points.
TEST_F(MotionEditorTest, ASecondLineTeachesTheNextNames) {
    WMoveLInsertWidget editor;
    EXPECT_EQ(editor.ToString(), "LsMoveL(p3, NULL, z50, tool0, wobj0);");
    EXPECT_EQ(editor.ToString(), "LsMoveL(p4, NULL, z50, tool0, wobj0);");
    EXPECT_EQ(tl_test::pointNames(), (QStringList{"p1", "p2", "p3", "p4"}));
}

// A point of another letter case is the same point: the proposal passes over it, so the new line
// gets a point of its own, taught where the robot stands.
TEST_F(MotionEditorTest, ProposalsPassOverNamesOfAnyLetterCase) {
    tl_test::setPoints({"p1", "p2", "P3"});
    WMoveLInsertWidget editor;
    EXPECT_EQ(editor.ToString(), "LsMoveL(p4, NULL, z50, tool0, wobj0);");
    EXPECT_EQ(tl_test::positionRequests(), QStringList{"tool0/wobj0"});
    EXPECT_EQ(tl_test::pointNames(), (QStringList{"p1", "p2", "P3", "p4"}));
}

// Without the controller's robot position the line still names the new point, and the operator
// is told that it was not taught.
TEST_F(MotionEditorTest, AnInsertThatCannotTeachTellsTheOperator) {
    // Takes away what SetUp() prepared, the robot position included, and then only the points are
    // put back. With no project zones the line falls back to fine instead of z50.
    tl_test::resetApplication();
    tl_test::setPoints({"p1", "p2"});
    tl_test::OperatorMessages messages;
    WMoveCInsertWidget editor;
    EXPECT_EQ(editor.ToString(), "LsMoveC(p3, p4, NULL, fine, tool0, wobj0);");
    EXPECT_EQ(messages.texts(),
              (QStringList{"error: Point p3 was not taught: the controller gave no robot position.",
                           "error: Point p4 was not taught: the controller gave no robot position."}));
    // The line names p3 and p4, yet neither is added to the project, since no position came back
    // to store in them.
    EXPECT_EQ(tl_test::pointNames(), (QStringList{"p1", "p2"}));
}

TEST_F(MotionEditorTest, ChosenExistingPointAndFramesAreNotTaught) {
    tl_test::setCurrentWobj("table");
    WMoveLInsertWidget editor;
    EXPECT_EQ(part<QComboBox>(&editor, "cbxWobj")->currentText(), "table");
    // Index 1 is p2, the second point of the project. Choosing a point that exists means there is
    // nothing to teach, which the empty request list below confirms.
    part<QComboBox>(part<SetUpPointWidget>(&editor, "wgtTargetPoint"), "cbxPoint")
        ->setCurrentIndex(1);
    part<QComboBox>(&editor, "cbxTool")->setCurrentText("torch");
    part<QComboBox>(&editor, "cbxWobj")->setCurrentText("fixture");
    part<QComboBox>(&editor, "cbxSpeed")->setCurrentText("v200");
    EXPECT_EQ(editor.ToString(), "LsMoveL(p2, v200, z50, torch, fixture);");
    EXPECT_TRUE(tl_test::positionRequests().isEmpty());

    // The second half leaves the points of a new arc as proposed and changes only the tool, to see
    // which frames the teaching uses.
    WMoveCInsertWidget arc;
    part<QComboBox>(&arc, "cbxTool")->setCurrentText("torch");
    // The text is not needed here; the call is made because building the line is what teaches the
    // points.
    arc.ToString();
    // New points are taught in the pendant's current frames, not in the chosen ones.
    EXPECT_EQ(tl_test::positionRequests(), (QStringList{"tool0/table", "tool0/table"}));
}

TEST_F(MotionEditorTest, ListsAndSelections) {
    // Neither name is in the project's lists, so the editor has to fall back: it selects tool0 and
    // table, in both cases the first name set in SetUp().
    tl_test::setCurrentTool("lost");
    tl_test::setCurrentWobj("lost");
    WMoveCFInsertWidget editor;
    auto* speed = part<QComboBox>(&editor, "cbxSpeed");
    // NULL, the project's two speeds, then the controller's own speeds the project lacks.
    EXPECT_EQ(speed->count(), 3 + 25 - 2);
    EXPECT_EQ(speed->itemText(0), "NULL");
    EXPECT_EQ(speed->itemText(1), "v100");
    EXPECT_EQ(speed->itemText(2), "v200");
    EXPECT_EQ(speed->itemText(3), "v5");
    EXPECT_EQ(speed->itemText(speed->count() - 1), "v7000");
    auto* zone = part<QComboBox>(&editor, "cbxZone");
    EXPECT_EQ(zone->itemText(2), "fine");
    // Two project zones, then the 15 of the controller without z50 and z10, which are already
    // there: 15 entries. Unlike the speeds, the zones have no NULL in front, so the controller's
    // own names start at index 2 with fine.
    EXPECT_EQ(zone->count(), 2 + 15 - 2);
    EXPECT_EQ(part<QComboBox>(&editor, "cbxZone")->currentText(), "z50");
    EXPECT_EQ(part<QComboBox>(&editor, "cbxTool")->currentText(), "tool0");
    EXPECT_EQ(part<QComboBox>(&editor, "cbxWobj")->currentText(), "table");
    auto* rotType = part<QComboBox>(&editor, "cbxRotType");
    EXPECT_EQ(rotType->count(), 3);
    EXPECT_EQ(rotType->itemText(2), "FixedAxis");
    auto* runDeg = part<QDoubleSpinBox>(&editor, "sbxRunDeg");
    // The range and the two decimals decide which angles the box can hold exactly. The round-trip
    // rows with 4000, -720 and 12.345 rely on these limits.
    EXPECT_EQ(runDeg->minimum(), -359);
    EXPECT_EQ(runDeg->maximum(), 3600);
    EXPECT_EQ(runDeg->decimals(), 2);
}

// Whole angles are written without decimals and 12.25 keeps its two. The values include both ends
// of the range.
TEST_F(MotionEditorTest, RunAngleAndRotationTypeFormats) {
    const std::pair<double, const char*> angles[] = {
        {3600, "3600"}, {12.25, "12.25"}, {-359, "-359"}, {360, "360"}};
    for (const auto& [angle, text] : angles) {
        SCOPED_TRACE(text);
        // A property editor that was never filled still gives a complete line with proposed names,
        // which keeps the rest of the text the same for each angle.
        WMoveCFPropertyWidget editor;
        part<QDoubleSpinBox>(&editor, "sbxRunDeg")->setValue(angle);
        part<QComboBox>(&editor, "cbxRotType")->setCurrentText("ConstPose");
        EXPECT_EQ(editor.ToString(), QString(R"(LsMoveCF(p3, p4, %1, "ConstPose", NULL, z50, )"
                                             R"(tool0, wobj0);)")
                                         .arg(text));
    }
}

// Empty lists do not leave the editor without choices. The speeds are NULL and the controller's
// 25, with nothing to subtract as the project repeats none of them. The line uses fine, tool0 and
// wobj0.
TEST_F(MotionEditorTest, EmptyProjectListsOfferTheControllersOwnNames) {
    tl_test::setTypedVariables({});
    tl_test::setTools({});
    tl_test::setWobjs({});
    WMoveLInsertWidget editor;
    EXPECT_EQ(part<QComboBox>(&editor, "cbxSpeed")->count(), 1 + 25);
    EXPECT_EQ(editor.ToString(), "LsMoveL(p3, NULL, fine, tool0, wobj0);");
}

TEST_F(MotionEditorTest, OperatorLevelDecidesTheChecks) {
    const char* const kinds[] = {"L+", "C+", "CF+", "L", "C", "CF"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        // An insert editor may only insert and a property editor may only replace, so one flag
        // gives the expected result of both checks.
        const bool insert = QString(kind).endsWith('+');
        Editor editor = make(kind);
        // The level is changed while the editor exists, so the checks have to read it when they
        // are called and not when the editor is built. Level 2 is refused for both actions, level
        // 3 is enough.
        tl_test::setOperatorLevel(2);
        EXPECT_FALSE(editor->CheckInsert());
        EXPECT_FALSE(editor->CheckReplace());
        tl_test::setOperatorLevel(3);
        EXPECT_EQ(editor->CheckInsert(), insert);
        EXPECT_EQ(editor->CheckReplace(), !insert);
    }
}

// Used by two tests. In the first, rebuilt is the line after a successful fill; in
// TooFewArgumentsOrNoCallLeaveTheDefaults it is the default line, because the fill is refused.
struct RoundTrip {
    const char* kind;
    const char* line;
    const char* rebuilt;
};

// Opens each line in a property editor and builds it again without touching a field. Names the
// project does not know survive, letter case included, so Torch is not turned into torch. A work
// object missing at the end becomes wobj0, while an argument after the work object is dropped.
TEST_F(MotionEditorTest, PropertyEditorsReadAndRebuildLines) {
    const RoundTrip cases[] = {
        {"L", "LsMoveL(p1, v100, z10, torch, table);", "LsMoveL(p1, v100, z10, torch, table);"},
        {"L", "LsMoveL(p1, v100, z10, torch);", "LsMoveL(p1, v100, z10, torch, wobj0);"},
        {"L", "LsMoveL(p1,v100,z10,torch,table);", "LsMoveL(p1, v100, z10, torch, table);"},
        {"L", "LsMoveL(p9, v999, z10, torch, table);", "LsMoveL(p9, v999, z10, torch, table);"},
        {"L", "LsMoveL(p1, v100, z77, Torch, nowhere);", "LsMoveL(p1, v100, z77, Torch, nowhere);"},
        // The controller's own names, which the project need not define.
        {"L", "LsMoveL(p3, v40, fine, tool0, wobj0);", "LsMoveL(p3, v40, fine, tool0, wobj0);"},
        {"L", "LsMoveL(p3, v7000, z200, tool0);", "LsMoveL(p3, v7000, z200, tool0, wobj0);"},
        // An empty argument stays empty in its place; nothing after it moves.
        {"L", "LsMoveL(p1, v100, , torch, table);", "LsMoveL(p1, v100, , torch, table);"},
        {"L", "LsMoveL(p1,,z10,torch,table);", "LsMoveL(p1, , z10, torch, table);"},
        {"L", "LsMoveL(p1, v100, z10, torch, );", "LsMoveL(p1, v100, z10, torch, );"},
        {"L", "LsMoveL(, v100, z10, , table);", "LsMoveL(, v100, z10, , table);"},
        {"C", "LsMoveC(, p2, v200, z10, torch, fixture);",
         "LsMoveC(, p2, v200, z10, torch, fixture);"},
        {"CF", R"(LsMoveCF(p1, p2, , "FixedAxis", v100, z10, torch, table);)",
         R"(LsMoveCF(p1, p2, , "FixedAxis", v100, z10, torch, table);)"},
        {"CF", "LsMoveCF(p1, p2, 90, , v100, z10, torch, table);",
         "LsMoveCF(p1, p2, 90, , v100, z10, torch, table);"},
        {"L", "LsMoveL(Offs(p1,0,0,10), NULL, z50, tool0, wobj0);",
         "LsMoveL(Offs(p1,0,0,10), NULL, z50, tool0, wobj0);"},
        {"L", "LsMoveL(p1, v100, z10, torch, table, extra);",
         "LsMoveL(p1, v100, z10, torch, table);"},
        {"C", "LsMoveC(p1, RelTool(p2,1,2,3,0,0,90), v200, z10, torch, fixture);",
         "LsMoveC(p1, RelTool(p2,1,2,3,0,0,90), v200, z10, torch, fixture);"},
        {"CF", R"(LsMoveCF(p1, p2, 90, "FixedAxis", v100, z10, torch, table);)",
         R"(LsMoveCF(p1, p2, 90, "FixedAxis", v100, z10, torch, table);)"},
        // An angle the spin box cannot hold exactly is written back as the line has it.
        {"CF", "LsMoveCF(p1, p2, 4000, ConstPose, v100, z10, torch);",
         R"(LsMoveCF(p1, p2, 4000, "ConstPose", v100, z10, torch, wobj0);)"},
        {"CF", R"(LsMoveCF(p1, p2, -720, "Spin", v100, z10, torch);)",
         R"(LsMoveCF(p1, p2, -720, "Spin", v100, z10, torch, wobj0);)"},
        {"CF", R"(LsMoveCF(p1, p2, many, "RotAxis", v100, z10, torch);)",
         R"(LsMoveCF(p1, p2, many, "RotAxis", v100, z10, torch, wobj0);)"},
        {"CF", R"(LsMoveCF(p1, p2, 12.345, "RotAxis", v100, z10, torch);)",
         R"(LsMoveCF(p1, p2, 12.345, "RotAxis", v100, z10, torch, wobj0);)"},
        {"CF", R"(LsMoveCF(p1, p2, 1e308, "RotAxis", v100, z10, torch);)",
         R"(LsMoveCF(p1, p2, 1e308, "RotAxis", v100, z10, torch, wobj0);)"},
        {"CF", R"(LsMoveCF(p1, p2, inf, "RotAxis", v100, z10, torch);)",
         R"(LsMoveCF(p1, p2, inf, "RotAxis", v100, z10, torch, wobj0);)"},
        // One it holds exactly comes back in the editor's own form.
        {"CF", R"(LsMoveCF(p1, p2, 3600.00, "RotAxis", v100, z10, torch);)",
         R"(LsMoveCF(p1, p2, 3600, "RotAxis", v100, z10, torch, wobj0);)"},
        {"CF", R"(LsMoveCF(p1, p2, -359, "RotAxis", v100, z10, torch);)",
         R"(LsMoveCF(p1, p2, -359, "RotAxis", v100, z10, torch, wobj0);)"},
        // A trailing comment is read past, whatever it holds, and written back with the line.
        {"L", "LsMoveL(p2, v100, z10, torch, table); // approach",
         "LsMoveL(p2, v100, z10, torch, table); // approach"},
        {"L", "  LsMoveL ( p2 , v100 , z10 , torch , table ) ;// (a), b;",
         "LsMoveL(p2, v100, z10, torch, table);// (a), b;"},
        {"C", "LsMoveC(p1, p2, v200, z10, torch, fixture); // arc (1)",
         "LsMoveC(p1, p2, v200, z10, torch, fixture); // arc (1)"},
        {"CF", R"(LsMoveCF(p1, p2, 90, "ConstPose", v100, z10, torch, table); // quarter (a))",
         R"(LsMoveCF(p1, p2, 90, "ConstPose", v100, z10, torch, table); // quarter (a))"},
        {"CF", R"(LsMoveCF(p1, p2, 90, "Const//Pose", v100, z10, torch, table); // q)",
         R"(LsMoveCF(p1, p2, 90, "Const//Pose", v100, z10, torch, table); // q)"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.line);
        // Makes the current work object differ from wobj0. A line without that argument must be
        // rebuilt with wobj0, not with what the pendant happens to have selected.
        tl_test::setCurrentWobj("table");
        Editor editor = make(c.kind);
        editor->FillWith(c.line);
        EXPECT_EQ(editor->ToString(), c.rebuilt);
        // Property editors must not teach: even for p9, which the project lacks, no position is
        // requested and no point is added.
        EXPECT_TRUE(tl_test::positionRequests().isEmpty());
        EXPECT_EQ(tl_test::pointNames(), (QStringList{"p1", "p2"}));
    }
}

// The spin box shows what it can of an angle outside its range; the line keeps the written
// angle until the operator sets one, and then has the operator's.
TEST_F(MotionEditorTest, AngleOutsideTheRangeIsKeptUntilTheOperatorSetsOne) {
    // The written angle and what the box shows for it: values outside the range go to the nearest
    // end, 5000 to 3600 and -720 to -359, and text that is no number shows as 0.
    const std::pair<const char*, double> cases[] = {{"5000", 3600}, {"-720", -359}, {"x", 0}};
    for (const auto& [written, shown] : cases) {
        SCOPED_TRACE(written);
        WMoveCFPropertyWidget editor;
        editor.FillWith(QString(R"(LsMoveCF(p1, p2, %1, "RotAxis", v100, z10, torch, table);)")
                            .arg(written));
        auto* runDeg = part<QDoubleSpinBox>(&editor, "sbxRunDeg");
        EXPECT_EQ(runDeg->value(), shown);
        // Changing another field must not cost the written angle, so the next line has the new
        // speed and still 5000, -720 or x.
        part<QComboBox>(&editor, "cbxSpeed")->setCurrentText("v200");
        EXPECT_EQ(editor.ToString(),
                  QString(R"(LsMoveCF(p1, p2, %1, "RotAxis", v200, z10, torch, table);)")
                      .arg(written));
        // Stands for the operator setting an angle. From here the box decides, and the written
        // text is gone from the line.
        runDeg->setValue(90);
        EXPECT_EQ(editor.ToString(),
                  R"(LsMoveCF(p1, p2, 90, "RotAxis", v200, z10, torch, table);)");
        // A later line the box holds exactly is no longer overruled by the earlier text.
        editor.FillWith(R"(LsMoveCF(p1, p2, 45, "RotAxis", v200, z10, torch, table);)");
        // Sets the very value the box showed for the earlier text. If that text were still
        // remembered, 3600 would be written as 5000 again; the line must have 3600.
        runDeg->setValue(shown);
        EXPECT_EQ(editor.ToString(), QString(R"(LsMoveCF(p1, p2, %1, "RotAxis", v200, z10, )"
                                             R"(torch, table);)")
                                         .arg(shown));
    }
}

// Each row is one argument short of the least its motion needs, which is four for L, five for C
// and seven for CF; only the work object may be left out. The fill then changes nothing, not even
// the fields whose arguments were there.
TEST_F(MotionEditorTest, TooFewArgumentsOrNoCallLeaveTheDefaults) {
    const RoundTrip cases[] = {
        {"L", "LsMoveL(p1, v100, z10);", "LsMoveL(p3, NULL, z50, tool0, wobj0);"},
        {"C", "LsMoveC(p1, p2, v100, z10);", "LsMoveC(p3, p4, NULL, z50, tool0, wobj0);"},
        {"CF", R"(LsMoveCF(p1, p2, 90, "RotAxis", v100, z10);)",
         R"(LsMoveCF(p3, p4, 360, "RotAxis", NULL, z50, tool0, wobj0);)"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.line);
        // A new capture for each row, so the warning of one row is not counted in the next.
        tl_test::LogCapture log;
        Editor editor = make(c.kind);
        editor->FillWith(c.line);
        EXPECT_EQ(editor->ToString(), c.rebuilt);
        // The two patterns exclude each other: the arc rows start with p1 and p2, the linear row
        // lists p1, v100 and z10. The sum is 1 when the row wrote its one warning, whichever kind
        // it was.
        EXPECT_EQ(log.count({"[W|",
                             "LASER::FillWith Missing required parameters! params:(\"p1\", "
                             "\"p2\""}) +
                      log.count({"[W|",
                                 "LASER::FillWith Missing required parameters! "
                                 "params:(\"p1\", \"v100\", \"z10\")"}),
                  1);
    }

    // Without parentheses the line is no call at all, which is a different failure: the parser
    // writes one error, and the warning about missing parameters must not follow.
    tl_test::LogCapture log;
    WMoveLPropertyWidget bare;
    bare.FillWith("LsMoveL;");
    EXPECT_EQ(bare.ToString(), "LsMoveL(p3, NULL, z50, tool0, wobj0);");
    EXPECT_EQ(log.count({"[W|"}), 0);
    EXPECT_EQ(log.count({"[E|", "Parsing failed"}), 1);
}

}  // namespace
