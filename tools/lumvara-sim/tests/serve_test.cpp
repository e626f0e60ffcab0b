// lumvara-sim serve as the pendant meets it: requests and replies over the local endpoint,
// bad input that never ends the server, several clients, clients that vanish, and a weld
// program whose timeline arrives as events.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "serve_client.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

// Copies the fields and adds the operation name; the id is left to ServeClient::request(), so one
// message can be sent repeatedly.
Json::Value op(const std::string& name, const Json::Value& fields = Json::objectValue) {
    Json::Value message = fields;
    message["op"] = name;
    return message;
}

// Wraps a command in the nested form the plugin operation takes: set_weld_enable with "TRUE"
// becomes [{"Lumvara":{"set_weld_enable":"TRUE"}}].
Json::Value pluginArgs(const std::string& command, const Json::Value& value) {
    Json::Value args(Json::arrayValue);
    args[0]["Lumvara"][command] = value;
    return args;
}

// Gives each test its own server on a Unix socket in a temporary folder, over the data folder that
// the base fixture provides.
class Serve : public SimTest {
  protected:
    // The base set-up comes first because the server is started on data(). A fatal failure here
    // makes the test framework skip the test body, so tests may assume a serving endpoint.
    void SetUp() override {
        SimTest::SetUp();
        m_server = std::make_unique<SimServer>(
            data(), socketPath(), std::vector<std::string>{"--points", example("seam_weld.json")});
        ASSERT_TRUE(m_server->serving()) << m_server->errors();
    }

    std::string socketPath() const { return m_dir.path() + "/sim.sock"; }
    SimServer& server() { return *m_server; }

  private:
    // Declared before the server, so it is destroyed after it: the folder object with the socket
    // path outlives the server's shutdown.
    TempDir m_dir;
    std::unique_ptr<SimServer> m_server;
};

// Walks one connection through the operations in an order that matters: the main switch is turned
// on, read back through get, then turned off under a watch so that a change is there to report.
TEST_F(Serve, AnswersWhatThePendantAsks) {
    ServeClient client(server().endpoint());
    ASSERT_TRUE(client.connected());

    const Json::Value state = client.request(op("state"));
    ASSERT_TRUE(state["ok"].asBool()) << state;
    const Json::Value& result = state["result"];
    EXPECT_EQ(result["robot"]["power"].asString(), "off");
    EXPECT_TRUE(result["robot"]["connected"].asBool());
    EXPECT_EQ(result["io"]["signal_detail"]["DO_2"]["signal_type"].asInt(), 2);  // DO
    EXPECT_EQ(result["io"]["signal_detail"]["AO_1"]["signal_type"].asInt(), 6);  // AO
    EXPECT_FALSE(result["io"]["signal_value"]["DO_1"].asBool());
    EXPECT_EQ(result["registers"].size(), 5u);
    EXPECT_TRUE(result["project"]["points"].isMember("pStart"));

    // The pendant's plugin command, answered in the pendant's shape.
    Json::Value message = op("plugin");
    message["args"] = pluginArgs("set_weld_enable", "TRUE");
    const Json::Value on = client.request(message);
    ASSERT_TRUE(on["ok"].asBool()) << on;
    EXPECT_TRUE(on["result"]["data"][0]["Lumvara"]["set_weld_enable"]["return"].asBool()) << on;

    Json::Value get = op("get");
    get["key"] = "weld_setting_config";
    const Json::Value settings = client.request(get);
    ASSERT_TRUE(settings["ok"].asBool()) << settings;
    // True because of the set_weld_enable command just sent; the laser power must still be the one
    // from the set-up payload.
    EXPECT_TRUE(settings["result"]["laser_main_enable"].asBool()) << settings;
    EXPECT_EQ(settings["result"]["laser_power"].asInt(),
              setupPayload("Lumvara.set_weld_setting_config")["laser_power"].asInt());

    Json::Value call = op("call");
    call["name"] = "Lumvara.get_virtual_welding";
    EXPECT_FALSE(client.request(call)["result"]["return"].asBool());

    // A watched data object reports its change.
    Json::Value watch = op("watch");
    watch["key"] = "weld_setting_config";
    ASSERT_TRUE(client.request(watch)["ok"].asBool());
    // The switch is on at this point, so FALSE is a real change of the watched object.
    message["args"] = pluginArgs("set_weld_enable", "FALSE");
    ASSERT_TRUE(client.request(message)["ok"].asBool());
    // The event may come before or after the reply to the command. request() queues it in the
    // first case and event() reads it in the second, so both orders pass.
    const Json::Value changed = client.event("data");
    EXPECT_EQ(changed["key"].asString(), "weld_setting_config") << changed;
    EXPECT_FALSE(changed["value"]["laser_main_enable"].asBool()) << changed;

    // Signals written by the pendant and read back.
    Json::Value write = op("request");
    write["command"] = "io_signal.set_signal_value";
    write["value"]["signal_value"]["DI_3"] = true;
    ASSERT_TRUE(client.request(write)["ok"].asBool());
    // The value is read back by a separate request, so it shows the stored signal and not an echo
    // of the write.
    Json::Value read = op("request");
    read["command"] = "io_signal.get_signal_value";
    EXPECT_TRUE(client.request(read)["result"]["signal_value"]["DI_3"].asBool());
}

