// The real plugin library, loaded by the stand-in runtime's plugin host as the controller
// loads it: what it registers, and the version node its exported symbols carry.

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kc/json_file.h"
#include "kemra/data_object.h"
#include "kemra/fobj.h"
#include "kemra/module.h"
#include "runner/runtime.h"
#include "tarnel_api/hooks.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/tl_cmd.h"
#include "tarnel_api/user_log.h"

namespace {

// The plugin-load and library-file tests both compare against this name, so it has to match the
// version node the library is linked with.
constexpr char VERSION_NODE[] = "lumvex_0_1_15";

// Adds nothing to its base. Its distinct type lets a dynamic_cast tell this module from one the
// plugin would create under the same name.
class StandInModule : public kemra::Module {};

// The runtime with the plugin loaded, for the whole test run: a library is loaded only once per
// process, and its start-up runs only then.
class PluginEnvironment : public ::testing::Environment {
  public:
    // Order matters here: the folder, the weld data and the entries the runtime already knows must
    // be in place before loadPlugin, because the plugin's start-up runs inside that call. A failed
    // load is stored rather than asserted, and the tests that need the plugin report it
    // themselves.
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char folder[] = "/tmp/lumvara-plugin-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        kc::setModuleRoot(m_folder);
        writeWeldData();
        // A name the runtime knows already keeps its entries.
        kemra::moduleCreator().insert({"laser_weld_sdk", [] { return new StandInModule; }});
        // 7 differs from the 1 that the plugin's own modules report, so a replaced entry would
        // show up in the version number.
        kemra::ver().insert({"laser_weld_sdk", [] { return 7; }});
        m_runtime = std::make_unique<runner::Runtime>();
        m_instance = this;
        std::string error;
        m_loaded = m_runtime->loadPlugin(LUMVARA_PLUGIN, error);
        m_error = error;
    }
    // The runtime goes first, so that nothing it owns outlives the folder it was given.
    void TearDown() override {
        m_runtime.reset();
        std::filesystem::remove_all(m_folder);
    }

    static bool loaded() { return m_loaded; }
    // Valid between SetUp and TearDown only; outside that span there is no runtime to refer to.
    static runner::Runtime& runtime() { return *m_instance->m_runtime; }
    static const std::string& error() { return m_error; }

  private:
    std::string m_folder;
    std::unique_ptr<runner::Runtime> m_runtime;
    // One process data set, welded at 50 mm/s, saved where the data module loads it from.
    static void writeWeldData() {
        Json::Value set;
        // The ID inside the set repeats the key it is stored under, and LaserOn("LsData1") in the
        // weld program uses the same name.
        set["LsDataID"] = "LsData1";
        set["welding_speed"] = 50;
        Json::Value sets;
        sets["LsData1"] = set;
        ASSERT_TRUE(
            kc::writeJson(kc::pathOf("laser_weld_data", "weld_param_config", "json"), sets));
    }

    // Static, because the tests have no pointer to the environment object that googletest holds.
    static inline PluginEnvironment* m_instance = nullptr;
    static inline bool m_loaded = false;
    static inline std::string m_error;
};

// Initialising this variable registers the environment before main runs the tests. Googletest
// takes ownership of the object, so it is not deleted here.
[[maybe_unused]] const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PluginEnvironment);

// A macro and not a function: a failing ASSERT_TRUE returns from the function it stands in, so a
// helper function would end only itself and the test would carry on without the plugin.
#define ASSERT_PLUGIN_LOADED() \
    ASSERT_TRUE(PluginEnvironment::loaded()) << PluginEnvironment::error()

TEST(PluginLoad, RegistersTheTenInstructionsInOrder) {
    ASSERT_PLUGIN_LOADED();
    const std::vector<std::string> expected = {
        "LaserOn",     "LsParaSet",      "LaserOff", "LsWireFwd", "LsWireBwd",
        "LsParaMatch", "LsParaMatchOff", "LsMoveL",  "LsMoveC",   "LsMoveCF"};
    auto registrations = tarnel_api::tl_cmd::sim::registrations();
    ASSERT_GE(registrations.size(), expected.size());
    // The runner's own moves may be registered as well; the plugin's come in this order.
    std::vector<std::string> plugin;
    // Filtering keeps the registration order and any repeats, so a plugin instruction registered
    // twice fails the comparison just as a missing or misplaced one does.
    for (const auto& name : registrations) {
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) {
            plugin.push_back(name);
        }
    }
    EXPECT_EQ(plugin, expected);
}

