/*
 * Tests how WeldingMachineManager creates, checks, replaces and hands out the current welding and
 * wire machines. The manager starts with empty machines; a create call installs an I/O-driven one
 * if its ports pass the check, and a delete call brings the empty one back. Callers hold machines
 * through shared pointers, so a replacement does not invalidate a machine in use. The later tests
 * cover this from several threads, along with the single shared instance.
 */
#include <atomic>
#include <thread>

#include "hardware/welding_machine_manager.h"
#include "hardware_fixture.h"

namespace {

using namespace hwtest;
using board::Kind;
namespace ch = io_channels;
using Settings = laserweld::LaserWeldSettingConfig;

class WeldingMachineManagerTest : public HardwareTest {
  protected:
    // Every port of the default configuration exists on the test board.
    void SetUp() override {
        HardwareTest::SetUp();
        // Laser enable and gas are given the port names DO_EN and DO_GAS because tests below read
        // those two outputs back from the board.
        resetConfig(both(wire(ch::kLaserEnable, 0, "DO_EN"), wire(ch::kGasProtect, 0, "DO_GAS")));
    }

    static Settings settings(int laserType, int wireType) {
        Settings s;
        s.laser_comm_type = laserType;
        s.wire_feeder_comm_type = wireType;
        return s;
    }

