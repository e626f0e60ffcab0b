// The welding instructions as the program editor receives them, and the editors behind them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTranslator>
#include <map>
#include <memory>
#include <random>

#include "tarnel/tlmanager.h"
#include "tl/tllaserwelddefine.h"
#include "tl_test_support.h"

// The translations are a resource of the plugin's static library, brought in by hand.
static void loadTranslations() {
    // Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any
    // namespace. That is why this wrapper stands at global scope instead of beside its caller in
    // the anonymous namespace below. The call is needed because a linker drops the resource
    // initialiser of a static library when nothing refers to it.
    Q_INIT_RESOURCE(lumvex_translation);
}

namespace {

// All tests go through this one shared manager, so whatever one test registers would be visible to
// the next without the reset in SetUp.
tarnel::TlManager* registry() {
    return tarnel::TlManager::getTlManager();
}

// Each test starts from a registry holding just the welding registrations. The two helpers fetch
// patterns and editors from it by instruction name, so the tests never touch the defining class
// directly.
class DefineTest : public ::testing::Test {
  protected:
    // The order matters: the application state and the registry are cleared first, then the
    // definitions are registered into the empty registry. Resetting afterwards would leave the
    // tests nothing to look up.
    void SetUp() override {
        tl_test::resetApplication();
        registry()->reset();
        // Both objects are locals and are gone when SetUp returns. The tests therefore also prove
        // that the registered texts, patterns and widget factories work without the object that
        // registered them.
        QObject plugin;
        TlLaserWeldDefine define(&plugin);
    }

    // Patterns are stored under the instruction name with a "c_" prefix. The match is an
    // unanchored search, so rejecting text in front of or behind a call is up to the pattern
    // itself: "x = LsMoveL(...);" has to fail because of the pattern, not because of this helper.
    static bool matches(const QString& name, const QString& line) {
        const QString pattern = registry()->pattern("c_" + name);
        // An empty expression is valid and matches every line, so a missing registration would
        // look like a successful match without this check. EXPECT is used since the ASSERT macros
        // return without a value and cannot stand in a function returning bool.
        EXPECT_FALSE(pattern.isEmpty()) << name.toStdString();
        const QRegularExpression expression(pattern);
        EXPECT_TRUE(expression.isValid()) << pattern.toStdString();
        return expression.match(line).hasMatch();
    }

