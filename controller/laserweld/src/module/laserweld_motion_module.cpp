/*
 * Checks robot program commands one at a time and keeps them as records per program, so that later
 * queries can ask what stands before, at or after a file and line. A check moves the program's
 * cached state into the globals that the rule functions read, appends the command, runs the rules
 * and moves the state back. Queries read the cache alone, under the same mutex as the checks, so
 * they see no half-finished check. The free entry functions at the end find the module and forward
 * to it, each with its own answer for the time when no module exists.
 */
#include "module/laserweld_motion_module.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <memory>

#include "control/laser_weld_log.h"
#include "control/laser_weld_move_record.h"
#include "kemra/data_object.h"
#include "kemra/fobj.h"
#include "module/laser_weld_checker.h"
#include "module/laser_weld_interface.h"
#include "module/laser_weld_motion_records.h"
#include "tarnel_api/motion_cmd.h"
#include "tarnel_api/user_log.h"

namespace {

using laserweld::LASER_CMD_DATA;
using tarnel_api::motion_cmd::CommandCheckFn;
using tarnel_api::motion_cmd::StartMotionCallbackFn;
using tarnel_api::motion_cmd::TriggerCallbackFn;

constexpr char kModuleName[] = "laser_weld_move";
// Tells the runtime that the user log already explains a refusal.
constexpr char kQuietExit[] = "tl_quiet_exit_on_error";

// The global object below runs this constructor during static initialisation, so the name stands
// in both tables without an explicit call.
struct Registration {
    Registration() {
        kemra::moduleCreator().emplace(kModuleName, createLaserWeldMotionModule);
        kemra::ver().emplace(kModuleName, laserWeldMotionModuleVersion);
    }
} const g_registration;

// Bumped whenever a motion module goes away, so that no entry keeps a destroyed one.
std::atomic<unsigned> g_moduleGeneration{0};

// One entry function's lookup of the module. A module found is kept; a lookup that found
// nothing is tried again on the next call, since the runtime may create the module only
// after the control core's first reset has asked for it.
class ModuleLookup {
  public:
    LaserWeldMotionModule* get() {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Read before the module is looked up: if a module goes away in between, the stored
        // generation is already out of date and the next call looks again.
        const unsigned generation = g_moduleGeneration.load();
        if (!m_module || m_generation != generation) {
            m_module = dynamic_cast<LaserWeldMotionModule*>(kemra::entry::module(kModuleName));
            m_generation = generation;
        }
        return m_module;
    }

  private:
    std::mutex m_mutex;
    LaserWeldMotionModule* m_module = nullptr;
    unsigned m_generation = 0;
};

// The callable moves into a shared function object, so the registered entry owns what it calls and
// does not depend on this stack frame.
template <typename F, typename Callable>
void publish(kemra::Module& module, const char* local, Callable callable) {
    const std::string name = module.name(local);
    auto function = std::make_shared<F>(std::move(callable));
    kemra::registerFobj(&module, name, std::make_shared<kemra::FuncObject<F>>(name, function),
                        false);
}

// One object goes both to the data manager and to the module, so the two sides share a single
// value.
template <typename T>
void addBoundValue(kx::Module& module, const char* local, T value) {
    auto object = std::make_shared<kemra::TDataObject<T>>(module.name(local), value);
    kemra::data::mgr().add(object);
    module.bindData(object, false, false);
}

bool IsMotionCmdName(const std::string& cmd) {
    return cmd == "movel" || cmd == "movec" || cmd == "movej" || cmd == "lsmovel" ||
           cmd == "lsmovec" || cmd == "lsmovecf";
}

// The argument that names a move's target: the first for linear and joint moves, the second
// (after the auxiliary point) for circular ones; null when the move has no such argument.
const std::string* targetArgument(const std::string& cmd, const std::vector<std::string>& args) {
    if (!IsMotionCmdName(cmd)) {
        return nullptr;
    }
    const bool circular = cmd == "movec" || cmd == "lsmovec" || cmd == "lsmovecf";
    const size_t position = circular ? 1 : 0;
    return position < args.size() ? &args[position] : nullptr;
}

// Strips one matching outer pair and leaves inner quotes alone. The length test matters for a lone
// quote character, which is front and back at once and stays as it is.
std::string withoutEnclosingQuotes(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

std::string withoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

bool isParaMatch(const LASER_CMD_DATA& record) {
    return EqualsIgnoreCase(record.command, "LSPARAMATCH") ||
           EqualsIgnoreCase(record.command, "LSPARAMATCHOFF");
}

bool isNamedIn(const LASER_CMD_DATA& record, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return EqualsIgnoreCase(record.command, name);
    });
}