TEST_F(Serve, BadInputGetsAnErrorAndTheServerGoesOn) {
    ServeClient client(server().endpoint());
    ASSERT_TRUE(client.connected());
    // Each entry is sent byte for byte, past the client's own JSON writer. echoesId tells whether
    // the reply can carry the id 7: this needs a message that was accepted as a whole object with
    // an id. Trailing text or an oversized line therefore gets a null id although a 7 stands in
    // its bytes. The oversized entry holds 1024 * 1024 + 10 filler characters, more than 1 MiB
    // before its envelope is counted.
    const struct {
        const char* what;
        std::string bytes;
        bool echoesId;
    } cases[] = {
        {"not JSON", "{\"id\":1,\"op\":\n", false},
        {"text after the message", "{\"id\":7,\"op\":\"state\"} x\n", false},
        {"not an object", "[1,2,3]\n", false},
        {"no id", "{\"op\":\"state\"}\n", false},
        {"no op", "{\"id\":7}\n", true},
        {"unknown op", "{\"id\":7,\"op\":\"format_disk\"}\n", true},
        {"unknown service", "{\"id\":7,\"op\":\"call\",\"name\":\"Lumvara.nothing\"}\n", true},
        {"bad plugin args", "{\"id\":7,\"op\":\"plugin\",\"args\":[{\"Lumvara\":3}]}\n", true},
        {"no such data", "{\"id\":7,\"op\":\"get\",\"key\":\"../../etc/passwd\"}\n", true},
        {"bad robot state", "{\"id\":7,\"op\":\"robot\",\"robot\":{\"power\":\"maybe\"}}\n", true},
        {"stop with nothing running", "{\"id\":7,\"op\":\"stop\"}\n", true},
        {"program text for a file",
         "{\"id\":7,\"op\":\"run\",\"program\":\"" + std::string(5000, 'x') + "\"}\n", true},
        {"program lines for a file",
         "{\"id\":7,\"op\":\"run\",\"program\":\"LaserOn(\\\"LsData1\\\");\\nLaserOff;\"}\n", true},
        {"program not a text", "{\"id\":7,\"op\":\"run\",\"program\":{\"a\":1}}\n", true},
        {"key not a text", "{\"id\":7,\"op\":\"get\",\"key\":[1]}\n", true},
        {"service name not a text", "{\"id\":7,\"op\":\"call\",\"name\":{}}\n", true},
        {"deeply nested", std::string(5000, '[') + "\n", false},
        {"oversized", "{\"id\":7,\"op\":\"" + std::string(1024 * 1024 + 10, 'x') + "\"}\n", false},
    };
    // One case at a time on a shared connection: the error must be read before the state request,
    // because request() would queue it as a line with a foreign id and the next reply() would not
    // find it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(client.sendRaw(c.bytes));
        const Json::Value reply = client.reply();
        EXPECT_FALSE(reply["ok"].asBool()) << reply;
        EXPECT_FALSE(reply["error"].asString().empty()) << reply;
        if (c.echoesId) {
            EXPECT_EQ(reply["id"].asInt(), 7) << reply;
        } else {
            // A member that is absent reads as null too, so both forms of a reply without an id
            // pass.
            EXPECT_TRUE(reply["id"].isNull()) << reply;
        }
        // The same connection is still served.
        EXPECT_TRUE(client.request(op("state"))["ok"].asBool());
    }
    // stop() must come before errors(), since the stderr text is collected while stopping. Status
    // 0 also shows that none of the cases ended the process early.
    EXPECT_EQ(server().stop(), 0);
    EXPECT_NE(server().errors().find("unknown op \"format_disk\""), std::string::npos)
        << server().errors();
    EXPECT_NE(server().errors().find("message over"), std::string::npos) << server().errors();
}

