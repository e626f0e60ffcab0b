#pragma once
// The runtime's motion service as plugins see it: the robot's state and position, the queued
// moves, and the quick move that retracts along an interrupted move.

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "tarnel_api/move_type.h"
#include "tarnel_api/pose.h"

namespace tarnel_api::plugin_motion {

// The description of one move, as the motion service takes it back for a quick move.
struct MotionDataAPI {
    const_data::pose::SpeedAPI speed;
    const_data::pose::ZoneAPI zone;
    const_data::pose::PointAPI targetPoint;
    const_data::pose::PointAPI startPoint;
    const_data::pose::PointAPI auxPoint;
    const_data::pose::ToolAPI tool;
    const_data::pose::WobjAPI wobj;
    motion_cmd::MoveTypeAPI moveType = motion_cmd::MOVE_TYPE_NONE;
    int reservedInt = 0;  // not used by the motion service
    double reservedDouble = 0.0;
    bool motionFlag = false;
};

// Number of motion commands still to run.
int GetToBeRunNum();
int GetRobotExternalJointNum();
void MotionReset();
// Moves back along `motion` by `distance` at `speed`. 0: the move started, and `done` runs
// once on the motion service's thread when it has finished. Any other answer is an error
// code, and `done` never runs.
int quickMove(const MotionDataAPI& motion, const double& distance, const int& speed,
              const std::function<void()>& done);
bool IsRobotIdle();
int UpdateFirstTrajectory();
int UpdateJntPausePoint();
// Present speed of the tool centre point.
double getTcpSpeedVel();
// 0 and the remaining path distance of the queued move of `line`; another answer when there
// is no such move (the distance is then not written).
int GetDistanceToDestination(double& distance, const int& line);
const_data::pose::PointAPI GetCurPos();

// Observation and scripting of the stand-in (process-wide). The only call back into the
// plugin is the completion of a quick move, on the stand-in's motion thread.
namespace sim {

enum class Op {
    GetToBeRunNum,
    GetRobotExternalJointNum,
    MotionReset,
    QuickMove,
    QuickMoveDone,  // recorded on the motion thread after a completion has returned
    IsRobotIdle,
    UpdateFirstTrajectory,
    UpdateJntPausePoint,
    GetTcpSpeedVel,
    GetDistanceToDestination,
    GetCurPos,
};

struct Call {
    Op op{};
    MotionDataAPI motion;   // QuickMove
    double distance = 0.0;  // QuickMove; GetDistanceToDestination: the distance answered
    int speed = 0;          // QuickMove
    int line = 0;           // GetDistanceToDestination
    int result = 0;         // the int or bool answer given
    std::chrono::steady_clock::time_point time;
    std::thread::id thread;
};

// Answer of GetDistanceToDestination for a line without a distance.
inline constexpr int NO_SUCH_MOVE = -1;

std::vector<Call> calls();
size_t count(Op op);
// True once `n` calls of `op` are recorded; false when `timeout` passes first.
bool waitForCalls(Op op, size_t n, std::chrono::milliseconds timeout);

// The int answer of GetToBeRunNum, GetRobotExternalJointNum, QuickMove, UpdateFirstTrajectory
// or UpdateJntPausePoint (all default 0).
void setResult(Op op, int result);
void setRobotIdle(bool idle);  // default true
void setTcpSpeed(double speed);
void setCurPos(const const_data::pose::PointAPI& point);
void setDistanceToDestination(int line, double distance);

// Time from an accepted quick move to its completion (default 0).
void setQuickMoveDuration(std::chrono::milliseconds duration);
// While held, completions of quick moves accepted from now on wait for releaseQuickMoves.
void holdQuickMoves(bool hold);
// Lets every held completion run now, in order; answers how many.
size_t releaseQuickMoves();
// Completions that have not run yet.
size_t pendingQuickMoves();

// Forgets the calls, restores every default and drops pending completions without running
// them; a completion already running is waited for.
void clear();

}  // namespace sim
}  // namespace tarnel_api::plugin_motion