// Truncated toward zero; saturated rather than undefined for values no int holds.
int truncatedInt(double value) {
    // NaN compares false with both bounds and would otherwise reach the cast, whose result is
    // undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

// ---- program key and file names ----

std::string MakeFuncCacheKey(const std::string& cmd_hash) {
    return ToLowerCopy(cmd_hash.substr(0, cmd_hash.find('.')));
}

// Both main and Main.mod become MAIN.MOD. Index entries and queries go through this function, so
// callers may leave out the extension or vary the case.
std::string NormalizeModFileName(const std::string& file) {
    std::string name = ToUpperCopy(file);
    const bool hasExtension = name.size() >= 4 && name.compare(name.size() - 4, 4, ".MOD") == 0;
    return hasExtension ? name : name + ".MOD";
}

// ---- record index ----

size_t LaserWeldMotionModule::RecordIndex::PlaceHash::operator()(const Place& place) const {
    // Lines of one file are mostly close together; the multiplication spreads such small
    // differences over the whole word before they are mixed with the file's hash.
    return std::hash<std::string>()(place.first) ^
           (std::hash<int>()(place.second) * 0x9E3779B97F4A7C15ULL);
}

// Gives the next record its position and links it into the chain of its place; false means that a
// matching record exists and nothing was changed. Positions are counted by the length of
// m_nextAtPlace, so the caller must append exactly one record after each true. If records 0 and 3
// share a place, the chain is first 0, last 3, with the link of 0 pointing to 3 and the link of 3
// at npos.
template <typename Pred>
bool LaserWeldMotionModule::RecordIndex::addUnlessSeen(Place place, const Pred& seen) {
    const size_t position = m_nextAtPlace.size();
    const auto entry = m_byPlace.try_emplace(std::move(place), Chain{position, position});
    if (!entry.second) {
        Chain& chain = entry.first->second;
        for (size_t i = chain.first; i != npos; i = m_nextAtPlace[i]) {
            if (seen(i)) {
                return false;
            }
        }
        m_nextAtPlace[chain.last] = position;
        chain.last = position;
    }
    m_nextAtPlace.push_back(npos);
    return true;
}

void LaserWeldMotionModule::RecordIndex::clear() {
    m_byPlace.clear();
    m_nextAtPlace.clear();
}

// Walks the chain in the order of recording, so the earliest accepted record wins. The cost
// depends on how many records share the place, not on the size of the program.
template <typename Pred>
size_t LaserWeldMotionModule::RecordIndex::find(const Place& place, const Pred& accept) const {
    const auto chain = m_byPlace.find(place);
    if (chain == m_byPlace.end()) {
        return npos;
    }
    for (size_t i = chain->second.first; i != npos; i = m_nextAtPlace[i]) {
        if (accept(i)) {
            return i;
        }
    }
    return npos;
}

// ---- lifecycle ----

LaserWeldMotionModule::LaserWeldMotionModule() {
    LOG(INFO) << "new LaserWeldMotionModule";
}

LaserWeldMotionModule::~LaserWeldMotionModule() {
    // Makes each entry's kept pointer stale, so its next call asks the runtime again instead of
    // using this object.
    g_moduleGeneration.fetch_add(1);
}

void LaserWeldMotionModule::init() {
    publish<CommandCheckFn>(*this, "command_check", CommandCheck_Entry);
    publish<TriggerCallbackFn>(*this, "trigger_callback", TriggerCallback_Entry);
    publish<StartMotionCallbackFn>(*this, "startMotionCallback",
                                   &LaserWeldMotionModule::startMotionCallback);
    // Scalars carry no JSON interface here; with loading and saving off none is needed.
    addBoundValue<int>(*this, "traj_id_laser_break_go_back", 0);
    addBoundValue<bool>(*this, "has_reset_laser_break_go_back", false);
}

void LaserWeldMotionModule::idle() {}

// ---- the check ----

bool LaserWeldMotionModule::commandChecker(const std::string& cmd_hash, const std::string& command,
                                           const std::vector<std::string>& args,
                                           const std::string& task_name, int flag,
                                           std::string& err_out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Commands with a nonzero flag pass without being recorded, so the position queries do not see
    // them.
    if (flag != 0) {
        return true;
    }
    const std::string cmd = ToLowerCopy(command);
    // Drops the state of all programs, not just the one this command belongs to.
    if (cmd == "pptomain") {
        ClearCaches();
        LW_LOG(WARN) << "commandChecker pptomain reset done, func_cache_size="
                     << m_funcCache.size();
        return true;
    }
    // These two also pass unrecorded, so they never count as the command before or after another
    // one.
    if (cmd == "offs" || cmd == "reltool") {
        return true;
    }
    const std::string key = MakeFuncCacheKey(cmd_hash);
    RestoreFuncCache(key);
    // The index stays in its cache entry and is passed by reference while the records are out in
    // the globals. This holds because doCheck neither adds nor removes cache entries.
    const bool result = doCheck(cmd_hash, command, cmd, args, task_name, m_funcCache[key].index);
    if (!result) {
        LW_LOG(WARN) << "commandChecker rejected command, cmd_hash=" << cmd_hash
                     << ", command=" << cmd << ", task_name=" << task_name << ", func_name=" << key;
    }
    // Set for passed commands as well as refused ones; only the early returns above leave err_out
    // untouched.
    err_out = kQuietExit;
    SaveFuncCache(key);
    // Saving has moved the globals' contents away, so they are put back into a defined empty state
    // before the next program's check or any other reader meets them.
    ResetCommandRecords();
    return result;
}

// Records one command and judges it. The rule functions take no arguments and work on the globals,
// so the record has to be in place before they run; a refused command therefore stays recorded
// too.
bool LaserWeldMotionModule::doCheck(const std::string& cmd_hash, const std::string& command,
                                    const std::string& cmd, const std::vector<std::string>& args,
                                    const std::string& task_name, RecordIndex& index) {
    LASER_CMD_DATA record;
    record.cmd_hash = cmd_hash;
    // Stored in lower case, while the queries compare names without regard to case, so callers may
    // ask for LASERON or laseron.
    record.command = cmd;
    record.args = args;
    record.task_name = task_name;
    ParseModFileLine(cmd_hash, record);
    if (const std::string* target = targetArgument(cmd, args)) {
        record.point = *target;
    }

    if (cmd == "proc") {
        // Each routine is checked from a clean state.
        ResetCommandRecords();
        // Positions in the index refer to the records just cleared, so the two must be emptied
        // together or later lookups would point at wrong records.
        index.clear();
    }
    // A hash always parses to the same place, so a seen hash is found among that place's.
    Place place{NormalizeModFileName(record.cmd_file), record.line};
    const auto seen = [&](size_t i) { return CheckerRecords[i].cmd_hash == cmd_hash; };
    // A command checked before passes here without a second record and without running the rules
    // again. A proc always gets past this test, since its index was emptied a moment ago.
    if (!index.addUnlessSeen(std::move(place), seen)) {
        return true;
    }
    CheckerRecords.push_back(std::move(record));

    // Once raised, the flag refuses each new command of this program until a proc or a cleared
    // cache lowers it.
    if (g_curFuncErrorFlag) {
        LOG(ERROR) << "LASERWELD:: commandChecker g_curFuncErrorFlag =true, return false";
        return false;
    }
    // An endproc has to satisfy its own rules first and then the general ones below, which by then
    // see both counts at zero.
    if (cmd == "endproc") {
        if (const char* failed = cmdcheck_firstFailingEndprocRule()) {
            LW_LOG(WARN) << "rule check failed: " << failed << ", cmd_hash=" << cmd_hash
                         << ", command=" << cmd;
            return false;
        }
        CheckerOpenWeldCount = 0;
        CheckerParaMatchCount = 0;
        LW_LOG(INFO) << "endproc check passed, cmd_hash=" << cmd_hash
                     << ", func=" << CheckerRecords.back().cmd_file;
    }
    if (const char* failed = cmdcheck_firstFailingRule()) {
        LW_LOG(WARN) << "rule check failed: " << failed << ", cmd_hash=" << cmd_hash
                     << ", command=" << cmd;
        return false;
    }

    // Only a plain move directly before the current command is remembered: a further move replaces
    // it, and a laseron or any other recorded command drops it.
    if (cmd == "movel" || cmd == "movec" || cmd == "movej") {
        SetCurrentFuncState(cmd_hash, command, args);
    } else if (cmd == "laseron") {
        CheckCommandLaserOn(args);
    } else {
        m_plainMove = PlainMove();
    }
    return true;
}

void LaserWeldMotionModule::SetCurrentFuncState(const std::string& cmd_hash,
                                                const std::string& command,
                                                const std::vector<std::string>& args) {
    m_plainMove = PlainMove{true, cmd_hash, command, args};
}

void LaserWeldMotionModule::CheckCommandLaserOn(const std::vector<std::string>& args) {
    // Empty only when the hash names another command than the one passed.
    const std::string id = args.empty() ? std::string() : withoutEnclosingQuotes(args.front());
    LW_LOG(WARN) << " CheckCommandLaserOn " << id;
    if (m_plainMove.remembered) {
        LW_LOG(WARN) << " CheckCommandLaserOn skip BeforeLaserOn trigger, laser_dataID=" << id;
        m_plainMove = PlainMove();
    }
}

// ---- program cache ----

void LaserWeldMotionModule::RestoreFuncCache(const std::string& key) {
    FuncCacheEntry& entry = m_funcCache[key];
    CheckerRecords = std::move(entry.records);
    CheckerOpenWeldCount = entry.openWeldCount;
    CheckerParaMatchCount = entry.paraMatchCount;
    g_curFuncErrorFlag = entry.errorFlag;
    m_plainMove = std::move(entry.plainMove);
}

void LaserWeldMotionModule::SaveFuncCache(const std::string& key) {
    FuncCacheEntry& entry = m_funcCache[key];
    entry.records = std::move(CheckerRecords);
    entry.openWeldCount = CheckerOpenWeldCount;
    entry.paraMatchCount = CheckerParaMatchCount;
    entry.errorFlag = g_curFuncErrorFlag;
    entry.plainMove = std::move(m_plainMove);
}

void LaserWeldMotionModule::ResetCommandRecords() {
    CheckerRecords.clear();
    CheckerOpenWeldCount = 0;
    CheckerParaMatchCount = 0;
    g_curFuncErrorFlag = false;
    m_plainMove = PlainMove();
}

// Takes no lock itself, because commandChecker calls it with the mutex already held; other callers
// go through clearCommandCheckCache. The trigger ids are dropped along with the records.
void LaserWeldMotionModule::ClearCaches() {
    m_funcCache.clear();
    ClearTriggerIdMap();
    ResetCommandRecords();
}

void LaserWeldMotionModule::clearCommandCheckCache() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearCaches();
    LW_LOG(INFO) << "clearCommandCheckCache done, func_cache_size=" << m_funcCache.size();
}

