// The LaserOn and LsParaSet editors: lines built from the widgets and read back into them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <memory>

#include "tl/tllaseroninsertwidget.h"
#include "tl/tlparasetinsertwidget.h"
#include "tl_test_support.h"

namespace {

// Looks a widget up by its Qt object name and its type T, so a name or class changed in an editor
// has to be changed here too. EXPECT_NE does not stop the test: a failed lookup is reported with
// the name, and null still goes back to the caller. The editor remains the owner of the widget
// returned.
template <typename T>
T* child(QWidget* parent, const char* name) {
    T* widget = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Googletest builds a new fixture for each test, so a test starts from an editor in its default
// state and nothing it selects reaches the next one.
class LaserOnTest : public ::testing::Test {
  protected:
    // Must stay above the pointers: members are initialised in the order they are declared, and
    // the lookups below search inside this editor.
    venkit::TLLaserOnInsertWidget editor{"LaserOn"};
    QComboBox* mode = child<QComboBox>(&editor, "cbxStartMode");
    QSpinBox* wait = child<QSpinBox>(&editor, "spinInPlaceWait");
    QLabel* waitLabel = child<QLabel>(&editor, "labelInPlaceWait");
    QComboBox* schedule = child<QComboBox>(&editor, "cbxLaserDataID");

    // Asks isHidden() because the editor is never put on screen here, so isVisible() would be
    // false for its children whatever the mode. The field and its label have to appear and vanish
    // together; if just one of them is shown, this gives false.
    bool waitShown() const { return !wait->isHidden() && !waitLabel->isHidden(); }
};

// The list counts from zero, so index 29 holds "LsData30", the last of 30 entries. The default
// start mode writes the schedule name alone.
TEST_F(LaserOnTest, NewEditorGivesTheDefaultLineWithoutWait) {
    EXPECT_EQ(editor.getType(), "LaserOn");
    EXPECT_EQ(schedule->count(), 30);
    EXPECT_EQ(schedule->itemText(29), "LsData30");
    EXPECT_FALSE(schedule->isEditable());
    EXPECT_EQ(editor.ToString(), R"(LaserOn("LsData1");)");
    EXPECT_FALSE(waitShown());
    EXPECT_FALSE(editor.isInPlaceMode());

    // Index 1 is the start with a wait in place: it shows the field and adds its value, 500 in a
    // new editor, as second argument. Going back to index 0 hides the field again.
    mode->setCurrentIndex(1);
    EXPECT_TRUE(waitShown());
    EXPECT_EQ(editor.ToString(), R"(LaserOn("LsData1", 500);)");
    mode->setCurrentIndex(0);
    EXPECT_FALSE(waitShown());
}

// One row for the tables of both editors: the line to open, the line ToString() must then give,
// and whether the number field shows. The strings must not be null, since before is dereferenced
// to see whether it is empty.
struct FillCase {
    const char* before;  // filled first, to give the editor a state to keep or replace
    const char* line;
    const char* expected;
    // Stands for the in-place wait in the LaserOn table and for the ramp time in the LsParaSet
    // table.
    bool waitVisible;
};

// Opens a line, builds it again and compares the text, the visible fields and both checks.
TEST_F(LaserOnTest, FillThenRebuild) {
    // What an argument does depends on whether it can be read. After a wait of 800, the unreadable
    // abc leaves 800 and the field in place, while a line without a second argument drops the
    // wait. Numbers too large stop at the top of the field, so 9000 becomes 5000. The function
    // name is not compared: Other(...) opens and is rebuilt as LaserOn. A schedule outside the
    // list, such as LsData31, is kept as written.
    const FillCase cases[] = {
        {"", R"(LaserOn("LsData7", 1200);)", R"(LaserOn("LsData7", 1200);)", true},
        {R"(LaserOn("LsData7", 1200);)", R"(LaserOn("LsData4");)", R"(LaserOn("LsData4");)", false},
        {"", R"(LaserOn("LsData2",9000);)", R"(LaserOn("LsData2", 5000);)", true},
        // A negative wait welds along the path: the line opens as the normal start.
        {"", R"(LaserOn("LsData2", -3);)", R"(LaserOn("LsData2");)", false},
        {R"(LaserOn("LsData1", 800);)", R"(LaserOn("LsData1", -1);)", R"(LaserOn("LsData1");)",
         false},
        {R"(LaserOn("LsData1", 800);)", R"(LaserOn("LsData5", abc);)",
         R"(LaserOn("LsData5", 800);)", true},
        {"", "LaserOn(LsData9);", R"(LaserOn("LsData9");)", false},
        {R"(LaserOn("LsData3");)", R"(LaserOn("LsData31");)", R"(LaserOn("LsData31");)", false},
        {R"(LaserOn("LsData3", 100);)", "LaserOn();", R"(LaserOn("LsData3");)", false},
        {"", R"(Other("LsData8", 20);)", R"(LaserOn("LsData8", 20);)", true},
        // A trailing comment is read past and written back with the line.
        {R"(LaserOn("LsData3", 100);)", R"(LaserOn("LsData6"); // c)",
         R"(LaserOn("LsData6"); // c)", false},
        {"", R"(LaserOn("LsData2", 1200); // spot)", R"(LaserOn("LsData2", 1200); // spot)", true},
        {"", R"(  LaserOn ( "LsData2" , 1200 ) ;// "x", (y))", R"(LaserOn("LsData2", 1200);// "x", (y))",
         true},
        // Waits in every form the controller reads as an int.
        {"", R"(LaserOn("LsData2", +20);)", R"(LaserOn("LsData2", 20);)", true},
        {"", R"(LaserOn("LsData2", 0500);)", R"(LaserOn("LsData2", 500);)", true},
        {"", R"(LaserOn("LsData2", 0x4B0);)", R"(LaserOn("LsData2", 1200);)", true},
        {"", R"(LaserOn("LsData2", -0);)", R"(LaserOn("LsData2", 0);)", true},
        {"", R"(LaserOn("LsData2", -0x10);)", R"(LaserOn("LsData2");)", false},
        {"", R"(LaserOn("LsData2", 99999999999);)", R"(LaserOn("LsData2", 5000);)", true},
        // The splitter cuts a quoted name at its commas; the editor puts it back together.
        {"", R"(LaserOn("a,b");)", R"(LaserOn("a,b");)", false},
        {"", R"(LaserOn("a, b", 20);)", R"(LaserOn("a,b", 20);)", true},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A new editor for each row instead of the fixture's, because a fill can keep values of
        // the one before and rows would then depend on their order.
        venkit::TLLaserOnInsertWidget fresh("LaserOn");
        // An empty string means no first fill, so the row tests what the line does to a new
        // editor.
        if (*c.before) {
            fresh.FillWith(c.before);
        }
        fresh.FillWith(c.line);
        EXPECT_EQ(fresh.ToString(), c.expected);
        EXPECT_EQ(!child<QSpinBox>(&fresh, "spinInPlaceWait")->isHidden(), c.waitVisible);
        // Both checks pass even after an unknown schedule or LaserOn(); here. Lines with an empty
        // argument between commas are the ones refused, in EmptyArgumentTest.
        EXPECT_TRUE(fresh.CheckInsert());
        EXPECT_TRUE(fresh.CheckReplace());
    }
}

// Same layout as LaserOnTest: the editor comes first because the two lookups after it need it
// built.
class ParaSetTest : public ::testing::Test {
  protected:
    venkit::TLParaSetInsertWidget editor{"LsParaSet"};
    QComboBox* ramp = child<QComboBox>(&editor, "cbxRampType");
    QSpinBox* time = child<QSpinBox>(&editor, "spinBox_ramp_time");

    // The label is looked up on each call. The cast is there because child() takes a non-const
    // QWidget while this method is const; the lookup itself changes nothing in the editor.
    bool timeShown() const {
        return !time->isHidden() &&
               !child<QLabel>(const_cast<venkit::TLParaSetInsertWidget*>(&editor), "label")
                    ->isHidden();
    }
};

// The ramp choice decides how many arguments are written: none chosen gives the schedule alone,
// Time adds the type and the time, Pos adds the type without a time. This editor puts no blank
// after its commas, unlike LaserOn.
TEST_F(ParaSetTest, NewEditorAndRampChoices) {
    EXPECT_EQ(editor.getType(), "LsParaSet");
    EXPECT_EQ(editor.ToString(), R"(LsParaSet("LsData1");)");
    EXPECT_FALSE(timeShown());
    EXPECT_EQ(time->buttonSymbols(), QAbstractSpinBox::NoButtons);

    ramp->setCurrentText("Time");
    EXPECT_TRUE(timeShown());
    EXPECT_EQ(editor.ToString(), R"(LsParaSet("LsData1","Time",200);)");
    ramp->setCurrentText("Pos");
    EXPECT_FALSE(timeShown());
    EXPECT_EQ(editor.ToString(), R"(LsParaSet("LsData1","Pos");)");
    EXPECT_TRUE(editor.CheckInsert());
    EXPECT_TRUE(editor.CheckReplace());
}

// A missing or unreadable time becomes 0, not the 200 of a new editor, and 5000 stops at 1000. The
// unknown type Ramp clears the ramp, but a line with no ramp argument keeps the earlier one: after
// "Time",70 the line for LsData5 is rebuilt with "Time",70. LaserOn differs there, as it drops its
// wait.
TEST_F(ParaSetTest, FillThenRebuild) {
    const FillCase cases[] = {
        {"", R"(LsParaSet("LsData3", "Time", 450);)", R"(LsParaSet("LsData3","Time",450);)", true},
        {"", R"(LsParaSet("LsData3","Time");)", R"(LsParaSet("LsData3","Time",0);)", true},
        {"", R"(LsParaSet("LsData3","Time",5000);)", R"(LsParaSet("LsData3","Time",1000);)", true},
        {"", R"(LsParaSet("LsData3","Time",fast);)", R"(LsParaSet("LsData3","Time",0);)", true},
        {"", R"(LsParaSet("LsData3","time",30);)", R"(LsParaSet("LsData3","Time",30);)", true},
        {"", R"(LsParaSet("LsData3",Pos);)", R"(LsParaSet("LsData3","Pos");)", false},
        {"", R"(LsParaSet("a,,b","Pos");)", R"(LsParaSet("a,,b","Pos");)", false},
        {R"(LsParaSet("LsData2","Time",70);)", R"(LsParaSet("LsData3","Ramp");)",
         R"(LsParaSet("LsData3");)", false},
        {R"(LsParaSet("LsData2","Time",70);)", R"(LsParaSet("LsData5");)",
         R"(LsParaSet("LsData5","Time",70);)", true},
        {R"(LsParaSet("LsData2","Pos");)", "LsParaSet();", R"(LsParaSet("LsData2","Pos");)", false},
        {R"(LsParaSet("LsData2","Pos");)", R"(LsParaSet("LsData4"); // c)",
         R"(LsParaSet("LsData4","Pos"); // c)", false},
        {"", R"(LsParaSet("LsData2","Time",300); // hotter)",
         R"(LsParaSet("LsData2","Time",300); // hotter)", true},
        {"", R"(LsParaSet( "LsData2" , "Time" , 0x12C ) ; // hotter)",
         R"(LsParaSet("LsData2","Time",300); // hotter)", true},
        {"", R"(LsParaSet("LsData2","Time",+0300);)", R"(LsParaSet("LsData2","Time",300);)", true},
        {R"(LsParaSet("LsData2");)", R"(LsParaSet("LsData31");)", R"(LsParaSet("LsData31");)",
         false},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.line);
        venkit::TLParaSetInsertWidget fresh("LsParaSet");
        if (*c.before) {
            fresh.FillWith(c.before);
        }
        fresh.FillWith(c.line);
        EXPECT_EQ(fresh.ToString(), c.expected);
        EXPECT_EQ(!child<QSpinBox>(&fresh, "spinBox_ramp_time")->isHidden(), c.waitVisible);
    }
}

TEST_F(ParaSetTest, EmptyArgumentsAreReported) {
    // Created before the fill so that the lines written during it are captured.
    tl_test::LogCapture log;
    editor.FillWith("LsParaSet();");
    EXPECT_EQ(log.count({"[D|", "LASER::FillWith-LsParaSet();"}), 1);
    EXPECT_EQ(log.count({"[W|", "LASER::FillWith",
                         " Missing required parameters! funcName:LsParaSet, params:()"}),
              1);
}

// A line with an empty argument is not opened: read without it, the arguments after it would
// land in other fields. The editor keeps its form, will not replace the line until the
// operator changes the form, and says why in the log.
TEST(EmptyArgumentTest, LineIsNotOpened) {
    // These are both the first fill and the text expected afterwards, so they must be spelled
    // exactly as ToString() writes them: a blank after the comma for LaserOn, none for LsParaSet.
    const char* const before[] = {R"(LaserOn("LsData4", 700);)", R"(LsParaSet("LsData4","Pos");)"};
    // Rows are indexed by kind, like before, and hold an empty argument at the start, in the
    // middle and at the end. With the gap dropped, LaserOn(, 500) would offer 500 as the schedule
    // name.
    const char* const lines[][3] = {
        {R"(LaserOn(, 500);)", R"(LaserOn("LsData2", , 500);)", R"(LaserOn("LsData2", );)"},
        {R"(LsParaSet("LsData2", , 200);)", R"(LsParaSet(,"Time",200);)",
         R"(LsParaSet("LsData2","Time",);)"}};
    for (int kind = 0; kind < 2; ++kind) {
        for (const char* line : lines[kind]) {
            SCOPED_TRACE(line);
            // Held through the base class so that one loop body tests both editors.
            std::unique_ptr<venkit::TLContentBase> editor;
            if (kind == 0) {
                editor = std::make_unique<venkit::TLLaserOnInsertWidget>("LaserOn");
            } else {
                editor = std::make_unique<venkit::TLParaSetInsertWidget>("LsParaSet");
            }
            editor->FillWith(before[kind]);
            // Starts after the first fill, so the single warning counted below belongs to the
            // refused line.
            tl_test::LogCapture log;
            editor->FillWith(line);
            EXPECT_EQ(editor->ToString(), before[kind]);
            EXPECT_FALSE(editor->CheckReplace());
            EXPECT_FALSE(editor->CheckInsert());
            EXPECT_EQ(log.count({"[W|", "LASER::FillWith Empty parameter, line not opened!"}), 1);

            // Stands for the operator's change of the form, which makes both checks pass again.
            child<QComboBox>(editor.get(), "cbxLaserDataID")->setCurrentText("LsData9");
            EXPECT_TRUE(editor->CheckReplace());
            EXPECT_TRUE(editor->CheckInsert());
        }
    }
}

// Takes off one pair and leaves inner quotes alone, so ""a"" gives "a" with its quotes. A lone
// quote character cannot serve as opening and closing quote at once and stays.
TEST(UnwrapQuotesTest, OnlyOneEnclosingPair) {
    EXPECT_EQ(venkit::unwrapQuotes(R"("a")"), "a");
    EXPECT_EQ(venkit::unwrapQuotes(R"(""a"")"), R"("a")");
    EXPECT_EQ(venkit::unwrapQuotes(R"(")"), R"(")");
    EXPECT_EQ(venkit::unwrapQuotes(R"("")"), "");
    EXPECT_EQ(venkit::unwrapQuotes(R"("a)"), R"("a)");
}

}  // namespace
