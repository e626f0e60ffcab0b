/*
 * Runs the simulated controller as a service that speaks JSON lines. The thread that calls serve
 * runs the io_context, and the sessions, watched keys and run state are touched on it alone. Slow
 * calls go to a one-thread pool and a program run to its own thread; both come back by posting to
 * the io_context. A client's line passes from its session through onMessage to handle, which
 * answers at once or queues the work, while printed timeline lines and data changes go out as
 * events. On a signal, shutdown ends io.run, and the destructor then joins the threads.
 */
#include "serve.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "calls.h"
#include "controller_state.h"
#include "endpoint.h"
#include "kemra/data_object.h"
#include "kemra/object.h"
#include "printer.h"
#include "program_run.h"
#include "serve_lines.h"
#include "serve_session.h"

namespace lumvara_sim {
namespace {

namespace asio = boost::asio;
using SessionPtr = std::shared_ptr<ServeSession>;

// Events outside a program run (the buttons' outputs) are published this often, this late.
constexpr std::chrono::milliseconds PUBLISH_PERIOD{50};
constexpr std::chrono::milliseconds PUBLISH_LAG{20};

constexpr char VIRTUAL_WELDING_STATUS[] = "laser_weld_data.virtual_welding_status";

void logLine(const std::string& text) {
    std::cerr << "lumvara-sim: " << text << std::endl;
}

// The id is null when the request could not be read far enough to find a usable one, so the client
// cannot match such a reply to a request.
Json::Value errorReply(const Json::Value& id, const std::string& text) {
    Json::Value reply(Json::objectValue);
    reply["id"] = id;
    reply["ok"] = false;
    reply["error"] = text;
    return reply;
}

Json::Value okReply(const Json::Value& id, const Json::Value& result) {
    Json::Value reply(Json::objectValue);
    reply["id"] = id;
    reply["ok"] = true;
    reply["result"] = result;
    return reply;
}

// A printed timeline line as an event: its "kind" becomes the event name.
Json::Value eventOf(const Json::Value& line) {
    // For example {"kind":"step","n":1} becomes {"event":"step","n":1}, while
    // {"kind":"summary","n":1} becomes {"event":"run","state":"ended","summary":{"n":1}}, the
    // counterpart of the "started" event that startRun sends.
    Json::Value event = line;
    const std::string kind = line["kind"].asString();
    event.removeMember("kind");
    if (kind == "summary") {
        Json::Value ended(Json::objectValue);
        ended["event"] = "run";
        ended["state"] = "ended";
        ended["summary"] = event;
        return ended;
    }
    event["event"] = kind;
    return event;
}

// Owns the sessions, the worker pool and the run thread, and refers to a controller, timeline,
// state and io_context that must outlive it. The handlers it queues capture this, so it may be
// destroyed only once io.run has returned.
class Server : public ServeSession::Handler {
  public:
    Server(asio::io_context& io, const Options& options, Controller& controller, Timeline& timeline,
           ControllerState& state)
        : m_io(io),
          m_options(options),
          m_controller(controller),
          m_timeline(timeline),
          m_state(state),
          m_signals(io, SIGINT, SIGTERM),
          m_timer(io),
          m_lines([this](const std::string& line) { publishLine(line); }),
          m_printer(m_lines.stream(), true) {}

    ~Server() override;

    bool start(Endpoint& endpoint, std::string& error);

    void onMessage(ServeSession& session, const std::string& line) override;
    void onOversized(ServeSession& session) override;
    void onTruncated(ServeSession& session) override;
    void onClosed(ServeSession& session) override;

  private:
    void accept();
    void publishLater();
    void publishLine(const std::string& line);
    void broadcast(const Json::Value& event);
    void reply(ServeSession& session, const Json::Value& message);
    void refuse(ServeSession& session, const Json::Value& id, const std::string& text);
    void handle(ServeSession& session, const Json::Value& request);
    void callLater(ServeSession& session, const Json::Value& id,
                   std::function<bool(Json::Value&, std::string&)> work);
    bool plugin(const Json::Value& args, Json::Value& result, std::string& error) const;
    bool request(const Json::Value& message, Json::Value& result, std::string& error);
    bool watch(ServeSession& session, const Json::Value& message, std::string& error);
    void publishData(const std::string& key);
    void setVirtualWelding(bool on);
    bool startRun(const Json::Value& message, std::string& error);
    void runEnded();
    void shutdown();