// ---- position queries ----

LaserWeldMotionModule::Found LaserWeldMotionModule::firstAt(const std::string& file, int line,
                                                            const Accept& accept) const {
    const Place place{NormalizeModFileName(file), line};
    for (const auto& item : m_funcCache) {
        const FuncCacheEntry& entry = item.second;
        const size_t found =
            entry.index.find(place, [&](size_t i) { return accept(entry.records, i); });
        if (found != RecordIndex::npos) {
            return Found{&entry.records, found};
        }
    }
    return Found();
}

bool LaserWeldMotionModule::isPrevCmdInFuncCache(const std::string& file, int line,
                                                 const std::string& name, bool skipParaMatch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Found found =
        firstAt(file, line, [](const std::vector<LASER_CMD_DATA>&, size_t i) { return i > 0; });
    if (!found) {
        return false;
    }
    const std::vector<LASER_CMD_DATA>& records = *found.records;
    size_t before = found.position - 1;
    // With the records proc, lsparamatch, laseron and a query at the laseron, skipping compares
    // the name with proc, while not skipping compares it with lsparamatch. The position is
    // unsigned, hence the test for 0 before each step back.
    while (skipParaMatch && isParaMatch(records[before])) {
        if (before == 0) {
            return false;
        }
        --before;
    }
    return EqualsIgnoreCase(records[before].command, name);
}