    // Recognised by elimination: a machine that is neither empty nor simulated has to be the one
    // that drives ports.
    static bool isIoDriven(const std::shared_ptr<WeldingMachineBase>& m) {
        return !m->isEmpty() && !m->isSimuMachine();
    }
    static bool isIoDriven(const std::shared_ptr<WireMachineBase>& m) {
        return !m->isEmpty() && !m->isSimuMachine();
    }
};

TEST_F(WeldingMachineManagerTest, StartsWithTheEmptyMachines) {
    g3::CapturedLog log;
    WeldingMachineManager manager;
    EXPECT_TRUE(manager.getWelder()->isEmpty());
    EXPECT_TRUE(manager.getWirer()->isEmpty());
    EXPECT_TRUE(ul::sim::reports().empty());
    EXPECT_TRUE(log.contains(" new WeldingMachineManager ", g3::WARN.value));
    EXPECT_TRUE(log.contains("LASERWELD::welding_machine_manager.cpp:", g3::WARN.value));
    // The test calls no delete function, so both messages must stem from the construction of the
    // manager.
    EXPECT_TRUE(log.contains("deleteWeldMachine", g3::ERROR.value));
    EXPECT_TRUE(log.contains("deleteWireMachine", g3::ERROR.value));
}

TEST_F(WeldingMachineManagerTest, CreatesCheckedIoDrivenMachines) {
    WeldingMachineManager manager;
    // Started after the manager is built, so its construction messages cannot satisfy the checks
    // below.
    g3::CapturedLog log;
    EXPECT_TRUE(manager.createWeldMachine(settings(0, 0)));
    EXPECT_TRUE(manager.createWireMachine(settings(0, 0)));
    EXPECT_TRUE(isIoDriven(manager.getWelder()));
    EXPECT_TRUE(isIoDriven(manager.getWirer()));
    EXPECT_TRUE(log.contains("createWeldMachine laser_comm_type = LASER_COMM_TYPE_ANALOG",
                             g3::ERROR.value));
    EXPECT_TRUE(log.contains("createWireMachine ", g3::WARN.value));
    EXPECT_TRUE(ul::sim::reports().empty());
    // The installed machine drives the configured port.
    EXPECT_EQ(manager.getWelder()->setLaserEnable(true), MACHINE_RET_OK);
    EXPECT_EQ(board::value(Kind::DO, "DO_EN"), 1.0);
}

TEST_F(WeldingMachineManagerTest, DefaultConfigurationFitsTheShippedBoard) {
    std::string error;
    // An assertion rather than an expectation, since the port checks below would mean nothing
    // without the loaded board.
    ASSERT_TRUE(board::loadBoardFile(LASER_CELL_BOARD, &error)) << error;
    resetConfig([](Config& c) { c.power_enabled = c.red_light_enabled = true; });
    WeldingMachineManager manager;
    EXPECT_TRUE(manager.createWeldMachine(settings(0, 0)));
    EXPECT_TRUE(manager.createWireMachine(settings(0, 0)));
    EXPECT_TRUE(ul::sim::reports().empty());
    EXPECT_EQ(manager.getWelder()->setLaserPower(2.5), MACHINE_RET_OK);
    // The value 2.5 reaches the analog output unchanged, so this configuration applies no scaling
    // to it.
    EXPECT_EQ(board::value(Kind::AO, "AO"), 2.5);
}

TEST_F(WeldingMachineManagerTest, UnsupportedCommunicationTypesKeepTheMachine) {
    struct Case {
        bool weld;
        int type;
        int id;
        const char* key;
    };
    // The rejected type is the last part of the key, and welding and wire machines use different
    // ids. Type 2 is listed for the wire machine alone, so the table makes no statement about it
    // for welding.
    const std::vector<Case> cases = {
        {true, 1, 1002104, "1002104.Unsupported.CommType.1"},
        {true, 3, 1002104, "1002104.Unsupported.CommType.3"},
        {true, -1, 1002104, "1002104.Unsupported.CommType.-1"},
        {false, 1, 1002302, "1002302.Unsupported.CommType.1"},
        {false, 2, 1002302, "1002302.Unsupported.CommType.2"},
        {false, -1, 1002302, "1002302.Unsupported.CommType.-1"},
    };
    WeldingMachineManager manager;
    // Working machines are installed first, so that keeping the old machine can be told apart from
    // falling back to the empty one.
    ASSERT_TRUE(manager.createWeldMachine(settings(0, 0)));
    ASSERT_TRUE(manager.createWireMachine(settings(0, 0)));
    for (const auto& c : cases) {
        ul::sim::clear();
        g3::CapturedLog log;
        const auto welder = manager.getWelder();
        const auto wirer = manager.getWirer();
        // The setting of the other machine stays at the valid 0, and just one create function is
        // called, so exactly one report is expected.
        const bool ok = c.weld ? manager.createWeldMachine(settings(c.type, 0))
                               : manager.createWireMachine(settings(0, c.type));
        EXPECT_FALSE(ok) << c.key;
        const auto reports = ul::sim::reports();
        // Must stop the test on a mismatch, because the next lines index the first report.
        ASSERT_EQ(reports.size(), 1u) << c.key;
        EXPECT_EQ(reports[0].id, c.id);
        EXPECT_EQ(reports[0].key, c.key);
        EXPECT_EQ(reports[0].arg, "");
        // Pointer equality shows that the very same object is still installed, and both machines
        // are compared because a refused request for one must not disturb the other.
        EXPECT_EQ(manager.getWelder(), welder) << c.key;
        EXPECT_EQ(manager.getWirer(), wirer) << c.key;
        EXPECT_TRUE(log.contains("Unsupported welding machine types:" + std::to_string(c.type),
                                 g3::ERROR.value));
        EXPECT_TRUE(log.contains(std::string("LASERWELD:: welding_machine_manager.cpp:")));
        EXPECT_TRUE(log.contains(std::string("Report user log :") + c.key, g3::WARN.value));
    }
}

// In contrast to an unsupported type, a failed port check does not keep the previous machine: the
// working ones installed here are gone afterwards.
TEST_F(WeldingMachineManagerTest, FailedPortCheckLeavesTheEmptyMachine) {
    WeldingMachineManager manager;
    ASSERT_TRUE(manager.createWeldMachine(settings(0, 0)));
    ASSERT_TRUE(manager.createWireMachine(settings(0, 0)));
    configure(both(wire(ch::kPower, 0, "NO_POWER"), wire(ch::kWireFeed, 0, "NO_FEED")));
    ul::sim::clear();

    EXPECT_FALSE(manager.createWireMachine(settings(0, 0)));
    EXPECT_TRUE(manager.getWirer()->isEmpty());
    EXPECT_FALSE(manager.createWeldMachine(settings(0, 0)));
    EXPECT_TRUE(manager.getWelder()->isEmpty());
    // The wire machine is created first and reports NO_FEED. The welding machine then reports
    // NO_POWER and NO_FEED again, which shows that its check covers the wire feed channel as well.
    EXPECT_EQ(portReports(), (std::vector<std::pair<std::string, std::string>>{
                                 {"1003101.Port", "NO_FEED"},
                                 {"1003101.Port", "NO_POWER"},
                                 {"1003101.Port", "NO_FEED"},
                             }));
}

TEST_F(WeldingMachineManagerTest, NoOtherThreadSeesAMachineBeforeItsCheck) {
    WeldingMachineManager manager;
    configure(wire(ch::kLaserEnable, 0, "NO_EN"));
    // The check reports the bad port on the creating thread while it runs.
    std::vector<bool> emptyDuringCheck;
    // The listener calls getWelder() in the middle of the check, so creation must not hold a
    // non-recursive lock that getWelder() needs, or this test would hang.
    ul::sim::setListener(
        [&](const ul::sim::Entry&) { emptyDuringCheck.push_back(manager.getWelder()->isEmpty()); });
    EXPECT_FALSE(manager.createWeldMachine(settings(0, 0)));
    // The listener refers to local variables and has to be removed before they go out of scope.
    ul::sim::setListener(nullptr);
    // One entry that is true means that the listener ran once and saw the empty machine; a
    // listener that never ran would fail here too.
    EXPECT_EQ(emptyDuringCheck, std::vector<bool>{true});
    EXPECT_TRUE(manager.getWelder()->isEmpty());
}

TEST_F(WeldingMachineManagerTest, SimulatedMachinesAreInstalledWithoutCheck) {
    WeldingMachineManager manager;
    // This port would fail a check, so the absence of reports below proves that simulated machines
    // skip it.
    configure(wire(ch::kLaserEnable, 0, "NO_EN"));
    ul::sim::clear();
    g3::CapturedLog log;
    manager.createSimuWeldMachine();
    manager.createSimuWireMachine();
    EXPECT_TRUE(manager.getWelder()->isSimuMachine());
    EXPECT_TRUE(manager.getWirer()->isSimuMachine());
    EXPECT_TRUE(log.contains(" createSimuWeldMachine", g3::ERROR.value));
    EXPECT_TRUE(log.contains(" createSimuWireMachine", g3::ERROR.value));
    // The simulated machines log their init() call, so this also shows that the manager does not
    // call it.
    EXPECT_FALSE(log.contains(" init"));
    EXPECT_TRUE(ul::sim::reports().empty());
    manager.deleteWeldMachine();
    manager.deleteWireMachine();
    EXPECT_TRUE(manager.getWelder()->isEmpty());
    EXPECT_TRUE(manager.getWirer()->isEmpty());
}

TEST_F(WeldingMachineManagerTest, HeldMachineOutlivesItsReplacement) {
    WeldingMachineManager manager;
    ASSERT_TRUE(manager.createWeldMachine(settings(0, 0)));
    const auto held = manager.getWelder();
    manager.deleteWeldMachine();
    EXPECT_EQ(held->setLaserGasEnable(true), MACHINE_RET_OK);
    EXPECT_EQ(board::value(Kind::DO, "DO_GAS"), 1.0);
    // The replacement refuses the call. Had the false reached the port, DO_GAS would have dropped
    // to 0, but the next line still finds the 1 written through the held machine.
    EXPECT_EQ(manager.getWelder()->setLaserGasEnable(false), MACHINE_RET_DISABLED);
    EXPECT_EQ(board::value(Kind::DO, "DO_GAS"), 1.0);
}

TEST_F(WeldingMachineManagerTest, MachinesAreReplacedWhileOtherThreadsUseThem) {
    g3::CapturedLog quiet(g3::FATAL.value);  // every gas switch logs a line
    WeldingMachineManager manager;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 3; ++t) {
        users.emplace_back([&] {
            while (!stop.load()) {
                const auto welder = manager.getWelder();
                const auto wirer = manager.getWirer();
                const int rc = welder->setLaserGasEnable(true);
                // Both codes are right, depending on whether the thread picked up the I/O-driven
                // or the empty machine.
                EXPECT_TRUE(rc == MACHINE_RET_OK || rc == MACHINE_RET_DISABLED) << rc;
                bool ready = false;
                wirer->GetReadyFeedBack(&ready);
                calls.fetch_add(1);
            }
        });
    }
    // Each round ends with the delete calls, so the empty machines are in place once the loop is
    // done.
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(manager.createWeldMachine(settings(0, 0)));
        EXPECT_TRUE(manager.createWireMachine(settings(0, 0)));
        manager.deleteWeldMachine();
        manager.deleteWireMachine();
    }
    // Let the users run on the final machines too.
    const int seen = calls.load();
    while (calls.load() < seen + 10)
        std::this_thread::yield();
    // Has to come before the joins, as the threads loop until they see it.
    stop = true;
    for (auto& u : users)
        u.join();
    EXPECT_TRUE(manager.getWelder()->isEmpty());
}

TEST_F(WeldingMachineManagerTest, ConcurrentFirstRequestsMakeOneManager) {
    g3::CapturedLog log;
    // Sized up front with one slot for each thread, so the threads write to separate elements and
    // need no lock.
    std::vector<WeldingMachineManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = WeldingMachineManager::instance(); });
    }
    for (auto& t : threads)
        t.join();
    for (auto* m : seen)
        EXPECT_EQ(m, seen[0]);
    // The comparison above would also pass if every thread had received null.
    ASSERT_NE(seen[0], nullptr);
    // At most one rather than exactly one, because the instance may already exist when this test
    // starts.
    EXPECT_LE(log.count(" new WeldingMachineManager "), 1u);
    EXPECT_EQ(WeldingMachineManager::instance(), seen[0]);
    EXPECT_TRUE(seen[0]->getWelder()->isEmpty());
}

}  // namespace