    asio::io_context& m_io;
    const Options& m_options;
    Controller& m_controller;
    Timeline& m_timeline;
    ControllerState& m_state;
    asio::signal_set m_signals;
    asio::steady_timer m_timer;
    std::unique_ptr<ServeAcceptor> m_acceptor;
    std::string m_socketFile;
    // Holds a session from its accept until onClosed. Handlers in flight keep their own
    // references, so removal here does not destroy a session in the middle of a callback.
    std::set<SessionPtr> m_sessions;
    int m_nextNumber = 1;
    // Must stay declared before m_printer, which is constructed on this object's stream.
    LineSink m_lines;
    Printer m_printer;
    // Keys whose data object already has a change callback from this server. The set only grows: a
    // key stays connected after its last watcher leaves, and the destructor disconnects them all.
    std::set<std::string> m_connectedKeys;
    // A single thread, so queued calls run strictly one at a time and in the order they were
    // posted.
    asio::thread_pool m_worker{1};
    std::thread m_run;
    std::atomic<bool> m_running{false};
    // The virtual-welding status to restore when a run that asked for virtual welding ends.
    std::optional<bool> m_virtualBefore;
    // Set once by shutdown and never cleared; the accept and timer handlers read it so that they
    // do not start themselves again.
    bool m_stopping = false;
};

// The change callbacks capture this, so they are disconnected first. The queued calls and the run
// thread use the controller and this object's members, so both are waited for before any member
// goes away.
Server::~Server() {
    for (const std::string& key : m_connectedKeys) {
        if (const auto object = kemra::d(key)) {
            object->disconnect(this);
        }
    }
    m_worker.join();
    if (m_run.joinable()) {
        // Without the stop, the join would last until the program came to its own end.
        m_controller.runtime().runner().stop();
        m_run.join();
    }
    if (!m_socketFile.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_socketFile, ignored);
    }
}

bool Server::start(Endpoint& endpoint, std::string& error) {
    if (!listenOn(m_io, endpoint, m_acceptor, error)) {
        return false;
    }
    // Recorded only after listening succeeded, so a failed start never deletes a socket file that
    // this server did not create.
    if (endpoint.kind == Endpoint::Kind::Local) {
        m_socketFile = endpoint.path;
    }
    m_signals.async_wait([this](const boost::system::error_code& ec, int) {
        if (!ec) {
            shutdown();
        }
    });
    accept();
    publishLater();
    return true;
}

void Server::accept() {
    m_acceptor->async_accept([this](const boost::system::error_code& ec,
                                    ServeSession::Socket socket) {
        // Closing the acceptor completes this wait with an error; returning here keeps the stop
        // from being logged as a failed accept and from starting another one. Any other error is
        // logged and accepting goes on.
        if (m_stopping) {
            return;
        }
        if (!ec) {
            auto session = std::make_shared<ServeSession>(std::move(socket), *this, m_nextNumber++);
            m_sessions.insert(session);
            session->start();
        } else {
            logLine("accept failed: " + ec.message());
        }
        accept();
    });
}

// IO and log events that no program run reports (the buttons' outputs, a call's user log).
void Server::publishLater() {
    m_timer.expires_after(PUBLISH_PERIOD);
    m_timer.async_wait([this](const boost::system::error_code& ec) {
        if (ec || m_stopping) {
            return;
        }
        // During a run the timeline's events are left for runProgram, which prints them through
        // its own printer; taking them here as well would split them between the two.
        if (!m_running) {
            for (const Event& event : m_timeline.take(Clock::now() - PUBLISH_LAG)) {
                m_printer.event(event);
            }
        }
        publishLater();
    });
}

// From any thread: a line the printer wrote.
void Server::publishLine(const std::string& line) {
    // Posting moves the work to the network thread, the only one that may touch m_sessions, and
    // keeps the lines in the order they were printed. A line that does not parse as JSON is
    // dropped.
    asio::post(m_io, [this, line] {
        Json::Value value;
        std::string error;
        if (parseJson(line, value, error)) {
            broadcast(eventOf(value));
        }
    });
}

void Server::broadcast(const Json::Value& event) {
    const std::string text = compactJson(event);
    // Iterates over a copy because send closes a client whose backlog is too large, and that close
    // erases it from m_sessions through onClosed.
    for (const SessionPtr& session : std::set<SessionPtr>(m_sessions)) {
        session->send(text);
    }
}

void Server::reply(ServeSession& session, const Json::Value& message) {
    session.send(compactJson(message));
}

void Server::refuse(ServeSession& session, const Json::Value& id, const std::string& text) {
    logLine("client " + std::to_string(session.number()) + ": " + text);
    reply(session, errorReply(id, text));
}

void Server::onMessage(ServeSession& session, const std::string& line) {
    Json::Value request;
    std::string error;
    bool parsed = false;
    try {
        parsed = parseJson(line, request, error);
    } catch (const std::exception& e) {
        // A throw from the parser becomes an ordinary error reply; left uncaught it would leave
        // the read handler and end io.run.
        error = std::string("not valid JSON: ") + e.what();
    }
    if (!parsed) {
        return refuse(session, Json::Value(), error);
    }
    if (!request.isObject()) {
        return refuse(session, Json::Value(), "a request is a JSON object");
    }
    const Json::Value& id = request["id"];
    // A missing id reads as null and is refused here. 7 and "a" pass, 1.5 does not. From this
    // point on, errors can carry the client's own id.
    if (!(id.isIntegral() || id.isString())) {
        return refuse(session, Json::Value(), "a request needs an \"id\" (a number or a text)");
    }
    if (!request["op"].isString()) {
        return refuse(session, id, "a request needs an \"op\"");
    }
    // A field of the wrong kind (an object where a text belongs) throws as it is read.
    try {
        handle(session, request);
    } catch (const std::exception& e) {
        refuse(session, id, std::string("bad request: ") + e.what());
    }
}

void Server::onOversized(ServeSession& session) {
    refuse(session, Json::Value(),
           "message over " + std::to_string(MAX_MESSAGE) + " bytes; skipped");
}

void Server::onTruncated(ServeSession& session) {
    refuse(session, Json::Value(), "the message ends without its newline; dropped");
}

void Server::onClosed(ServeSession& session) {
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->get() == &session) {
            m_sessions.erase(it);
            break;
        }
    }
}

