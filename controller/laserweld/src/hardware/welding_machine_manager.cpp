/*
 * Decides which weld machine and which wire machine the process uses, and swaps them while other
 * threads may be calling them. A create call builds and checks a candidate in a local pointer,
 * then publishes it with one atomic store; the getters take their share with an atomic load. The
 * two slots are swapped separately, so a welder and a wirer fetched one after the other are not a
 * joint snapshot.
 */
#include "hardware/welding_machine_manager.h"

#include <mutex>
#include <string>

#include "hardware/analog_hardware/io_welding_machine.h"
#include "hardware/analog_hardware/io_wire_machine.h"
#include "hardware/hardware_log.h"
#include "hardware/welding_machine_empty.h"
#include "hardware/welding_machine_simu.h"
#include "hardware/wire_machine_empty.h"
#include "hardware/wire_machine_simu.h"
#include "tarnel_api/user_log.h"

namespace {

// Guards only the creation of g_manager; the machine slots rely on atomic access instead.
std::mutex g_managerMutex;
// Destroyed at program exit, after which pointers obtained from instance() no longer point to a
// live manager.
std::unique_ptr<WeldingMachineManager> g_manager;

void reportUnsupported(int id, int commType) {
    // The id is both part of the key and the report's id: id 1002104 with type 7 gives
    // "1002104.Unsupported.CommType.7".
    const std::string key =
        std::to_string(id) + ".Unsupported.CommType." + std::to_string(commType);
    HW_LOG_REPORT(WARN) << "Report user log :" << key;
    tarnel_api::user_log::ReportUserLogAPI(id, key, "");
}

}  // namespace

WeldingMachineManager* WeldingMachineManager::instance() {
    // Held while the constructor runs. The mutex is not recursive, so nothing reached from the
    // constructor may call instance().
    std::lock_guard<std::mutex> lock(g_managerMutex);
    if (!g_manager)
        g_manager = std::make_unique<WeldingMachineManager>();
    return g_manager.get();
}

WeldingMachineManager::WeldingMachineManager() {
    HW_LOG(WARN) << " new WeldingMachineManager ";
    // On a new manager these two calls delete nothing: they fill the null slots with empty
    // machines before instance() hands the manager out.
    deleteWeldMachine();
    deleteWireMachine();
}

WeldingMachineManager::~WeldingMachineManager() {
    // Drops only the manager's share; a machine still held by a caller lives until that caller
    // lets go.
    std::atomic_store(&wirer, std::shared_ptr<WireMachineBase>());
    std::atomic_store(&welder, std::shared_ptr<WeldingMachineBase>());
}

// The new machine is checked before it is installed, so no other thread drives an unchecked
// machine.
bool WeldingMachineManager::createWeldMachine(const laserweld::LaserWeldSettingConfig& settings) {
    HW_LOG(ERROR) << "createWeldMachine";
    // Tested before anything is built, so this exit leaves the slot untouched.
    if (settings.laser_comm_type != laserweld::LASER_COMM_TYPE_ANALOG) {
        HW_LOG(ERROR) << "Unsupported welding machine types:" << settings.laser_comm_type;
        reportUnsupported(1002104, settings.laser_comm_type);
        return false;
    }
    HW_LOG(ERROR) << "createWeldMachine laser_comm_type = LASER_COMM_TYPE_ANALOG";
    auto machine = std::make_shared<IOWeldingMachine>();
    // A failure also removes a machine that worked before, since the slot then gets the empty one.
    // The candidate dies with the local pointer.
    if (!machine->init()) {
        deleteWeldMachine();
        return false;
    }
    // atomic_store needs the slot's exact pointer type, hence the conversion to the base class;
    // the move hands over the only share.
    std::atomic_store(&welder, std::shared_ptr<WeldingMachineBase>(std::move(machine)));
    return true;
}

bool WeldingMachineManager::createWireMachine(const laserweld::LaserWeldSettingConfig& settings) {
    HW_LOG(WARN) << "createWireMachine ";
    // Checked separately from the laser's type, so one create can succeed while the other is
    // refused.
    if (settings.wire_feeder_comm_type != laserweld::LASER_COMM_TYPE_ANALOG) {
        LOG(ERROR) << "Unsupported welding machine types:" << settings.wire_feeder_comm_type;
        reportUnsupported(1002302, settings.wire_feeder_comm_type);
        return false;
    }
    auto machine = std::make_shared<IOWireMachine>();
    if (!machine->init()) {
        deleteWireMachine();
        return false;
    }
    std::atomic_store(&wirer, std::shared_ptr<WireMachineBase>(std::move(machine)));
    return true;
}

void WeldingMachineManager::deleteWeldMachine() {
    HW_LOG(ERROR) << "deleteWeldMachine";
    // The replacement is built before the store, so readers see the old machine or the empty one,
    // never null.
    std::atomic_store(&welder,
                      std::shared_ptr<WeldingMachineBase>(std::make_shared<WeldingMachineEmpty>()));
}

void WeldingMachineManager::deleteWireMachine() {
    HW_LOG(ERROR) << "deleteWireMachine";
    std::atomic_store(&wirer,
                      std::shared_ptr<WireMachineBase>(std::make_shared<IOWireMachineEmpty>()));
}

// Installed without init, which for the simulated machine just logs and returns true.
void WeldingMachineManager::createSimuWeldMachine() {
    HW_LOG(ERROR) << " createSimuWeldMachine";
    std::atomic_store(
        &welder, std::shared_ptr<WeldingMachineBase>(std::make_shared<IOWeldingMachineSimu>()));
}

void WeldingMachineManager::createSimuWireMachine() {
    HW_LOG(ERROR) << " createSimuWireMachine";
    std::atomic_store(&wirer,
                      std::shared_ptr<WireMachineBase>(std::make_shared<IOWireMachineSimu>()));
}

std::shared_ptr<WeldingMachineBase> WeldingMachineManager::getWelder() const {
    return std::atomic_load(&welder);
}

std::shared_ptr<WireMachineBase> WeldingMachineManager::getWirer() const {
    return std::atomic_load(&wirer);
}