// Bytes that are no UTF-8 in what a client sends or in a program: the replies and events
// that echo them are still UTF-8 JSON, the bad bytes shown as U+FFFD.
TEST_F(Serve, RepliesAndEventsAreUtf8WhateverBytesTheyEcho) {
    TempDir dir;
    // The byte 0xFE occurs nowhere in UTF-8, so the file name itself cannot be echoed unchanged.
    const std::string program = dir.path() + "/run\xfe.mod";
    std::ofstream(program) << "PROC main()\n  LaserOn(\"Ls\xff\xc3\", 500);\nENDPROC\n";
    std::ofstream(dir.path() + "/run\xfe.json") << R"({"points": {}})";
    ServeClient client(server().endpoint());
    ASSERT_TRUE(client.connected());
    // Covers different kinds of bad sequence: a byte that is never legal, an encoded surrogate (ED
    // A0 80), a lead byte cut off by the closing quote, and 0xF8 in the name of a program that
    // does not exist. Each must be refused with an error that quotes the name.
    const std::string requests[] = {
        "{\"id\":7,\"op\":\"format\xff\"}\n",
        "{\"id\":7,\"op\":\"call\",\"name\":\"Lumvara.\xed\xa0\x80\"}\n",
        "{\"id\":7,\"op\":\"get\",\"key\":\"weld\xc3\"}\n",
        "{\"id\":7,\"op\":\"run\",\"program\":\"" + program + "x\xf8\"}\n",
    };
    for (const std::string& request : requests) {
        ASSERT_TRUE(client.sendRaw(request));
        const Json::Value reply = client.reply();
        EXPECT_FALSE(reply["ok"].asBool()) << reply;
        // EF BF BD is U+FFFD written in UTF-8.
        EXPECT_NE(reply["error"].asString().find("\xEF\xBF\xBD"), std::string::npos) << reply;
    }
    // Sent as bytes: the client's own writer would turn the bad byte into U+FFFD first.
    ASSERT_TRUE(client.sendRaw("{\"id\":8,\"op\":\"run\",\"program\":\"" + program + "\"}\n"));
    const Json::Value started = client.reply();
    ASSERT_TRUE(started["ok"].asBool()) << started;
    std::string diagnostics;
    // next() hands out events queued by reply() first, so diagnostics that arrived ahead of the
    // start reply are counted. A null value ends the loop if the run's end never arrives.
    for (Json::Value event = client.next(); !event.isNull(); event = client.next()) {
        if (event["event"] == "diagnostic") {
            diagnostics += event["text"].asString() + "\n";
        }
        if (event["event"] == "run" && event["state"] == "ended") {
            break;
        }
    }
    // The 2 is the line of LaserOn, just after the PROC line.
    EXPECT_NE(diagnostics.find("run\xEF\xBF\xBD.mod:2"), std::string::npos) << diagnostics;
    // Two replacement characters, one for each bad byte: 0xFF and the lone 0xC3 are not merged.
    EXPECT_NE(diagnostics.find("\"Ls\xEF\xBF\xBD\xEF\xBF\xBD\""), std::string::npos) << diagnostics;
    // Covers every line this client has read, replies and events alike, as raw bytes.
    EXPECT_EQ(client.linesNotUtf8(), std::vector<std::string>{});
}