TEST(PluginLoad, RegistersTheSixControlHooksThenTheLoggingHook) {
    ASSERT_PLUGIN_LOADED();
    std::vector<int> events;
    // The call log is reduced to its Register entries; other operations recorded there do not
    // affect the expected order.
    for (const auto& call : tarnel_api::hooks::sim::calls()) {
        if (call.op == tarnel_api::hooks::sim::Op::Register) {
            events.push_back(call.event);
        }
    }
    EXPECT_EQ(events, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
}

TEST(PluginLoad, CreatesItsModulesWithVersionOne) {
    ASSERT_PLUGIN_LOADED();
    for (const char* name : {"laser_weld_data", "laser_weld_move"}) {
        EXPECT_EQ(kemra::ver().at(name)(), 1) << name;
        EXPECT_NE(kemra::entry::module(name), nullptr) << name;
    }
    // Of the three names checked, only the data module has a priority entry; the other two must be
    // absent from the map, not present with a default value.
    EXPECT_EQ(kemra::entry::modulePriority().at("laser_weld_data"), 64256);
    EXPECT_EQ(kemra::entry::modulePriority().count("laser_weld_move"), 0u);
    EXPECT_EQ(kemra::entry::modulePriority().count("laser_weld_sdk"), 0u);
    // Created first, for its priority.
    EXPECT_EQ(kemra::entry::createdModules().front(), "laser_weld_data");
    EXPECT_TRUE(
        kemra::fobj<tarnel_api::motion_cmd::CommandCheckFn>("laser_weld_move.command_check"));
    EXPECT_TRUE(
        kemra::fobj<tarnel_api::motion_cmd::TriggerCallbackFn>("laser_weld_move.trigger_callback"));
    EXPECT_TRUE(kemra::fobj<tarnel_api::motion_cmd::StartMotionCallbackFn>(
        "laser_weld_move.startMotionCallback"));
}

TEST(PluginLoad, KeepsTheEntriesOfANameTheRuntimeKnewBefore) {
    ASSERT_PLUGIN_LOADED();
    EXPECT_EQ(kemra::ver().at("laser_weld_sdk")(), 7);
    EXPECT_TRUE(dynamic_cast<StandInModule*>(kemra::entry::module("laser_weld_sdk")));
}

TEST(PluginLoad, ExportsItsSymbolsUnderTheVersionNode) {
    ASSERT_PLUGIN_LOADED();
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so this inspects
    // the copy the runtime loaded and never starts a second load. The handle still adds a
    // reference, which the dlclose below gives back.
    void* handle = dlopen(LUMVARA_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << dlerror();
    // The mangled form of plugin::LumvexLaunch::Init(), as dlvsym looks up the linker's name. The
    // second lookup, with a different node, must fail; this shows that the symbol is bound to its
    // version and not found by name alone.
    EXPECT_NE(dlvsym(handle, "_ZN6plugin12LumvexLaunch4InitEv", VERSION_NODE), nullptr);
    EXPECT_EQ(dlvsym(handle, "_ZN6plugin12LumvexLaunch4InitEv", "lumvex_0_1_14"), nullptr);
    dlclose(handle);
}

// ---- a weld program run by the stand-in controller through the loaded plugin ----

constexpr char WELD_PROGRAM[] = R"(PROC main()
  MoveL(p1, v100, fine, tool0, wobj0);
  LaserOn("LsData1");
  LsMoveL(p2, NULL, fine, tool0, wobj0);
  LaserOff();
ENDPROC
)";

// p1 where the simulated robot starts, p2 10 mm beside it.
runner::ProgramData weldPoints() {
    // The document adds just the two points. The other names in the program, such as v100 and
    // tool0, have to be known without it.
    runner::ProgramData data = runner::ProgramData::builtIn();
    Json::Value document;
    // The first pair is spelled out to give the list its element type; the second takes its type
    // from there.
    for (const auto& [name, x] : {std::pair<const char*, double>{"p1", 0.0}, {"p2", 10.0}}) {
        Json::Value trans(Json::arrayValue);
        trans.append(x);
        trans.append(0.0);
        trans.append(500.0);
        document["points"][name]["trans"] = trans;
    }
    std::string error;
    // EXPECT and not ASSERT, because ASSERT macros need a function that returns void.
    EXPECT_TRUE(runner::readProgramData(document, data, error)) << error;
    return data;
}

// The runtime is shared by all tests, so the value stays set after a test ends. Each test that
// runs the weld program therefore sets it first and does not rely on test order.
void setVirtualWelding(bool on) {
    auto status = kemra::dataObject<bool>("laser_weld_data.virtual_welding_status");
    ASSERT_TRUE(status);
    status->set(on);
}

// Runs the program to its end; the end it came to.
runner::RunEnd runWeldProgram() {
    runner::ProgramRunner& program = PluginEnvironment::runtime().runner();
    EXPECT_TRUE(program.loadText("main.mod", WELD_PROGRAM, weldPoints()));
    for (const auto& diagnostic : program.diagnostics()) {
        ADD_FAILURE() << diagnostic.text();
    }
    // Cleared after loading and before the start, so that the moves and reports read afterwards
    // belong to this run alone.
    tarnel_api::motion_cmd::sim::clear();
    tarnel_api::user_log::sim::clear();
    EXPECT_TRUE(program.start());
    // The limit turns a program that never settles into a failure instead of a hanging test run.
    EXPECT_TRUE(program.waitSettled(std::chrono::seconds(30)));
    return program.lastEnd();
}

TEST(PluginRun, VirtualWeldMovesAtTheDataSetSpeedWithoutReports) {
    ASSERT_PLUGIN_LOADED();
    setVirtualWelding(true);
    EXPECT_EQ(runWeldProgram(), runner::RunEnd::Finished)
        << PluginEnvironment::runtime().runner().lastError();
    const auto sent = tarnel_api::motion_cmd::sim::sent();
    // One entry for the MoveL and one for the LsMoveL. It is asserted because the next line
    // indexes the second.
    ASSERT_EQ(sent.size(), 2u);
    const auto& weld = sent[1].args;
    EXPECT_EQ(weld.updatePointer().line, 4);
    // The LsMoveL passes NULL as its speed, so the data set decides: 50 mm/s is 0.05 m/s.
    EXPECT_DOUBLE_EQ(weld.speed().tcp, 0.05);
    EXPECT_TRUE(weld.callback(tarnel_api::motion_cmd::CALLBACK_MOVE_START));
    // Virtual welding: no laser-off advance trigger.
    EXPECT_TRUE(weld.triggers().empty());
    EXPECT_TRUE(tarnel_api::user_log::sim::reports().empty());
}

TEST(PluginRun, MainSwitchOffRefusesTheWeldBeforeItMoves) {
    ASSERT_PLUGIN_LOADED();
    setVirtualWelding(false);
    EXPECT_EQ(runWeldProgram(), runner::RunEnd::Failed);
    EXPECT_NE(PluginEnvironment::runtime().runner().lastError().find("main.mod:3"),
              std::string::npos);
    // The motion trigger before the LaserOn reports the switch as well.
    const auto reports = tarnel_api::user_log::sim::reports();
    // Without this check an empty list would skip the loop and pass. The number of reports is left
    // open, since more than one place may report the switch.
    ASSERT_FALSE(reports.empty());
    for (const auto& report : reports) {
        EXPECT_EQ(report.id, 1004102);
        EXPECT_EQ(report.key, "1004102.FuncNotEnable");
        EXPECT_EQ(report.arg, "LaserOn");
    }
    // Only the plain move before the weld was sent.
    EXPECT_EQ(tarnel_api::motion_cmd::sim::sent().size(), 1u);
}

// Values that the instruction would refuse once the robot moves are refused when the program
// loads, in the forms the runtime reads; the report names the value.
TEST(PluginRun, WrittenValuesTheRunWouldRefuseAreRefusedAtLoad) {
    ASSERT_PLUGIN_LOADED();
    const std::string weldBefore =
        "  LaserOn(\"LsData1\");\n  LsMoveL(p2, NULL, fine, tool0, wobj0);\n  ";
    const std::string weldAfter = "\n  LsMoveL(p1, NULL, fine, tool0, wobj0);\n  LaserOff();\n";
    struct Case {
        std::string body;  // the refused line is the fourth of the file
        const char* key;
        const char* argument;
    };
    const Case cases[] = {
        {weldBefore + "LsParaSet(\"LsData1\", \"Time\", 0x400);" + weldAfter,
         "1004112.ArgError.Time.OutOfRange", "程序main.mod，第3行"},
        {"  MoveL(p1, v100, fine, tool0, wobj0);\n  MoveL(p2, v100, fine, tool0, wobj0);\n"
         "  LsWireFwd(101, 500);\n  MoveL(p1, v100, fine, tool0, wobj0);\n",
         "1004111.LaserCheck9", "101 (程序main.mod，第3行)"},
        {weldBefore + "LsMoveCF(p1, p2, 3600.001, \"RotAxis\", v100, fine, tool0, wobj0);" +
             weldAfter,
         "1004110.LaserCheck8", "程序main.mod，第3行 LsMoveCF angle 3600.001 not in [-359, 3600]"},
    };
    runner::ProgramRunner& program = PluginEnvironment::runtime().runner();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        tarnel_api::user_log::sim::clear();
        EXPECT_FALSE(
            program.loadText("main.mod", "PROC main()\n" + c.body + "ENDPROC\n", weldPoints()));
        const auto diagnostics = program.diagnostics();
        ASSERT_EQ(diagnostics.size(), 1u);
        EXPECT_EQ(diagnostics[0].line, 4);
        EXPECT_NE(diagnostics[0].message.find("the program checker refused"), std::string::npos);
        const auto reports = tarnel_api::user_log::sim::reports();
        // Exactly one report: the checker stops at the first rule that fails.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].key, c.key);
        EXPECT_EQ(reports[0].arg, c.argument);
    }
}