// Here the name belongs to the command at the given line, and the record after it is handed out;
// checkNextCmdInFuncCache instead compares the name with the command that follows. On a miss, out
// is left as it was.
bool LaserWeldMotionModule::getNextCmdInFuncCache(const std::string& file, int line,
                                                  const std::string& name, LASER_CMD_DATA& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Found found =
        firstAt(file, line, [&](const std::vector<LASER_CMD_DATA>& records, size_t i) {
            return i + 1 < records.size() && EqualsIgnoreCase(records[i].command, name);
        });
    if (!found) {
        return false;
    }
    out = (*found.records)[found.position + 1];
    return true;
}

bool LaserWeldMotionModule::checkNextCmdInFuncCache(const std::string& file, int line,
                                                    const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only feeds the log line: it tells a place whose next command has another name from one that
    // is unknown or last in its program.
    bool followed = false;
    const Found found =
        firstAt(file, line, [&](const std::vector<LASER_CMD_DATA>& records, size_t i) {
            if (i + 1 >= records.size()) {
                return false;
            }
            followed = true;
            return EqualsIgnoreCase(records[i + 1].command, name);
        });
    if (found) {
        return true;
    }
    LW_LOG(WARN) << "checkNextCmdInFuncCache miss, file=" << file << ", line=" << line
                 << ", next_cmd=" << name << ", has_same_file_line=" << (followed ? 1 : 0)
                 << ", map_size=" << m_funcCache.size();
    return false;
}

