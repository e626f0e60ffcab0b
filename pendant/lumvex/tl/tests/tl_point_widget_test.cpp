// The point argument row: proposed names, offsets, reading argument text and teaching points.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include "tl/setuppointwidget.h"
#include "tl_test_support.h"

namespace {

// Each test starts from the project points p1, p2 and p5 and a connected controller that answers
// position requests, so a new widget proposes p3. The helpers find the widget's parts by object
// name and need no access to its members.
class PointWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tl_test::resetApplication();
        tl_test::setPoints({"p1", "p2", "p5"});
        tl_test::answerRobotPosition();
    }

    template <typename T>
    static T* part(SetUpPointWidget& widget, const char* name) {
        T* found = widget.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QComboBox* combo(SetUpPointWidget& widget) {
        return part<QComboBox>(widget, "cbxPoint");
    }
    static bool panelShown(SetUpPointWidget& widget) {
        // The tests never show the widget, and isVisible() is false for a child of an unshown
        // parent. isHidden() still tells whether the panel itself was hidden.
        return !part<QWidget>(widget, "wgtPointParam")->isHidden();
    }
    // Looks at the C row alone, whose box and label have to appear together. A caller that also
    // needs the panel around them asks panelShown() as well.
    static bool angleShown(SetUpPointWidget& widget) {
        return !part<QDoubleSpinBox>(widget, "sbxC")->isHidden() &&
               !part<QLabel>(widget, "lblAngle")->isHidden();
    }
    static void click(SetUpPointWidget& widget, const char* button) {
        part<QPushButton>(widget, button)->click();
    }
};

TEST_F(PointWidgetTest, ProposalsFillGapsByRank) {
    SetUpPointWidget widget;
    // Ranks count the free numbers: with 1, 2 and 5 taken these are 3, 4, 6 and so on. A new
    // widget shows the first of them and init(2) the second. The proposal stands only in the edit
    // field, not in the list.
    EXPECT_EQ(combo(widget)->currentText(), "p3");
    EXPECT_EQ(combo(widget)->count(), 3);
    EXPECT_EQ(combo(widget)->findText("p3"), -1);
    widget.init(2);
    EXPECT_EQ(widget.getResult(), "p4");
    EXPECT_FALSE(panelShown(widget));

    // Point names are the same in any letter case: P3 takes the number 3.
    tl_test::setPoints({"P3", "px", "p03", "p1", "P5"});
    // init() reads the project's points again. Here 1, 3 and 5 are taken, px holds no number and
    // p03 takes none besides 3, which leaves 2, 4 and 6 for ranks 1 to 3.
    widget.init(1);
    EXPECT_EQ(widget.getResult(), "p2");
    widget.init(2);
    EXPECT_EQ(widget.getResult(), "p4");
    widget.init(3);
    EXPECT_EQ(widget.getResult(), "p6");

    tl_test::setPoints({});
    widget.init(1);
    EXPECT_EQ(widget.getResult(), "p1");
    widget.init(2);
    EXPECT_EQ(widget.getResult(), "p2");
}

TEST_F(PointWidgetTest, RankZeroShowsTheFirstPointOrNothing) {
    SetUpPointWidget widget;
    // Rank 0 asks for no new name, so the result is an existing point, or empty text when the
    // project has none.
    widget.init(0);
    EXPECT_EQ(widget.getResult(), "p1");
    tl_test::setPoints({});
    widget.init(0);
    EXPECT_EQ(widget.getResult(), "");
}

TEST_F(PointWidgetTest, TeachingNewPointsThenRefreshingProposesTheNextFreeNames) {
    SetUpPointWidget first;
    SetUpPointWidget second;
    second.init(2);
    // Both widgets save the names they proposed, p3 and p4, before a list is refreshed. With 1 to
    // 5 taken, each keeps its rank on refreshing: the first moves on to p6, the second to p7.
    first.savePoint("torch", "table");
    second.savePoint("torch", "table");
    EXPECT_EQ(tl_test::positionRequests(), (QStringList{"torch/table", "torch/table"}));
    EXPECT_EQ(tl_test::pointNames(), (QStringList{"p1", "p2", "p5", "p3", "p4"}));
    first.refreshPointList();
    second.refreshPointList();
    EXPECT_EQ(first.getResult(), "p6");
    EXPECT_EQ(second.getResult(), "p7");
}