// Answers "state" directly and hands "call" and "plugin" to the worker, whose replies come later
// and possibly after those to newer requests. The other ops fill result or error and share the
// reply at the end, where error counts only if done is false.
void Server::handle(ServeSession& session, const Json::Value& message) {
    const Json::Value& id = message["id"];
    const std::string op = message["op"].asString();
    std::string error;
    if (op == "state") {
        return reply(session, okReply(id, m_state.snapshot()));
    }
    if (op == "call") {
        const std::string name = message["name"].asString();
        // Copied, as are the name and the plugin args, because the work runs after this request
        // has been destroyed.
        const Json::Value payload = message["payload"];
        const MotionIdle idle = [this] { return m_controller.runtime().motion().idle(); };
        return callLater(session, id, [name, payload, idle](Json::Value& result, std::string& why) {
            return callByName(name, payload, idle, result, why);
        });
    }
    if (op == "plugin") {
        const Json::Value args = message["args"];
        return callLater(session, id, [this, args](Json::Value& result, std::string& why) {
            return plugin(args, result, why);
        });
    }
    Json::Value result(Json::objectValue);
    bool done = false;
    if (op == "get") {
        done = ControllerState::serviceData(message["key"].asString(), result);
        error = "no controller data \"" + message["key"].asString() + "\"";
    } else if (op == "watch") {
        done = watch(session, message, error);
    } else if (op == "request") {
        done = request(message, result, error);
    } else if (op == "robot") {
        done = m_state.setRobot(message["robot"], error);
        if (done) {
            // Sent before the reply, so the client that asked sees the "robot" event first and its
            // own "ok" after it.
            Json::Value event(Json::objectValue);
            event["event"] = "robot";
            event["robot"] = m_state.robot();
            broadcast(event);
        }
    } else if (op == "run") {
        done = startRun(message, error);
        result["started"] = done;
    } else if (op == "stop") {
        done = m_running && m_controller.runtime().runner().stop();
        error = "no program is running";
    } else {
        error = "unknown op \"" + op + "\"";
    }
    if (!done) {
        return refuse(session, id, error);
    }
    reply(session, okReply(id, result));
}