// ---- the library file's own version tables ----

std::vector<char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Returns null when the record would reach past the end of the image. The pointer refers into the
// image and is valid only as long as that vector lives.
template <typename T>
const T* at(const std::vector<char>& image, size_t offset) {
    return offset + sizeof(T) <= image.size() ? reinterpret_cast<const T*>(image.data() + offset)
                                              : nullptr;
}

// Holds copies and no pointers into the image, so it may outlive the bytes it was read from.
struct VersionTables {
    std::set<std::string> definedNodes;  // without the library's own base entry
    std::set<int> versionsOfDefinedSymbols;
    std::map<std::string, int> nodeIndex;
    size_t definedSymbols = 0;
};

// Steps by the entry size the header states and returns the first section of that type, or null if
// there is none.
const Elf64_Shdr* sectionOfType(const std::vector<char>& image, const Elf64_Ehdr& header,
                                Elf64_Word type) {
    for (int i = 0; i < header.e_shnum; ++i) {
        const auto* section = at<Elf64_Shdr>(image, header.e_shoff + i * header.e_shentsize);
        if (section && section->sh_type == type) {
            return section;
        }
    }
    return nullptr;
}

VersionTables readVersionTables(const std::vector<char>& image) {
    VersionTables tables;
    const auto* header = at<Elf64_Ehdr>(image, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) {
        ADD_FAILURE() << "not an ELF file";
        return tables;
    }
    const Elf64_Shdr* verdef = sectionOfType(image, *header, SHT_GNU_verdef);
    const Elf64_Shdr* dynsym = sectionOfType(image, *header, SHT_DYNSYM);
    const Elf64_Shdr* versym = sectionOfType(image, *header, SHT_GNU_versym);
    if (!verdef || !dynsym || !versym) {
        ADD_FAILURE() << "no version definitions, dynamic symbols or symbol versions";
        return tables;
    }
    // For a version definition section, sh_link is the index of the string table that holds the
    // node names.
    const auto* strings =
        at<Elf64_Shdr>(image, header->e_shoff + verdef->sh_link * header->e_shentsize);
    size_t offset = verdef->sh_offset;
    // vd_next is a byte distance from the current record, and 0 marks the last one. The offset
    // moves on only in the loop step, so the body can still use it to find the record's auxiliary
    // entry.
    for (const Elf64_Verdef* def = at<Elf64_Verdef>(image, offset); def;
         def = def->vd_next ? at<Elf64_Verdef>(image, offset += def->vd_next) : nullptr) {
        const auto* aux = at<Elf64_Verdaux>(image, offset + def->vd_aux);
        if (!aux || !strings) {
            break;
        }
        const std::string name(image.data() + strings->sh_offset + aux->vda_name);
        // The base entry names the library itself and is no version node, so it is left out.
        if (!(def->vd_flags & VER_FLG_BASE)) {
            tables.definedNodes.insert(name);
            tables.nodeIndex[name] = def->vd_ndx;
        }
    }
    const size_t count = dynsym->sh_size / sizeof(Elf64_Sym);
    // Entry 0 of a dynamic symbol table is the reserved null symbol.
    for (size_t i = 1; i < count; ++i) {
        const auto* symbol = at<Elf64_Sym>(image, dynsym->sh_offset + i * sizeof(Elf64_Sym));
        // The version table runs parallel to the symbol table: entry i holds the version of symbol
        // i.
        const auto* version = at<Elf64_Half>(image, versym->sh_offset + i * sizeof(Elf64_Half));
        if (symbol && version && symbol->st_shndx != SHN_UNDEF) {
            ++tables.definedSymbols;
            // The top bit only marks a hidden version; the lower 15 bits are the index, so 0x8002
            // and 0x0002 both count as node 2.
            tables.versionsOfDefinedSymbols.insert(*version & 0x7fff);
        }
    }
    return tables;
}

TEST(PluginFile, DefinesOneVersionNodeThatEveryExportedSymbolCarries) {
    const VersionTables tables = readVersionTables(readFile(LUMVARA_PLUGIN));
    EXPECT_EQ(tables.definedNodes, std::set<std::string>{VERSION_NODE});
    ASSERT_EQ(tables.nodeIndex.count(VERSION_NODE), 1u);
    // Guards against a table with no exported symbols.
    EXPECT_GT(tables.definedSymbols, 0u);
    // The set must hold this one index. An exported symbol without a version would carry the
    // reserved global index 1 and add a second element.
    EXPECT_EQ(tables.versionsOfDefinedSymbols, std::set<int>{tables.nodeIndex.at(VERSION_NODE)});
}

}  // namespace