TEST_F(PointWidgetTest, ExistingOrBlankNamesAreNotTaught) {
    tl_test::LogCapture log;
    SetUpPointWidget widget;
    combo(widget)->setCurrentIndex(1);  // p2 chosen from the list
    widget.savePoint("tool0", "wobj0");
    EXPECT_TRUE(tl_test::positionRequests().isEmpty());

    tl_test::setPoints({"p1", "p2", "p5", "p9", "Seam"});  // added after the list was read
    // p9 is missing from the combo's own entries, so the log line shows that the name is checked
    // against the project's current points.
    combo(widget)->setEditText("p9");
    widget.savePoint("tool0", "wobj0");
    EXPECT_EQ(log.count({"Point", "\"p9\"", "already exists, skip adding."}), 1);

    // Teaching would replace "Seam": names are the same in any letter case. The operator is
    // told that the line names the existing point.
    tl_test::OperatorMessages messages;
    combo(widget)->setEditText("SEAM");
    widget.savePoint("tool0", "wobj0");
    EXPECT_EQ(messages.texts(),
              QStringList{"warning: Point SEAM was not taught: it is the existing point Seam."});
    combo(widget)->setEditText("  ");
    widget.savePoint("tool0", "wobj0");
    // Covers each savePoint() call of this test. The controller would answer, so an attempt to
    // teach would leave a request here.
    EXPECT_TRUE(tl_test::positionRequests().isEmpty());
    EXPECT_EQ(tl_test::pointNames(), (QStringList{"p1", "p2", "p5", "p9", "Seam"}));
}

// Without the controller's answer no point can be taught: the operator is told, and nothing
// enters the project.
TEST_F(PointWidgetTest, AFailedTeachIsReported) {
    // Takes back the connection and the reply prepared by SetUp(). The point list goes with them
    // and is set again; with p1 alone the widget proposes p2.
    tl_test::resetApplication();
    tl_test::setPoints({"p1"});
    tl_test::OperatorMessages messages;
    SetUpPointWidget widget;
    widget.savePoint("tool0", "wobj0");
    EXPECT_EQ(messages.texts(),
              QStringList{"error: Point p2 was not taught: the controller gave no robot position."});
    EXPECT_EQ(tl_test::pointNames(), QStringList{"p1"});
}

TEST_F(PointWidgetTest, OffsetTogglesBuildTheArgument) {
    SetUpPointWidget widget;
    click(widget, "btnOffs");
    EXPECT_TRUE(panelShown(widget));
    EXPECT_FALSE(angleShown(widget));
    part<QDoubleSpinBox>(widget, "sbxX")->setValue(10);
    part<QDoubleSpinBox>(widget, "sbxY")->setValue(0.5);
    EXPECT_EQ(widget.getResult(), "Offs(p3,10,0.5,0)");
    part<QDoubleSpinBox>(widget, "sbxZ")->setValue(1234.5678);
    // Values are written with six significant digits: 1234.5678 becomes 1234.57, while 10 and 0.5
    // stay short.
    EXPECT_EQ(widget.getResult(), "Offs(p3,10,0.5,1234.57)");

    // Changing straight from Offs to RelTool starts from zeros; the three values typed before do
    // not carry over.
    click(widget, "btnReltool");
    EXPECT_TRUE(angleShown(widget));
    EXPECT_EQ(widget.getResult(), "RelTool(p3,0,0,0,0,0,0)");
    part<QDoubleSpinBox>(widget, "sbxC")->setValue(90);
    EXPECT_EQ(widget.getResult(), "RelTool(p3,0,0,0,0,0,90)");

    click(widget, "btnReltool");
    EXPECT_FALSE(panelShown(widget));
    EXPECT_EQ(widget.getResult(), "p3");

    click(widget, "btnOffs");
    click(widget, "btnOffs");
    EXPECT_FALSE(panelShown(widget));
    EXPECT_EQ(widget.getResult(), "p3");
}

TEST_F(PointWidgetTest, ToggleStylesFollowTheState) {
    SetUpPointWidget widget;
    auto* offs = part<QPushButton>(widget, "btnOffs");
    auto* relTool = part<QPushButton>(widget, "btnReltool");
    EXPECT_TRUE(offs->styleSheet().contains("rgb(211, 220, 230)"));
    offs->click();
    EXPECT_TRUE(offs->styleSheet().contains("rgb(194, 37, 43)"));
    // The buttons exclude each other, so switching RelTool on also has to give btnOffs its
    // inactive style back.
    relTool->click();
    EXPECT_TRUE(offs->styleSheet().contains("rgb(211, 220, 230)"));
    EXPECT_TRUE(relTool->styleSheet().contains("rgb(194, 37, 43)"));
}

struct TextCase {
    const char* text;
    const char* result;  // getResult afterwards
    bool angleRow;
    int warnings;
};