LaserWeldMotionModule::Found LaserWeldMotionModule::laserOnAnchor(
    const LASER_CMD_DATA& parsed) const {
    // The record of the trigger's own hash parsed to the same file and line, so looking for
    // that file and line finds it as well.
    const Place place{NormalizeModFileName(parsed.cmd_file), parsed.line};
    for (const auto& item : m_funcCache) {
        const FuncCacheEntry& entry = item.second;
        const size_t anchor = entry.index.find(place, [&](size_t i) {
            // The index puts MAIN and MAIN.MOD at one place; this test also requires the file name
            // as parsed to agree, apart from case.
            return EqualsIgnoreCase(entry.records[i].cmd_file, parsed.cmd_file);
        });
        if (anchor != RecordIndex::npos) {
            return Found{&entry.records, anchor};
        }
    }
    return Found();
}

// Searches forward from the record after the trigger's line, within the same routine. The answer
// is empty when the key does not parse, its line is not cached, or no laseron with an argument
// comes before the endproc.
std::string LaserWeldMotionModule::getLaserOnAfterTrigger(const std::string& trigger_key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    LASER_CMD_DATA parsed;
    if (!ParseModFileLine(trigger_key, parsed)) {
        return std::string();
    }
    const Found anchor = laserOnAnchor(parsed);
    if (!anchor) {
        return std::string();
    }
    const std::vector<LASER_CMD_DATA>& records = *anchor.records;
    for (size_t i = anchor.position + 1; i < records.size(); ++i) {
        if (EqualsIgnoreCase(records[i].command, "ENDPROC")) {
            break;
        }
        if (EqualsIgnoreCase(records[i].command, "LASERON") && !records[i].args.empty()) {
            return withoutQuotes(records[i].args.front());
        }
    }
    return std::string();
}

bool LaserWeldMotionModule::findPrevLaserDataCmd(const std::string& file, int line,
                                                 const std::vector<std::string>& names,
                                                 LASER_CMD_DATA& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Found found =
        firstAt(file, line, [](const std::vector<LASER_CMD_DATA>&, size_t) { return true; });
    if (!found) {
        return false;
    }
    const std::vector<LASER_CMD_DATA>& records = *found.records;
    // Starts at the given line's own record and goes back to the first: from position 2 it visits
    // 2, 1 and 0. The names are compared before the proc test, so a caller may also ask for the
    // proc itself.
    for (size_t i = found.position + 1; i-- > 0;) {
        if (isNamedIn(records[i], names)) {
            out = records[i];
            return true;
        }
        if (EqualsIgnoreCase(records[i].command, "PROC")) {
            return false;
        }
    }
    return false;
}

bool LaserWeldMotionModule::lookupCmd(const std::string& file, int line, LASER_CMD_DATA& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Found found =
        firstAt(file, line, [](const std::vector<LASER_CMD_DATA>&, size_t) { return true; });
    if (found) {
        out = found.record();
    }
    return static_cast<bool>(found);
}

bool LaserWeldMotionModule::findCmdLine(const std::string& file, int line, int* index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Found found =
        firstAt(file, line, [](const std::vector<LASER_CMD_DATA>&, size_t) { return true; });
    // The position counts records from 0 within one program and is not a source line. A null index
    // is allowed when only the presence matters.
    if (found && index) {
        *index = static_cast<int>(found.position);
    }
    return static_cast<bool>(found);
}

// The visitor runs under the mutex, so it must not call back into a query or the clearing of this
// module, and it should copy what it wants to keep.
void LaserWeldMotionModule::forEachRecord(const std::function<void(const LASER_CMD_DATA&)>& visit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& item : m_funcCache) {
        for (const LASER_CMD_DATA& record : item.second.records) {
            visit(record);
        }
    }
}

// ---- runtime callbacks ----