// Plugin calls may wait for a move; they run one after another off the network thread.
void Server::callLater(ServeSession& session, const Json::Value& id,
                       std::function<bool(Json::Value&, std::string&)> work) {
    // A weak reference, so queued work does not keep a departed client's session alive. The work
    // itself still runs to its end; only the reply is dropped.
    std::weak_ptr<ServeSession> client = session.shared_from_this();
    asio::post(m_worker, [this, client, id, work] {
        Json::Value result;
        std::string error;
        const bool done = work(result, error);
        // Sessions are not used from the worker; the outcome goes back to the network thread,
        // which alone may check and write to them.
        asio::post(m_io, [this, client, id, done, result, error] {
            const SessionPtr session = client.lock();
            if (!session || session->closed()) {
                return;
            }
            if (done) {
                reply(*session, okReply(id, result));
            } else {
                refuse(*session, id, error);
            }
        });
    });
}

// Runs each command as "GROUP.COMMAND" and stops at the first failure. Commands that ran before it
// keep their effect, but their replies are not returned, since result is filled only after every
// one has succeeded.
bool Server::plugin(const Json::Value& args, Json::Value& result, std::string& error) const {
    if (!args.isArray() || args.empty()) {
        error = "\"args\" is an array of {GROUP: {COMMAND: VALUE}}";
        return false;
    }
    const MotionIdle idle = [this] { return m_controller.runtime().motion().idle(); };
    Json::Value data(Json::arrayValue);
    for (const Json::Value& element : args) {
        if (!element.isObject()) {
            error = "\"args\" is an array of {GROUP: {COMMAND: VALUE}}";
            return false;
        }
        Json::Value answer(Json::objectValue);
        // JsonCpp returns member names sorted, not as the client wrote them: {"G":{"B":1,"A":2}}
        // calls G.A before G.B. Array elements keep their order, so a client that needs a sequence
        // puts its commands in separate elements.
        for (const std::string& group : element.getMemberNames()) {
            const Json::Value& commands = element[group];
            if (!commands.isObject()) {
                error = "the commands of " + group + " are not an object";
                return false;
            }
            for (const std::string& command : commands.getMemberNames()) {
                Json::Value reply;
                if (!callByName(group + "." + command, commands[command], idle, reply, error)) {
                    return false;
                }
                answer[group][command] = reply;
            }
        }
        data.append(answer);
    }
    result = Json::Value(Json::objectValue);
    result["data"] = data;
    return true;
}

bool Server::request(const Json::Value& message, Json::Value& result, std::string& error) {
    const std::string command = message["command"].asString();
    if (command == "io_signal.get_signal_value") {
        result["signal_value"] = m_state.signalValues();
        return true;
    }
    if (command == "io_signal.set_signal_value") {
        return m_state.setSignals(message["value"]["signal_value"], error);
    }
    error = "unknown controller request \"" + command + "\"";
    return false;
}

bool Server::watch(ServeSession& session, const Json::Value& message, std::string& error) {
    const std::string key = message["key"].asString();
    const std::shared_ptr<kemra::Object> object = kemra::d(key);
    if (!object) {
        error = "no controller data \"" + key + "\"";
        return false;
    }
    // Leaving out "on" means true. Switching off removes the key from this client only; the
    // object's callback stays, as other clients may still rely on it.
    if (!message.get("on", true).asBool()) {
        session.watched().erase(key);
        return true;
    }
    session.watched().insert(key);
    // One callback per key serves all clients; a second connection would send every change twice.
    if (m_connectedKeys.insert(key).second) {
        object->connect(kemra::EVENT_VALUE_CHANGED, this, [this, key](kemra::Object&, int) {
            // The change may be raised on the worker or the run thread, so only the key is posted.
            // The value is read later: if it goes from 1 to 2 to 3 before the posts are handled,
            // watchers get 3 twice.
            asio::post(m_io, [this, key] { publishData(key); });
        });
    }
    return true;
}

// On the network thread: the data object's present value to the clients that watch it.
void Server::publishData(const std::string& key) {
    Json::Value event(Json::objectValue);
    event["event"] = "data";
    event["key"] = key;
    ControllerState::serviceData(key, event["value"]);
    const std::string text = compactJson(event);
    for (const SessionPtr& client : std::set<SessionPtr>(m_sessions)) {
        if (client->watched().count(key)) {
            client->send(text);
        }
    }
}

// A run's virtual welding is not stored (it fires no change event, so its file keeps the
// operator's choice); the clients that watch the status are told all the same.
void Server::setVirtualWelding(bool on) {
    const auto status = kemra::dataObject<bool>(VIRTUAL_WELDING_STATUS);
    if (!status) {
        return;
    }
    status->set(on);
    publishData(VIRTUAL_WELDING_STATUS);
}