    // Builds a new editor through the registered factory, the insert one or the property one. It
    // is created without a parent, so the returned pointer is its only owner. An instruction
    // without a factory gives a null pointer, which callers must rule out before using it.
    static std::unique_ptr<tarnel::BaseContentWidget> editor(const QString& name, bool insert) {
        const auto factory =
            insert ? registry()->insertWidget(name) : registry()->propertyWidget(name);
        return std::unique_ptr<tarnel::BaseContentWidget>(factory ? factory(nullptr) : nullptr);
    }
};

// One row of the table below: the instruction whose pattern is used, the program line, and whether
// that pattern must recognise it.
struct PatternCase {
    const char* name;
    const char* line;
    bool match;
};

TEST_F(DefineTest, PatternsAcceptAndRejectTheseLines) {
    // The rows come in pairs around each limit, so a changed range shows up as one failing row.
    // The hexadecimal rows test the same limits: 0x1388 is 5000 and passes as a LaserOn wait while
    // 0x1389 is 5001 and fails; 0x3D4 is 980 and 0x3E9 is 1001 against the ramp limit of 1000;
    // 0x2710 is 10000 and 0x64 is 100 for the wire instructions. 0x1e would be 30, well in range,
    // and is still refused because of its 'e'.
    const PatternCase cases[] = {
        {"LaserOn", R"(LaserOn("LsData1");)", true},
        {"LaserOn", R"(LaserOn("LsData1", 500);)", true},
        {"LaserOn", R"(  LaserOn( "LsData1" ,500 ); // spot)", true},
        {"LaserOn", R"(LaserOn("LsData1"); // path)", true},
        {"LaserOn", R"(LaserOn("LsData1", 5000);)", true},
        {"LaserOn", R"(LaserOn("LsData1", 0);)", true},
        {"LaserOn", R"(LaserOn("LsData1", 5001);)", false},
        // Every form of a wait the controller runs as an int: sign, leading zeros, hexadecimal.
        {"LaserOn", R"(LaserOn("LsData1", 0500);)", true},
        {"LaserOn", R"(LaserOn("LsData1", +500);)", true},
        {"LaserOn", R"(LaserOn("LsData1", 0x1388);)", true},
        {"LaserOn", R"(LaserOn("LsData1", 0x1389);)", false},
        {"LaserOn", R"(LaserOn("LsData1", 0x1e);)", false},
        {"LaserOn", R"(LaserOn("LsData1", 5e2);)", false},
        {"LaserOn", R"(LaserOn("LsData1", 0x);)", false},
        {"LaserOn", R"(LaserOn("LsData1", 005001);)", false},
        {"LaserOn", R"(LaserOn("LsData1", + 5);)", false},
        {"LaserOn", R"(LaserOn("LsData1", -0002147483648);)", true},
        // A negative wait is a path weld on the controller, down to the smallest int it reads.
        {"LaserOn", R"(LaserOn("LsData1", -5);)", true},
        {"LaserOn", R"(LaserOn("LsData1", -1);)", true},
        {"LaserOn", R"(LaserOn("LsData1", -2147483648);)", true},
        {"LaserOn", R"(LaserOn("LsData1", -2147483649);)", false},
        {"LaserOn", R"(LaserOn("LsData1", -0);)", true},
        {"LaserOn", R"(LaserOn("LsData1", -1.5);)", false},
        {"LaserOn", R"(LaserOn ("LsData1") ;)", true},
        {"LaserOn", R"re(LaserOn("LsData1"))re", false},
        {"LaserOn", R"(LaserOn("");)", false},
        {"LsParaSet", "LsParaSet", false},
        {"LsParaSet", "LsParaSet;", false},
        {"LsParaSet", R"(LsParaSet("LsData1");)", true},
        {"LsParaSet", R"(LsParaSet("LsData1","Time",200);)", true},
        {"LsParaSet", R"(LsParaSet("LsData1","Pos");)", true},
        {"LsParaSet", R"(  LsParaSet( "LsData2", "Time", 1000 ); // ramp)", true},
        {"LsParaSet", R"(LsParaSet("LsData1", "Pos");)", true},
        {"LsParaSet", R"(LsParaSet("LsData1","Time",1001);)", false},
        {"LsParaSet", R"(LsParaSet("LsData1","Time");)", false},
        {"LsParaSet", R"(LsParaSet("LsData1","time",200);)", false},
        {"LsParaSet", R"(LsParaSet("LsData1","Pos",5);)", false},
        // What the controller runs beyond the editor's forms: a "Pos" ramp ignores a negative
        // value, an empty ramp type switches at once.
        {"LsParaSet", R"(LsParaSet("LsData1","Pos",-1);)", true},
        {"LsParaSet", R"(LsParaSet("LsData1","");)", true},
        {"LsParaSet", R"(LsParaSet("LsData1", "", 7);)", true},
        {"LsParaSet", R"(LsParaSet ("LsData1","Time",0x3D4) ; // hex)", true},
        {"LsParaSet", R"(LsParaSet("LsData1","Time",0x3E9);)", false},
        // An 'e' among hexadecimal digits makes the controller read a fraction, no int.
        {"LsParaSet", R"(LsParaSet("LsData1","Time",0x3e);)", false},
        {"LsParaSet", R"(LsParaSet(LsData1);)", false},
        {"LsParaSet", "LsParaSet();", false},
        // The controller runs "LaserOff;" and "LaserOff();", never the bare name.
        {"LaserOff", "LaserOff", false},
        {"LaserOff", "   LaserOff  // end", false},
        {"LaserOff", "LaserOff;", true},
        {"LaserOff", " LaserOff ; // end", true},
        {"LaserOff", "LaserOff();", true},
        {"LaserOff", "  LaserOff( ) ; // end", true},
        {"LaserOff", "LaserOff()", false},
        {"LaserOff", "LaserOff(1);", false},
        {"LaserOff", "LaserOffX();", false},
        {"LsParaMatchOff", "LsParaMatchOff", false},
        {"LsParaMatchOff", "\tLsParaMatchOff //x", false},
        {"LsParaMatchOff", "\tLsParaMatchOff; //x", true},
        {"LsParaMatchOff", "LsParaMatchOff();", true},
        {"LsWireFwd", "LsWireFwd(50,1000);", true},
        {"LsWireFwd", "LsWireFwd( 50 , 1000 );  // feed", true},
        // The controller runs speeds of 0 to 100 and times of 0 to 10000, never negative ones.
        {"LsWireFwd", "LsWireFwd( -5 , -10 );", false},
        {"LsWireFwd", "LsWireFwd(-1,1000);", false},
        {"LsWireFwd", "LsWireFwd(50,-1);", false},
        {"LsWireFwd", "LsWireFwd(0,0);", true},
        {"LsWireFwd", "LsWireFwd(1,1);", true},
        {"LsWireFwd", "LsWireFwd(100,10000);", true},
        {"LsWireFwd", "LsWireFwd(101,1000);", false},
        {"LsWireFwd", "LsWireFwd(50,10001);", false},
        {"LsWireFwd", "LsWireFwd(5.5,1000);", false},
        {"LsWireBwd", "LsWireBwd(-50,1000);", false},
        {"LsWireBwd", "LsWireBwd(100, 10000);", true},
        {"LsWireFwd", "LsWireFwd (50,1000);", true},
        {"LsWireFwd", "LsWireFwd(20,500) ;", true},
        {"LsWireFwd", "LsWireFwd(+20,0500);", true},
        {"LsWireFwd", "LsWireFwd(-0,0x2710);", true},
        {"LsWireFwd", "LsWireFwd(0x64,0X02710);", true},
        {"LsWireFwd", "LsWireFwd(0x65,500);", false},
        {"LsWireFwd", "LsWireFwd(50,0x2711);", false},
        {"LsWireFwd", "LsWireFwd(1e2,500);", false},
        {"LsWireBwd", "LsWireBwd(50, 1000);", true},
        {"LsWireBwd", "LsWireBwd (50,1000);", true},
        {"LsWireBwd", "LsWireBwd(50,1000) ;", true},
        {"LsWireBwd", "LsWireBwd(50,1000)", false},
        {"LsParaMatch", R"(LsParaMatch("PowerData1");)", true},
        {"LsParaMatch", R"(LsParaMatch(  "PowerData10"  ); // m)", true},
        {"LsParaMatch", "LsParaMatch(PowerData1);", false},
        {"LsParaMatch", R"(LsParaMatch("");)", false},
        {"LsMoveL", "LsMoveL(p3, NULL, z50, tool0, wobj0);", true},
        {"LsMoveL", "LsMoveL(Offs(p3,0,0,10), NULL, z50, tool0, wobj0);", true},
        {"LsMoveL", "  LsMoveL(pMid, NULL, fine, tool0, wobj0); // seam", true},
        {"LsMoveL", "LsMoveL(Offs(p3,1e-05,-2.5,+3), v40, z10, tool0, wobj0);", true},
        {"LsMoveL", "LsMoveL(RelTool(p3,0,0,10,0,0,90), v40, z10, tool0, wobj0);", true},
        {"LsMoveL", "LsMoveL(Offs(p3,0,0), NULL, z50, tool0, wobj0);", false},
        // The controller's points: RelTool with 3 or 6 numbers, offsets nested in offsets.
        {"LsMoveL", "LsMoveL(RelTool(p3,0,0,10), NULL, z50, tool0, wobj0);", true},
        {"LsMoveL", "LsMoveL(Offs(Offs(p3,0,0,1),0,0,1), NULL, z50, tool0, wobj0);", true},
        {"LsMoveL",
         "LsMoveL(RelTool(Offs(RelTool(p3,1,2,3), 0, 0, 1),0,0,0,0,0,90), v40, z10, t, w);", true},
        {"LsMoveL", "LsMoveL(RelTool(p3,0,0,10,0), NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(Offs(Offs(p3,0,0),0,0,1), NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(offs(p3,0,0,1), NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(Rot(p3,0,0,1), NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(_p3, NULL, z50, tool0, wobj0);", true},
        {"LsMoveL", "LsMoveL(pA[2], NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(3p, NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(p3, 40, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(p3, NULL, , tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(Offs(p3,a,0,1), NULL, z50, tool0, wobj0);", false},
        // Offsets the controller reads (hexadecimal, exponents) and none it finds too large.
        {"LsMoveL", "LsMoveL(Offs (p3, 0x10, 1E2, -.5), NULL, z50, tool0, wobj0) ;", true},
        {"LsMoveL", "LsMoveL(Offs(p1, 1e999, 0, 0), NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(Offs(p1, 1e, 0, 0), NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "x = LsMoveL(p3, NULL, z50, tool0, wobj0);", false},
        {"LsMoveL", "LsMoveL(p3, NULL, z50, tool0);", false},
        {"LsMoveC", "LsMoveC(p3, p4, v100, z50, tool0, wobj0);", true},
        {"LsMoveC", "LsMoveC(p3, RelTool(p4,0,0,0,0,0,90), v100, z50, tool0, wobj0);", true},
        {"LsMoveC", "LsMoveC(p3, v100, z50, tool0, wobj0);", false},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 360, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 12.5, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF",
         R"(LsMoveCF(Offs(p3,0,0,1), RelTool(p4,1,2,3,4,5,6), -359, "FixedAxis", v5, fine, )"
         R"(tool0, wobj0);)",
         true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, "RotAxis", NULL, z50, tool0, wobj0);)", false},
        // The run angle in the range both sides offer, -359 to 3600; the rotation type quoted.
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 3600, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 3600.0, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 3599.99, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, -358.5, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 0, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 12.345, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 0090, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, -0359, "RotAxis", NULL, z50, tool0, wobj0);)", true},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 3600.01, "RotAxis", NULL, z50, tool0, wobj0);)", false},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 5000, "RotAxis", NULL, z50, tool0, wobj0);)", false},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, -359.5, "RotAxis", NULL, z50, tool0, wobj0);)", false},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, -360, "RotAxis", NULL, z50, tool0, wobj0);)", false},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 1e308, "RotAxis", NULL, z50, tool0, wobj0);)", false},
        {"LsMoveCF", R"(LsMoveCF(p3, p4, 10000, "RotAxis", NULL, z50, tool0, wobj0);)", false},
        {"LsMoveCF", "LsMoveCF(p3, p4, 360, RotAxis, NULL, z50, tool0, wobj0);", false},
    };
    // EXPECT lets the loop run on after a mismatch, so one run reports all the wrong rows.
    for (const PatternCase& c : cases) {
        // The trace puts the instruction and the line into the failure message; without it a
        // failure would show just two booleans and the same source line for every row.
        SCOPED_TRACE(std::string(c.name) + ": " + c.line);
        EXPECT_EQ(matches(c.name, c.line), c.match);
    }
}