// Each inner block ends by destroying its client, which closes the socket; that is how a client
// vanishes here. The two outer clients stay connected throughout and must notice nothing but the
// later robot event.
TEST_F(Serve, ServesSeveralClientsAndDropsThoseThatVanish) {
    // A client hears events once its first reply came.
    ServeClient first(server().endpoint());
    ServeClient second(server().endpoint());
    ASSERT_TRUE(first.request(op("state"))["ok"].asBool());
    ASSERT_TRUE(second.request(op("state"))["ok"].asBool());
    {
        ServeClient vanishing(server().endpoint());
        ASSERT_TRUE(vanishing.connected());
        ASSERT_TRUE(vanishing.sendRaw("{\"id\":1,\"op\":\"sta"));  // and gone mid-message
    }
    {
        // Gone before its (long) reply is written.
        ServeClient impatient(server().endpoint());
        ASSERT_TRUE(impatient.sendRaw("{\"id\":1,\"op\":\"state\"}\n"));
    }
    {
        // Stops sending mid-message and waits for the answer.
        ServeClient halfway(server().endpoint());
        // Both the closing brace and the newline are missing, so the server can settle this
        // message only once it sees the end of input.
        ASSERT_TRUE(halfway.sendRaw("{\"id\":1,\"op\":\"state\""));
        // Closes just the sending side; a full close would leave no way to read the error.
        halfway.shutdownWrite();
        const Json::Value reply = halfway.reply();
        EXPECT_FALSE(reply["ok"].asBool()) << reply;
        EXPECT_NE(reply["error"].asString().find("without its newline"), std::string::npos);
    }
    // Builds {"op":"robot","robot":{"power":"on"}}: the outer name is the operation, the inner one
    // its argument.
    Json::Value robot = op("robot");
    robot["robot"]["power"] = "on";
    ASSERT_TRUE(first.request(robot)["ok"].asBool());
    // Every client hears of the change; each gets its own replies.
    EXPECT_EQ(second.event("robot")["robot"]["power"].asString(), "on");
    EXPECT_EQ(first.event("robot")["robot"]["power"].asString(), "on");
    EXPECT_EQ(second.request(op("state"))["result"]["robot"]["power"].asString(), "on");

    // A new connection after the three broken ones shows that the server still accepts clients.
    ServeClient later(server().endpoint());
    EXPECT_TRUE(later.request(op("state"))["ok"].asBool());
    EXPECT_EQ(server().stop(), 0);
    EXPECT_NE(server().errors().find("without its newline"), std::string::npos)
        << server().errors();
}

TEST_F(Serve, PublishesAProgramRunAsItHappens) {
    ServeClient starter(server().endpoint());
    ServeClient watcher(server().endpoint());
    // This reply must be in before the run starts; otherwise the watcher could miss the first
    // events.
    ASSERT_TRUE(watcher.request(op("state"))["ok"].asBool());
    Json::Value run = op("run");
    run["program"] = example("spot_weld.mod");
    const Json::Value answer = starter.request(run);
    ASSERT_TRUE(answer["ok"].asBool()) << answer;
    // Relies on the first run still going when this request arrives.
    EXPECT_FALSE(starter.request(run)["ok"].asBool()) << "a second run while one goes on";

    std::vector<Json::Value> events;
    // event() skips to the first run event and leaves what follows, so the loop below collects
    // everything after the start.
    const Json::Value started = watcher.event("run");
    EXPECT_EQ(started["state"].asString(), "started") << started;
    for (Json::Value event = watcher.next(); !event.isNull(); event = watcher.next()) {
        events.push_back(event);
        // The ended event is stored before the loop breaks, which is why events.back() can be
        // checked for the summary.
        if (event["event"] == "run" && event["state"] == "ended") {
            break;
        }
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["state"].asString(), "ended");
    EXPECT_TRUE(events.back()["summary"]["ok"].asBool()) << events.back();
    // Each index is overwritten by later writes, so they end as the positions of the last
    // switch-on and the last switch-off. With on at 4 and 15 and off at 9 and 20, the comparison
    // is 20 > 15. A laser that was never switched off leaves -1 and fails.
    int laserOn = -1;
    int laserOff = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i]["event"] == "io" && events[i]["signal"] == LASER) {
            (events[i]["value"].asDouble() == 1.0 ? laserOn : laserOff) = static_cast<int>(i);
        }
    }
    EXPECT_GE(laserOn, 0);
    EXPECT_GT(laserOff, laserOn) << "the laser ends off";
}

