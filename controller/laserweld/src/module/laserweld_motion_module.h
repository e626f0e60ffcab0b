#pragma once
// The runtime module "laser_weld_move": the program checker that sees every command of a robot
// program before it runs, the position queries over the checked commands that the instructions
// and the control core ask at run time, and the runtime's motion-trigger and motion-start
// callbacks. One mutex serialises every check and every query.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "control/laser_weld_records.h"
#include "kx/module.h"
#include "tarnel_api/plugin_motion.h"

class LaserWeldMotionModule : public kx::Module {
  public:
    LaserWeldMotionModule();
    ~LaserWeldMotionModule() override;

    // Publishes "command_check", "trigger_callback" and "startMotionCallback" and creates the
    // module's two data objects.
    void init() override;
    void idle() override;

    // Checks one command ahead of the run; false refuses it. A non-zero flag accepts at once.
    bool commandChecker(const std::string& cmd_hash, const std::string& command,
                        const std::vector<std::string>& args, const std::string& task_name,
                        int flag, std::string& err_out);
    // Forgets every checked program and empties the trigger-id registry.
    void clearCommandCheckCache();

    // ---- position queries; file in any case, with or without ".MOD" ----
    bool isPrevCmdInFuncCache(const std::string& file, int line, const std::string& name,
                              bool skipParaMatch);
    bool getNextCmdInFuncCache(const std::string& file, int line, const std::string& name,
                               laserweld::LASER_CMD_DATA& out);
    bool checkNextCmdInFuncCache(const std::string& file, int line, const std::string& name);
    // The data-set name of the first LaserOn after the trigger's position in its routine.
    std::string getLaserOnAfterTrigger(const std::string& trigger_key);
    // The nearest command named in `names` at or before the line, within its routine.
    bool findPrevLaserDataCmd(const std::string& file, int line,
                              const std::vector<std::string>& names,
                              laserweld::LASER_CMD_DATA& out);
    bool lookupCmd(const std::string& file, int line, laserweld::LASER_CMD_DATA& out);
    // `index` (when given) receives the record's position within its program.
    bool findCmdLine(const std::string& file, int line, int* index);
    void forEachRecord(const std::function<void(const laserweld::LASER_CMD_DATA&)>& visit);

    // ---- runtime callbacks ----
    // Selects the data set of the LaserOn that follows the trigger position.
    void triggerCallback(const std::string& trigger_key, double value);
    static void startMotionCallback(const tarnel_api::plugin_motion::MotionDataAPI& motion);

  private:
    struct PlainMove {
        bool remembered = false;
        std::string cmd_hash;
        std::string command;  // as the runtime passed it
        std::vector<std::string> args;
    };

    // (normalised program file, line): where a record sits.
    using Place = std::pair<std::string, int>;

    // Where the records of one program sit, so that neither a check nor a query walks the
    // whole program: per place its first and last record, per record the next one there.
    class RecordIndex {
      public:
        static constexpr size_t npos = static_cast<size_t>(-1);

        // Indexes the program's next record (its position is the count added so far) unless
        // `seen` takes a record already at its place; true when added.
        template <typename Pred>
        bool addUnlessSeen(Place place, const Pred& seen);
        void clear();
        // The first position at `place` that `accept` takes, or npos.
        template <typename Pred>
        size_t find(const Place& place, const Pred& accept) const;

      private:
        struct PlaceHash {
            size_t operator()(const Place& place) const;
        };
        struct Chain {
            size_t first;
            size_t last;
        };
        std::unordered_map<Place, Chain, PlaceHash> m_byPlace;
        std::vector<size_t> m_nextAtPlace;
    };

    struct FuncCacheEntry {
        std::vector<laserweld::LASER_CMD_DATA> records;
        int openWeldCount = 0;
        int paraMatchCount = 0;
        bool errorFlag = false;
        PlainMove plainMove;
        RecordIndex index;
    };

    // A record found by a query: its program's records and its position.
    struct Found {
        const std::vector<laserweld::LASER_CMD_DATA>* records = nullptr;
        size_t position = 0;
        explicit operator bool() const { return records != nullptr; }
        const laserweld::LASER_CMD_DATA& record() const { return (*records)[position]; }
    };
    using Accept =
        std::function<bool(const std::vector<laserweld::LASER_CMD_DATA>& records, size_t i)>;

    void ClearCaches();
    void RestoreFuncCache(const std::string& key);
    void SaveFuncCache(const std::string& key);
    void ResetCommandRecords();
    bool doCheck(const std::string& cmd_hash, const std::string& command, const std::string& cmd,
                 const std::vector<std::string>& args, const std::string& task_name,
                 RecordIndex& index);
    void SetCurrentFuncState(const std::string& cmd_hash, const std::string& command,
                             const std::vector<std::string>& args);
    void CheckCommandLaserOn(const std::vector<std::string>& args);
    // The first record at (file, line) that `accept` takes, programs in key order.
    Found firstAt(const std::string& file, int line, const Accept& accept) const;
    // The first record at the trigger's file (any case) and line.
    Found laserOnAnchor(const laserweld::LASER_CMD_DATA& parsed) const;

    std::map<std::string, FuncCacheEntry> m_funcCache;
    std::mutex m_mutex;
    PlainMove m_plainMove;
};

// Program key of a command hash: its text before the first ".", lower-cased.
std::string MakeFuncCacheKey(const std::string& cmd_hash);
// Upper-cased, with ".MOD" appended unless it ends so already.
std::string NormalizeModFileName(const std::string& file);

// Module registration of "laser_weld_move".
kemra::Module* createLaserWeldMotionModule();
int laserWeldMotionModuleVersion();

// ---- entries for the runtime's function objects; each finds the module by name and keeps
// the first successful lookup. The query entries are declared in module/laser_weld_interface.h
// and module/laser_weld_motion_records.h. ----
bool CommandCheck_Entry(const std::string& cmd_hash, const std::string& command,
                        const std::vector<std::string>& args, const std::string& task_name,
                        int flag, std::string& err_out);
void TriggerCallback_Entry(const std::string& trigger_key, double value);