// The ten instructions whose patterns are tried against each other. A new instruction has to be
// added here as well, or its example lines are ignored and its pattern is never checked against
// the others.
const QStringList kNames{"LaserOn",     "LaserOff",       "LsParaSet", "LsWireFwd", "LsWireBwd",
                         "LsParaMatch", "LsParaMatchOff", "LsMoveL",   "LsMoveC",   "LsMoveCF"};

// The welding lines of the example programs, trimmed, with the instruction each one calls.
QList<QPair<QString, QString>> exampleLines() {
    // Collects pairs of instruction name and trimmed line. A missing or empty folder gives an
    // empty list without an error here; the caller notices it by the minimum number of lines it
    // asks for.
    QList<QPair<QString, QString>> lines;
    const QDir folder(QString::fromUtf8(LUMVARA_EXAMPLES));
    for (const QString& file : folder.entryList({QStringLiteral("*.mod")}, QDir::Files)) {
        QFile program(folder.filePath(file));
        // A file that cannot be opened is recorded as a failure and then reads as empty, so the
        // remaining files are still collected.
        EXPECT_TRUE(program.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
        for (const QString& raw : QString::fromUtf8(program.readAll()).split('\n')) {
            const QString line = raw.trimmed();
            // The name is whatever stands before the first bracket. "LaserOn (" still gives
            // "LaserOn" thanks to the second trim, while a commented call gives "// LaserOn" and
            // is dropped. A line without a bracket gives the whole line, so "LaserOff;" is not
            // collected either.
            const QString name = line.section('(', 0, 0).trimmed();
            if (kNames.contains(name)) {
                lines.append({name, line});
            }
        }
    }
    return lines;
}

TEST_F(DefineTest, EveryWrittenLineIsRecognisedByItsOwnPatternOnly) {
    // Three sources are joined: the example programs, the lines from the test support, and the
    // default text of each instruction. Each pair names the one pattern that may accept its line.
    QList<QPair<QString, QString>> lines = exampleLines();
    // Guards against a test that passes because it found nothing, for example with a wrong
    // examples path.
    EXPECT_GE(lines.size(), 20);
    lines += tl_test::editorWrittenLines();
    for (const QString& name : kNames) {
        lines.append({name, registry()->insDefault(name)});
    }
    for (const auto& [name, line] : lines) {
        // The defaults of the three motion instructions have this form, and their patterns require
        // arguments, so the check below would fail for them. The condition also skips any other
        // line that ends in a semicolon and has no bracket.
        if (line.endsWith(';') && !line.contains('(')) {
            continue;  // "LsMoveL;": the program editor's placeholder, not a program line
        }
        // Every line meets all ten patterns, not just its own. This catches a pattern that is too
        // loose, such as one for LsParaMatch that also takes LsParaMatchOff, or LsMoveC taking
        // LsMoveCF.
        for (const QString& pattern : kNames) {
            SCOPED_TRACE((pattern + " pattern on " + line).toStdString());
            EXPECT_EQ(matches(pattern, line), pattern == name);
        }
    }
}

// Just the instructions that have editor factories. LsWireFwd, LsWireBwd and LsParaMatch have
// none, so adding them here would make the random test call through a null editor.
const QStringList kWithEditors{"LaserOn", "LaserOff", "LsParaSet", "LsParaMatchOff",
                               "LsMoveL", "LsMoveC",  "LsMoveCF"};

// A call of one of the instructions with editors, put together at random from the pieces
// welding lines are made of, now and then with a piece of junk.
QString randomLine(std::mt19937& random) {
    // The generator is taken by reference so that each call moves it on; a copy would produce the
    // same line every time. The pieces mix valid arguments with awkward ones: a comma inside
    // quotes, a value past the wait limit, an offset with too few numbers, an empty argument, a
    // lone quote and a non-ASCII letter.
    static const QStringList arguments{"\"LsData2\"",
                                       "\"LsData31\"",
                                       "\"Time\"",
                                       "\"Pos\"",
                                       "\"RotAxis\"",
                                       "\"a,b\"",
                                       "500",
                                       "-3",
                                       "1000",
                                       "5001",
                                       "12.5",
                                       "1e-05",
                                       "p1",
                                       "pA[2]",
                                       "Offs(p1,0,0,10)",
                                       "RelTool(p2,1,2,3,0,0,90)",
                                       "Offs(p1,1,2)",
                                       "NULL",
                                       "v40",
                                       "fine",
                                       "z50",
                                       "tool0",
                                       "wobj0",
                                       "",
                                       "\"",
                                       "é"};
    static const QStringList junk{"(", ")", ",", ";", " ", "\"", "// c", "x = ", "\t"};
    const auto pick = [&random](const QStringList& from) {
        // The distribution includes both ends, hence size minus one. The list must not be empty,
        // since the range would then run from 0 to -1.
        return from.at(std::uniform_int_distribution<int>(0, from.size() - 1)(random));
    };
    QStringList chosen;
    // Up to eight arguments, because LsMoveCF, the longest instruction, takes eight. With none the
    // result is a call such as "LaserOff();", which is a valid line.
    for (int n = std::uniform_int_distribution<int>(0, 8)(random); n > 0; --n) {
        chosen << pick(arguments);
    }
    // Both separators are produced, with and without a space, since programs may contain either
    // form.
    QString line = pick(kWithEditors) + "(" + chosen.join(random() % 2 ? "," : ", ") + ");";
    if (random() % 4 == 0) {
        // About one line in four gets a piece of junk. The position may equal the length of the
        // line, which appends it; "// c" at the very end leaves a good line recognisable, while in
        // the middle it cuts the call short.
        line.insert(std::uniform_int_distribution<int>(0, line.size())(random), pick(junk));
    }
    return line;
}

// Random lines through every pattern and every editor: nothing breaks, and a line the
// instruction's pattern recognises comes back from its editor as a line the pattern
// recognises.
TEST_F(DefineTest, RandomLinesThroughPatternsAndEditors) {
    // The fixed seed makes a failure repeatable. The engine's numbers are set by the C++ standard,
    // but how a distribution maps them is left to the library, so another standard library may
    // build other lines from the same seed.
    std::mt19937 random(20261217);
    // One property editor per instruction, kept for the whole run and fed just the lines its
    // pattern refuses. State left over from one bad line is thus still there when the next
    // arrives.
    std::map<QString, std::unique_ptr<tarnel::BaseContentWidget>> reused;
    int recognised = 0;
    for (int i = 0; i < 1200; ++i) {
        const QString line = randomLine(random);
        for (const QString& name : kWithEditors) {
            SCOPED_TRACE((name + ": " + line).toStdString());
            // Most instructions refuse a given line, so each one also gives the other editors a
            // foreign call to digest, such as a LsMoveL line in the LaserOn editor.
            if (!matches(name, line)) {
                auto& any = reused[name];
                // Creates the editor on first use and keeps it afterwards. The conditional yields
                // a temporary that takes over the existing pointer, which is then assigned back,
                // so the entry is not moved onto itself.
                any = any ? std::move(any) : editor(name, false);
                any->FillWith(line);
                // The text is not compared, because nothing is promised for a line the pattern
                // refuses. The call has to return without crashing, and that is the whole check.
                any->ToString();
                continue;
            }
            ++recognised;
            // A recognised line gets an editor of its own, so the result depends on this line
            // alone and not on what earlier lines left behind.
            auto fresh = editor(name, false);
            fresh->FillWith(line);
            // The text may differ from the input, for instance in its spacing; it is enough that
            // the instruction's own pattern accepts it.
            EXPECT_TRUE(matches(name, fresh->ToString())) << fresh->ToString().toStdString();
        }
    }
    // Without a minimum, a change to the generator or the patterns could leave the round trip
    // untested while the test still passed.
    EXPECT_GE(recognised, 40);
}

// The comparison of string lists depends on order, so this fixes the sequence of the keywords and
// of the group's members, not just which ones are there.
TEST_F(DefineTest, TenKeywordsInOneGroupInOrder) {
    const QStringList names{"LaserOn",     "LaserOff",       "LsParaSet", "LsWireFwd", "LsWireBwd",
                            "LsParaMatch", "LsParaMatchOff", "LsMoveL",   "LsMoveC",   "LsMoveCF"};
    EXPECT_EQ(registry()->cmdKeywords(), names);
    EXPECT_EQ(registry()->groupInsList("LaserWeld"), names);
    // ASSERT stops the test here, since the lines below read the first group and would go out of
    // range in an empty list.
    ASSERT_EQ(registry()->insGroups().size(), 1);
    // The first part of the pair is the title and the second is the key under which groupInsList
    // finds the members.
    EXPECT_EQ(registry()->insGroups().at(0).first, "Laser Weld Ins");
    EXPECT_EQ(registry()->insGroups().at(0).second, "LaserWeld");
    // The group is declared once its members are in.
    EXPECT_EQ(registry()->calls().last().op, "addInsGroup");
}

TEST_F(DefineTest, SimpleInstructionsRegisterInThisOrder) {
    QStringList laserOn;
    for (const auto& call : registry()->calls()) {
        // The registry's call log is filtered down to one instruction, which appears under three
        // keys: its plain name, "s_" for the skeleton and "c_" for the pattern. The entry into the
        // group carries the name as its value instead, so it needs the extra condition; without
        // that the last of the eight steps would be missing from the list.
        if (call.key == "LaserOn" || call.key == "s_LaserOn" || call.key == "c_LaserOn" ||
            (call.op == "addInsGroupInsList" && call.value == "LaserOn")) {
            laserOn.append(call.op);
        }
    }
    EXPECT_EQ(laserOn, (QStringList{"addCmdKeyword", "addSkeleton", "addInsUsage", "addPattern",
                                    "addInsDefault", "addPropertyWidget", "addInsertWidget",
                                    "addInsGroupInsList"}));
}

TEST_F(DefineTest, MotionInstructionTexts) {
    // The motion defaults are bare placeholders without arguments, which their own patterns do not
    // accept. The test that tries each line on every pattern skips them for that reason.
    EXPECT_EQ(registry()->insDefault("LsMoveL"), "LsMoveL;");
    EXPECT_EQ(registry()->insDefault("LsMoveC"), "LsMoveC;");
    EXPECT_EQ(registry()->insDefault("LsMoveCF"), "LsMoveCF;");
    EXPECT_EQ(registry()->insUsage("LsMoveL"),
              "Linear welding motion instruction\n\nLsMoveL(Pos, Speed, Zone, Tool, Wobj);");
    EXPECT_EQ(registry()->insUsage("LsMoveCF"),
              "Full circle welding motion instruction\n\nLsMoveCF(Aux1, Aux2, RunDeg, "
              "\"RotType\", Speed, Zone, Tool, Wobj);");
    EXPECT_EQ(registry()->skeleton("s_LsMoveL"),
              "LsMoveL($Pos#robtarget##true$,$speed#cmb#SPEED#true$,$zone#cmb#ZONE#true$,"
              "$tool#cmb#TOOL#true$,$wobj#cmb#WOBJ#true$);");
    EXPECT_EQ(registry()->skeleton("s_LsMoveCF"),
              "LsMoveCF($auxPos1#robtarget##true$,$auxPos2#robtarget##true$,"
              "$runDeg#dspn##true$,$rotType#edt##true$,$speed#cmb#SPEED#true$,"
              "$zone#cmb#ZONE#true$,$tool#cmb#TOOL#true$,$wobj#cmb#WOBJ#true$);");
}

TEST_F(DefineTest, MotionEditorsAreTheWeldingOnes) {
    // The lines are written exactly as the editors write them, with one space after each comma,
    // because the result is compared as text and not by pattern.
    const char* const lines[] = {"LsMoveL(p1, NULL, z50, tool0, wobj0);",
                                 "LsMoveC(p1, p1, NULL, z50, tool0, wobj0);",
                                 R"(LsMoveCF(p1, p1, 90, "RotAxis", NULL, z50, tool0, wobj0);)"};
    // The names used in the lines above are set up before any editor is created: one point, one
    // zone, one tool and one work object. SetUp resets the application for each test, so they have
    // to be given here.
    tl_test::setPoints({"p1"});
    tl_test::setTypedVariables({{"z50", "zone"}});
    tl_test::setTools({"tool0"});
    tl_test::setWobjs({"wobj0"});
    for (const char* line : lines) {
        const QString name = QString(line).section('(', 0, 0);
        SCOPED_TRACE(line);
        auto property = editor(name, false);
        auto insert = editor(name, true);
        ASSERT_TRUE(property && insert);
        property->FillWith(line);
        EXPECT_EQ(property->ToString(), line);
        EXPECT_TRUE(property->CheckReplace());
        // The insert editor has not been filled at this point, so its starting state alone must
        // allow insertion. It must also refuse to replace a line, unlike the parameterless
        // editors, which allow both in either role.
        EXPECT_TRUE(insert->CheckInsert());
        EXPECT_FALSE(insert->CheckReplace());
    }
}

TEST_F(DefineTest, SimpleInstructionTexts) {
    EXPECT_EQ(registry()->skeleton("s_LaserOff"), "LaserOff();");
    EXPECT_EQ(registry()->insDefault("LaserOff"), "LaserOff();");
    EXPECT_EQ(registry()->insUsage("LaserOff"),
              "Welding end instruction\nLaserOff(), no parameters");
    EXPECT_EQ(registry()->skeleton("s_LsParaMatchOff"), "LsParaMatchOff();");
    EXPECT_EQ(registry()->insDefault("LsParaMatchOff"), "LsParaMatchOff();");
    // The form offers speeds and times from 1, while the pattern also accepts 0: "LsWireFwd(0,0);"
    // is recognised in a program although the form's range does not include it. The upper limits,
    // 100 and 10000, are the same in both.
    EXPECT_EQ(registry()->skeleton("s_LsWireFwd"),
              "LsWireFwd($Wire feed speed [1-100](mm/s):#spn#1,100#true$, "
              "$Wire feed time [1-10000](ms):#spn#1,10000#true$);");
    EXPECT_EQ(registry()->skeleton("s_LsWireBwd"),
              "LsWireBwd($Wire feed back speed [1-100](mm/s):#spn#1,100#true$, "
              "$Wire feed back time [1-10000](ms):#spn#1,10000#true$);");
    EXPECT_EQ(registry()->insDefault("LsWireFwd"), "LsWireFwd(50,1000);");
    EXPECT_EQ(registry()->insDefault("LsWireBwd"), "LsWireBwd(50,1000);");
    EXPECT_EQ(registry()->insUsage("LsWireBwd"),
              "Wire retract instruction\nLsWireBwd(speed, time)");
    // The quotes belong to each choice in the list. The pattern needs them, as it refuses
    // "LsParaMatch(PowerData1);".
    EXPECT_EQ(registry()->skeleton("s_LsParaMatch"),
              R"(LsParaMatch($Sched:#cmb#"PowerData1"/"PowerData2"/"PowerData3"/"PowerData4"/)"
              R"("PowerData5"/"PowerData6"/"PowerData7"/"PowerData8"/"PowerData9"/"PowerData10")"
              R"(#true$);)");
    EXPECT_EQ(registry()->insDefault("LsParaMatch"), R"(LsParaMatch("PowerData1");)");
    EXPECT_EQ(registry()->insUsage("LsParaMatch"),
              "Parameter match enable instruction\nLsParaMatch(\"PowerDatax\")");
}

TEST_F(DefineTest, LaserOnAndParaSetTexts) {
    // The skeletons of LaserOn and LsParaSet contain no fields, unlike those of the wire
    // instructions; their arguments are handled by their own editors. The defaults are complete
    // calls that the patterns accept.
    EXPECT_EQ(registry()->skeleton("s_LaserOn"), "LaserOn;");
    EXPECT_EQ(registry()->insDefault("LaserOn"), R"(LaserOn("LsData1");)");
    EXPECT_EQ(registry()->insUsage("LaserOn"),
              "Welding start instruction\n1. LaserOn(\"LsDatax\"), normal\n2. "
              "LaserOn(\"LsDatax\", Time), spot weld");
    EXPECT_EQ(registry()->skeleton("s_LsParaSet"), "LsParaSet;");
    EXPECT_EQ(registry()->insDefault("LsParaSet"), R"(LsParaSet("LsData1");)");
}

TEST_F(DefineTest, LaserOnAndParaSetEditorsAreFreshEveryTime) {
    // The line beside each name is the text an unfilled editor must give, the same as the
    // registered default.
    const std::pair<const char*, const char*> editors[] = {
        {"LaserOn", R"(LaserOn("LsData1");)"}, {"LsParaSet", R"(LsParaSet("LsData1");)"}};
    for (const auto& [name, line] : editors) {
        for (bool insert : {true, false}) {
            SCOPED_TRACE(std::string(name) + (insert ? " insert" : " property"));
            auto first = editor(name, insert);
            auto second = editor(name, insert);
            ASSERT_TRUE(first && second);
            // Filling the first editor must leave the second at its default. If the factory handed
            // out shared state, the second would give "LsData9" as well. The replacement works on
            // a temporary string, so the line itself stays unchanged for the last comparison.
            first->FillWith(QString(line).replace("LsData1", "LsData9"));
            EXPECT_EQ(first->ToString(), QString(line).replace("LsData1", "LsData9"));
            EXPECT_EQ(second->ToString(), line);
        }
    }
}

TEST_F(DefineTest, ParameterlessEditorsAlwaysGiveTheirLine) {
    // The list holds plain character pointers, and the declared type turns each into a QString,
    // which the concatenations below rely on.
    for (const QString name : {"LaserOff", "LsParaMatchOff"}) {
        for (bool insert : {true, false}) {
            SCOPED_TRACE(name.toStdString() + (insert ? " insert" : " property"));
            auto first = editor(name, insert);
            auto second = editor(name, insert);
            ASSERT_TRUE(first && second);
            // Two calls of a factory must give two objects. Each is owned by its own unique_ptr,
            // so a shared widget would be deleted twice.
            EXPECT_NE(first.get(), second.get());
            const QString line = name + "();";
            EXPECT_TRUE(first->CheckInsert());
            EXPECT_TRUE(first->CheckReplace());
            EXPECT_EQ(first->ToString(), line);
            // A line of another instruction leaves no trace: neither its arguments nor its comment
            // may end up in the output.
            first->FillWith(R"(LaserOn("LsData3", 20); // comment)");
            EXPECT_EQ(first->ToString(), line);
            EXPECT_TRUE(first->CheckInsert());
            EXPECT_TRUE(first->CheckReplace());
            // A line of its own instruction keeps its comment.
            second->FillWith("  " + name + " ; // end (a)");
            EXPECT_EQ(second->ToString(), line + " // end (a)");
            second->FillWith(name + "();// x");
            EXPECT_EQ(second->ToString(), line + "// x");
            // Filling again with a line that has no comment must clear the one kept from the
            // previous call.
            second->FillWith(name + "();");
            EXPECT_EQ(second->ToString(), line);
        }
    }
}

// In Chinese the parameterless editors show no English text.
TEST_F(DefineTest, ParameterlessEditorsSpeakChinese) {
    // The path loaded below lies inside the compiled resource, so the resource has to be
    // registered first or the load fails.
    loadTranslations();
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(":/Lumvara/language/Lumvara_cn.qm")));
    // The translator must be installed before the editors are created, since tr() uses the
    // translators present at the moment it is called.
    QCoreApplication::installTranslator(&chinese);
    for (const QString name : {"LaserOff", "LsParaMatchOff"}) {
        for (bool insert : {true, false}) {
            SCOPED_TRACE(name.toStdString() + (insert ? " insert" : " property"));
            auto shown = editor(name, insert);
            ASSERT_TRUE(shown);
            QStringList texts;
            for (const QLabel* label : shown->findChildren<QLabel*>()) {
                texts << label->text();
            }
            // Comparing the whole list requires exactly one label, so an additional untranslated
            // label fails the test too.
            EXPECT_EQ(texts, QStringList{QString::fromUtf8("无参数。")});
        }
    }
    // Installing does not hand over ownership of the local translator. Taking it out again keeps
    // later tests in the same process on the untranslated texts they compare with.
    QCoreApplication::removeTranslator(&chinese);
}

TEST_F(DefineTest, GenericFormInstructionsHaveNoEditors) {
    for (const QString name : {"LsWireFwd", "LsWireBwd", "LsParaMatch"}) {
        SCOPED_TRACE(name.toStdString());
        // The lookup must give an empty factory, not one that returns null. These three
        // instructions are described by skeletons with typed fields instead, and the editor helper
        // would return a null pointer for them.
        EXPECT_FALSE(registry()->insertWidget(name));
        EXPECT_FALSE(registry()->propertyWidget(name));
    }
}

}  // namespace