// Virtual welding asked for by a run holds for that run only, and watchers see it come and go.
TEST_F(Serve, AVirtualRunIsPublishedAndEndsWithTheRun) {
    const std::string key = "laser_weld_data.virtual_welding_status";
    ServeClient client(server().endpoint());
    // The watch is placed before the run, so the change to true at its start is reported as well.
    Json::Value watch = op("watch");
    watch["key"] = key;
    ASSERT_TRUE(client.request(watch)["ok"].asBool());
    Json::Value run = op("run");
    run["program"] = example("spot_weld.mod");
    run["virtual"] = true;
    ASSERT_TRUE(client.request(run)["ok"].asBool());

    std::vector<std::string> seen;
    // The end of the run does not stop this loop, because the flag's return to false is expected
    // after it; that data event is what breaks out.
    for (Json::Value event = client.next(); !event.isNull(); event = client.next()) {
        if (event["event"] == "data" && event["key"] == key) {
            seen.push_back(event["value"].asBool() ? "virtual" : "real");
            if (seen.back() == "real") {
                break;
            }
        } else if (event["event"] == "run" && event["state"] == "ended") {
            EXPECT_TRUE(event["summary"]["virtual_welding"].asBool()) << event;
            seen.push_back("ended");
        }
    }
    // Compares the whole sequence, so a repeated, missing or reordered event fails.
    EXPECT_EQ(seen, (std::vector<std::string>{"virtual", "ended", "real"}));
    Json::Value get = op("get");
    get["key"] = key;
    const Json::Value status = client.request(get)["result"];
    // The type is checked as well, since a missing result is null and null also converts to false.
    EXPECT_TRUE(status.isBool() && !status.asBool()) << status;

    // Sends the same program again without the flag, to show that nothing of the virtual run
    // carries over. request() took its message by value, so this object never got an id.
    run.removeMember("virtual");
    ASSERT_TRUE(client.request(run)["ok"].asBool());
    Json::Value last;
    do {
        // Passes over the started event. The null test keeps the loop from running on after the
        // limit or EOF, where the state would never equal "ended".
        last = client.event("run");
    } while (!last.isNull() && last["state"] != "ended");
    ASSERT_FALSE(last.isNull());
    // Compares with a boolean value, so a summary without this field would not pass as false.
    EXPECT_EQ(last["summary"]["virtual_welding"], Json::Value(false)) << last;
}

// Every file below the folder that holds the data folder, the data folder's own included.
std::set<std::string> filesAround(const std::string& data) {
    std::set<std::string> files;
    // Starting one level up is what makes a file written beside the data folder visible.
    const std::filesystem::path root = std::filesystem::path(data).parent_path();
    // Folders are listed along with files, and the set sorts them, so two snapshots compare equal
    // whatever order the directory is walked in.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        files.insert(entry.path().string());
    }
    return files;
}

