#pragma once
// Owns the current weld machine and wire machine of the process. Both always hold a machine:
// the IO-driven one after a successful create, else the empty one. Callers take a share of a
// machine for the length of each call, so a machine replaced meanwhile lives until that call
// returns.

#include <memory>

#include "hardware/welding_machine_base.h"
#include "hardware/wire_machine_base.h"
#include "module/lumvex_data_def.h"

class WeldingMachineManager {
  public:
    // The process-wide manager, made on first use; never null, never replaced.
    static WeldingMachineManager* instance();

    WeldingMachineManager();
    virtual ~WeldingMachineManager();
    WeldingMachineManager(const WeldingMachineManager&) = delete;
    WeldingMachineManager& operator=(const WeldingMachineManager&) = delete;

    // Install a checked machine for the communication type of the settings. A failed port
    // check leaves the empty machine; an unsupported type leaves the present one.
    bool createWeldMachine(const laserweld::LaserWeldSettingConfig& settings);
    bool createWireMachine(const laserweld::LaserWeldSettingConfig& settings);
    void deleteWeldMachine();
    void deleteWireMachine();
    void createSimuWeldMachine();
    void createSimuWireMachine();

    // A share of the current machine.
    std::shared_ptr<WeldingMachineBase> getWelder() const;
    std::shared_ptr<WireMachineBase> getWirer() const;

  private:
    // Read and replaced only with std::atomic_load / std::atomic_store.
    std::shared_ptr<WeldingMachineBase> welder;
    std::shared_ptr<WireMachineBase> wirer;
};