TEST_F(PointWidgetTest, ArgumentTextIsShownBack) {
    // Empty pieces do not count as arguments: Offs(p7,,1,2,3) still has its three numbers, while
    // Offs(p7,1,2,) has two and gets a warning. A piece that is no number, or 1e7 above the boxes'
    // limit of 999999, makes the text a plain argument without a warning.
    const TextCase cases[] = {
        {"p7", "p7", false, 0},
        {"Offs(p7,1,2,3)", "Offs(p7,1,2,3)", false, 0},
        {"RelTool(p7,1,2,3,4,5,6)", "RelTool(p7,1,2,3,4,5,6)", true, 0},
        // Shown in the spin boxes, written back as typed while nothing is changed.
        {"offs(p7,1,2,3)", "offs(p7,1,2,3)", false, 0},
        {"Offs(p7,,1,2,3)", "Offs(p7,,1,2,3)", false, 0},
        {"Offs(p7,0.1234567,1e-05,+2)", "Offs(p7,0.1234567,1e-05,+2)", false, 0},
        // What the widget cannot show stays the operator's text, as a plain argument.
        {"Offs(p7,1,2)", "Offs(p7,1,2)", false, 1},
        {"RelTool(p7,1,2,3)", "RelTool(p7,1,2,3)", false, 1},
        {"Offs(p7,a,2,3)", "Offs(p7,a,2,3)", false, 0},
        {"Offs(p7,1,2,1e7)", "Offs(p7,1,2,1e7)", false, 0},
        {"Offs(p7,1,2,)", "Offs(p7,1,2,)", false, 1},
        {"Offs(p7,1,2,3", "Offs(p7,1,2,3", false, 1},
        {"Mirror(p7,1)", "Mirror(p7,1)", false, 0},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        tl_test::LogCapture log;
        SetUpPointWidget widget;
        widget.setPointText(c.text);
        EXPECT_EQ(widget.getResult(), c.result);
        EXPECT_EQ(angleShown(widget) && panelShown(widget), c.angleRow);
        EXPECT_EQ(log.count({"[W|", "setPointText("}), c.warnings);
    }
}

TEST_F(PointWidgetTest, ShownOffsetIsBuiltAnewOnceChanged) {
    SetUpPointWidget widget;
    widget.setPointText("Offs(p7,0.1234567,0,0)");
    EXPECT_EQ(widget.getResult(), "Offs(p7,0.1234567,0,0)");
    // One changed box makes the whole text come from the boxes. X was rounded to six decimals when
    // it was shown, so 0.1234567 is now written as 0.123457.
    part<QDoubleSpinBox>(widget, "sbxZ")->setValue(10);
    EXPECT_EQ(widget.getResult(), "Offs(p7,0.123457,0,10)");
    part<QPushButton>(widget, "btnOffs")->click();
    EXPECT_EQ(widget.getResult(), "p7");
    // With only two numbers the text cannot be shown as an offset and becomes the point itself, so
    // switching Offs on wraps it whole.
    widget.setPointText("Offs(p7,1,2)");
    part<QPushButton>(widget, "btnOffs")->click();
    EXPECT_EQ(widget.getResult(), "Offs(Offs(p7,1,2),0,0,0)");
}

TEST_F(PointWidgetTest, WarningLinesNameTheProblem) {
    tl_test::LogCapture log;
    SetUpPointWidget widget;
    widget.setPointText("Offs(p7,1,2)");
    widget.setPointText("RelTool(p7,1)");
    widget.setPointText("Offs(p7;");
    // One capture spans the three texts, so a count of 1 also proves that no text raises the
    // warning of another.
    EXPECT_EQ(log.count({"[W|", "setPointText(", "):Offs paramter number invalid"}), 1);
    EXPECT_EQ(log.count({"[W|", "setPointText(", "):RelTool paramter number invalid"}), 1);
    EXPECT_EQ(log.count({"[W|", "setPointText(", "):ExtractFunctionAndParameters failed"}), 1);
}

TEST_F(PointWidgetTest, FormLayoutAndLabels) {
    SetUpPointWidget widget;
    EXPECT_EQ(part<QLabel>(widget, "lblPoint")->text(), "p(robtarget): ");
    widget.setPointName("TargetPoint(robtarget): ");
    EXPECT_EQ(part<QLabel>(widget, "lblPoint")->text(), "TargetPoint(robtarget): ");
    EXPECT_TRUE(combo(widget)->isEditable());
    auto* x = part<QDoubleSpinBox>(widget, "sbxX");
    EXPECT_EQ(x->decimals(), 6);
    EXPECT_EQ(x->minimum(), -999999);
    EXPECT_EQ(x->maximum(), 999999);
    EXPECT_EQ(x->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
    EXPECT_EQ(part<QDoubleSpinBox>(widget, "sbxY")->correctionMode(),
              QAbstractSpinBox::CorrectToPreviousValue);
}

}  // namespace