TEST_F(Serve, NothingThePendantSendsWritesOutsideTheDataFolder) {
    ServeClient client(server().endpoint());
    ASSERT_TRUE(client.connected());
    // Taken while the server already runs, so files made at its start belong to the baseline.
    const std::set<std::string> before = filesAround(data());
    const std::string outside = std::filesystem::path(data()).parent_path().string() + "/escape";

    // Whole sets and tables, as the pendant sends them.
    Json::Value sets;
    // Tries the path in two places, as the key of a set and as the id inside it, because either
    // could be used to build a file name.
    sets["../../escape"]["LsDataID"] = "../../escape";
    // A real set under an ordinary key, with the path in its id and tips fields, so that the rest
    // of the payload gives no reason for refusal.
    sets["LsData1"] = setupPayload("Lumvara.set_weld_param_list_config")["LsData1"];
    sets["LsData1"]["LsDataID"] = outside;
    sets["LsData1"]["Tips"] = "../../escape";
    Json::Value tables;
    tables["PowerData1"] = setupPayload("Lumvara.set_weld_param_match_config")["PowerData1"];
    tables["PowerData1"]["PowerDataID"] = outside;
    tables["../../PowerData1"] = tables["PowerData1"];
    // The copy gets a relative path, while the table it was copied from keeps the absolute one.
    tables["../../PowerData1"]["PowerDataID"] = "../../escape";
    const std::pair<const char*, Json::Value> commands[] = {
        {"set_weld_param_list_config", sets},
        {"set_weld_param_match_config", tables},
        {"start_laserweld_monitor", "../../escape"},
    };
    // Asks just for an answer, accepted or refused; what these commands may do is judged by the
    // file comparison below. A null value here would mean that the server no longer answers.
    for (const auto& [command, value] : commands) {
        Json::Value message = op("plugin");
        message["args"] = pluginArgs(command, value);
        EXPECT_TRUE(client.request(message).isObject()) << command;
    }
    Json::Value sdk = op("call");
    sdk["name"] = "laser_weld_sdk.set_process_param";
    sdk["payload"]["process_name"] = "../../escape";
    client.request(sdk);
    // Unlike the set commands, these take the key as the name of an object, so an unknown one must
    // be refused.
    for (const char* name : {"get", "watch"}) {
        Json::Value message = op(name);
        message["key"] = "../../escape";
        EXPECT_FALSE(client.request(message)["ok"].asBool()) << name;
    }
    Json::Value run = op("run");
    // Neither file exists, so the run must not start, and it must not create them either.
    run["program"] = outside + ".mod";
    run["points"] = outside + ".json";
    EXPECT_FALSE(client.request(run)["result"]["started"].asBool());

    // Stopping first makes sure that the server has finished writing before the files are
    // compared.
    EXPECT_EQ(server().stop(), 0) << server().errors();
    // Compares names, not contents: the existing data files may change, but none may appear or
    // disappear.
    EXPECT_EQ(filesAround(data()), before);
    // The names reached the stored data, as text only.
    std::ifstream stored(data() + "/laser_weld_data/weld_param_config.json");
    Json::Value params;
    stored >> params;
    // The absolute path given as the id for LsData1 must come back unaltered, which also shows
    // that the command was carried out and not dropped.
    EXPECT_EQ(params["LsData1"]["LsDataID"].asString(), outside) << params;
}

// Uses no fixture, since it needs servers on endpoints of its own and some that refuse to start.
TEST(ServeEndpoint, LocalOnlyAndOwnerOnly) {
    TempDir dir;
    const std::string data = configuredDataFolder(dir);
    // The first two are not loopback addresses; the third is, but its port is beyond 65535. Each
    // run must end by itself with status 2.
    for (const char* endpoint : {"0.0.0.0:0", "192.168.1.1:4000", "127.0.0.1:99999"}) {
        const SimRun refused = runSim({"--data", data, "serve", endpoint});
        EXPECT_EQ(refused.exitCode, 2) << endpoint << refused.text();
    }
    // Port 0 lets the system choose a free one, so the client has to use the endpoint that the
    // server printed.
    SimServer loopback(data, "127.0.0.1:0");
    ASSERT_TRUE(loopback.serving()) << loopback.errors();
    // A search that may match just at position 0, in other words a test for the prefix; the port
    // after it is not known in advance.
    EXPECT_EQ(loopback.endpoint().rfind("127.0.0.1:", 0), 0u) << loopback.endpoint();
    ServeClient client(loopback.endpoint());
    EXPECT_TRUE(client.request(op("state"))["ok"].asBool());

    const std::string path = dir.path() + "/pendant.sock";
    {
        SimServer local(data, path);
        ASSERT_TRUE(local.serving()) << local.errors();
        // The keyword is needed because stat is also the name of the function called below.
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // The mask drops the file type bits; 0600 leaves reading and writing to the owner.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Started while the first server still holds the socket, so the path exists and something
        // answers on it.
        const SimRun second = runSim({"--data", data, "serve", path});
        EXPECT_EQ(second.exitCode, 2) << "a live socket is not taken over\n" << second.text();
    }
    // The block's end ran the destructor, which waits for the process to exit, so the check cannot
    // come too early.
    EXPECT_FALSE(std::filesystem::exists(path)) << "removed when the server stops";
}

}  // namespace
}  // namespace simtest