void LaserWeldMotionModule::triggerCallback(const std::string& trigger_key, double value) {
    // Fractions count as the whole number toward zero, so 0.4 and -0.7 both end up as trigger 0
    // below, as does NaN.
    const int trigger = truncatedInt(value);
    LOG(WARN) << "LASERWELD:: process trigger value " << trigger;
    LOG(WARN) << "LASERWELD:: process trigger_file_name " << trigger_key;
    if (Iface_IsVirtualWelding()) {
        return;
    }
    const std::string id = cmdCache_GetLaserOnAfter(trigger_key);
    if (!Iface_checkLaserDataID2(id)) {
        tarnel_api::user_log::ReportUserLogAPI(1004108, "1004108.LaserCheck7", id);
        return;
    }
    // Reached only with an accepted id, so a rejected one leaves the current selection alone. The
    // id is selected before the enable test and stays selected when that test fails.
    SetLaserWeldID(id);
    if (!Iface_IsFuncEnabled()) {
        tarnel_api::user_log::ReportUserLogAPI(1004102, "1004102.FuncNotEnable", "LaserOn");
        return;
    }
    if (trigger == 0) {
        LW_LOG(WARN) << " BeforeLaserOn trigger ignored (gas/wire in LaserOn)";
    }
}

void LaserWeldMotionModule::startMotionCallback(
    const tarnel_api::plugin_motion::MotionDataAPI& motion) {
    LOG(INFO) << "LASERWELD:: startMotionCallback MotionDataAPI.Point:" << motion.targetPoint;
}

// ---- registration ----

kemra::Module* createLaserWeldMotionModule() {
    return new LaserWeldMotionModule();
}

int laserWeldMotionModuleVersion() {
    return 1;
}

// ---- entries ----

bool CommandCheck_Entry(const std::string& cmd_hash, const std::string& command,
                        const std::vector<std::string>& args, const std::string& task_name,
                        int flag, std::string& err_out) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    if (!module) {
        // Nothing can be checked, so nothing may run unchecked.
        LOG(ERROR) << "LASERWELD:: command_check without module " << kModuleName << ", refused "
                   << cmd_hash;
        return false;
    }
    return module->commandChecker(cmd_hash, command, args, task_name, flag, err_out);
}

void TriggerCallback_Entry(const std::string& trigger_key, double value) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    if (!module) {
        LOG(ERROR) << "LASERWELD:: trigger_callback without module " << kModuleName << ", ignored "
                   << trigger_key;
        return;
    }
    module->triggerCallback(trigger_key, value);
}

// Without a module the answer is false, the same as for a command that was not found; the other
// boolean queries below do likewise.
bool IsPrevCmd_Entry(const std::string& file, int line, const std::string& name,
                     bool skipParaMatch) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    return module && module->isPrevCmdInFuncCache(file, line, name, skipParaMatch);
}

bool CheckNextCmd_Entry(const std::string& file, int line, const std::string& name) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    return module && module->checkNextCmdInFuncCache(file, line, name);
}

bool cmdcheck_getNextCmd(const std::string& file, int line, const std::string& name,
                         LASER_CMD_DATA& next) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    return module && module->getNextCmdInFuncCache(file, line, name, next);
}

bool LookupCmd_Entry(const std::string& file, int line, LASER_CMD_DATA& record) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    return module && module->lookupCmd(file, line, record);
}

bool FindCmdLine_Entry(const std::string& file, int line, int* index) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    return module && module->findCmdLine(file, line, index);
}

std::string GetLaserOnAfter_Entry(const std::string& trigger_key) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    // An empty string stands both for a missing module and for a trigger with no laseron after it.
    return module ? module->getLaserOnAfterTrigger(trigger_key) : std::string();
}

bool FindPrevLaserDataCmd_Entry(const std::string& file, int line,
                                const std::vector<std::string>& names, LASER_CMD_DATA& found) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    return module && module->findPrevLaserDataCmd(file, line, names, found);
}

void ClearCommandCheckCache_Entry() {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    if (module) {
        module->clearCommandCheckCache();
    } else {
        // The trigger ids live outside the module, so they can be cleared even when no module
        // exists.
        ClearTriggerIdMap();
    }
}

void GetLaserWeldMotionModule(std::function<void(const LASER_CMD_DATA&)> visit) {
    static ModuleLookup lookup;
    LaserWeldMotionModule* module = lookup.get();
    if (module) {
        module->forEachRecord(visit);
    }
}