bool Server::startRun(const Json::Value& message, std::string& error) {
    if (m_running) {
        error = "a program is running";
        return false;
    }
    // Starts from the server's own options, so settings the request does not name carry over. The
    // timed actions are dropped, as they belong to the command line and not to a client's run.
    Options run = m_options;
    run.program = message["program"].asString();
    run.points = message["points"].asString();
    run.virtualWelding = message["virtual"].asBool();
    run.actions.clear();
    std::error_code unreadable;
    if (run.program.empty() || !std::filesystem::is_regular_file(run.program, unreadable)) {
        error = "cannot read the program \"" + run.program + "\"";
        return false;
    }
    if (run.points.empty()) {
        // Without "points" the file beside the program is used: "jobs/seam.txt" gives
        // "jobs/seam.json".
        run.points = std::filesystem::path(run.program).replace_extension(".json").string();
    }
    // The previous run has ended but its thread was never joined, and assigning to a joinable
    // std::thread terminates the process. The wait is short, because that thread's last act was to
    // post the runEnded that cleared m_running.
    if (m_run.joinable()) {
        m_run.join();
    }
    m_running = true;
    if (run.virtualWelding) {
        const auto status = kemra::dataObject<bool>(VIRTUAL_WELDING_STATUS);
        // Read before the switch below, or the value to restore would be lost. It stays empty when
        // there is no status object, and runEnded then restores nothing.
        m_virtualBefore = status ? std::optional<bool>(status->get()) : std::nullopt;
        setVirtualWelding(true);
    }
    Json::Value event(Json::objectValue);
    event["event"] = "run";
    event["state"] = "started";
    event["program"] = run.program;
    // Broadcast before the thread exists, so "started" reaches the clients ahead of any event of
    // the run.
    broadcast(event);
    m_run = std::thread([this, run] {
        // The run has its own sink and printer, as m_printer belongs to the network thread.
        LineSink lines([this](const std::string& line) { publishLine(line); });
        Printer printer(lines.stream(), true);
        runProgram(run, m_controller, m_timeline, printer);
        // Posted after all the lines runProgram printed, so m_running stays true until those have
        // been broadcast. It also keeps m_virtualBefore on the network thread.
        asio::post(m_io, [this] { runEnded(); });
    });
    return true;
}

// Virtual welding asked for by one run must not make the next runs dry.
void Server::runEnded() {
    // The exchange empties m_virtualBefore, so a later run without virtual welding does not
    // restore an outdated value.
    if (m_virtualBefore) {
        setVirtualWelding(*std::exchange(m_virtualBefore, std::nullopt));
    }
    m_running = false;
}

// Sets m_stopping before anything is closed or cancelled, so handlers that still get to run see
// it. The sessions are copied because each close erases one from m_sessions.
void Server::shutdown() {
    m_stopping = true;
    logLine("stopping");
    boost::system::error_code ignored;
    m_acceptor->close(ignored);
    m_timer.cancel();
    for (const SessionPtr& session : std::set<SessionPtr>(m_sessions)) {
        session->close();
    }
    if (m_running) {
        m_controller.runtime().runner().stop();
    }
    // Makes io.run return without handling what is still queued, so replies and events not yet
    // sent are lost.
    m_io.stop();
}

}  // namespace

int serve(const Options& options, Controller& controller, Timeline& timeline) {
    Endpoint endpoint;
    std::string error;
    ControllerState state;
    if (!parseEndpoint(options.endpoint, endpoint, error) ||
        !state.load(options.board, options.points, error)) {
        std::cerr << "lumvara-sim: " << error << std::endl;
        return EXIT_BAD_INPUT;
    }
    // With the signal ignored, writing to a peer that has gone fails with an error code instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    asio::io_context io;
    // Declared after io and state, and so destroyed before them; its timer, signal set and
    // sessions need the io_context until then.
    Server server(io, options, controller, timeline, state);
    if (!server.start(endpoint, error)) {
        std::cerr << "lumvara-sim: " << error << std::endl;
        return EXIT_BAD_INPUT;
    }
    // Printed and flushed only once the server is listening, so whoever started the process can
    // wait for this line before connecting.
    if (options.json) {
        std::cout << "{\"kind\":\"serving\",\"endpoint\":"
                  << compactJson(Json::Value(endpoint.text())) << "}" << std::endl;
    } else {
        std::cout << "lumvara-sim: serving on " << endpoint.text() << std::endl;
    }
    io.run();
    return EXIT_DONE;
}

}  // namespace lumvara_sim
