/*
 * Drives a simulator process and talks to it over a socket. SimServer spawns the program with
 * stdout and stderr on pipes, reads stdout until a "serving" line gives the endpoint, and collects
 * stderr when it is stopped. ServeClient connects to that endpoint and exchanges one JSON message
 * per line. Its waiting calls share one byte buffer and one queue of lines set aside, so the order
 * of calls decides which events are still there. Every wait goes through the same bounded line
 * reader, so a silent peer ends in a null value or false.
 */
#include "serve_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "sim_process.h"

extern char** environ;

namespace simtest {
namespace {

using Clock = std::chrono::steady_clock;

// Gives null for text that does not parse; looking up a member of null gives null again, so
// callers can test fields without checking first.
Json::Value parse(const std::string& line) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(line.data(), line.data() + line.size(), &value, &errors)) {
        return Json::Value();
    }
    return value;
}

// One line from `fd` within the limit; false at EOF or the limit.
bool readLineFrom(int fd, std::string& buffer, std::string& line) {
    // Set once per line, so a peer that trickles bytes without a newline cannot extend the wait.
    const Clock::time_point deadline = Clock::now() + LINE_LIMIT;
    for (;;) {
        // Looks in the buffer before polling: one read may bring several lines, and the rest must
        // be kept for the next call.
        const size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char chunk[65536];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

int connectTo(const std::string& endpoint) {
    const size_t colon = endpoint.rfind(':');
    if (endpoint.find('/') == std::string::npos && colon != std::string::npos) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(std::stoi(endpoint.substr(colon + 1))));
        inet_pton(AF_INET, endpoint.substr(0, colon).c_str(), &address.sin_addr);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array, so the zeroed last byte stays as the
    // terminator.
    std::strncpy(address.sun_path, endpoint.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Empty indentation keeps the message on one line; a newline inside it would end the message
    // early.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

SimServer::SimServer(const std::string& data, const std::string& endpoint,
                     const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {LUMVARA_SIM, "--json", "--data", data};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("serve");
    argv.push_back(endpoint);
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        // These pointers refer to the strings in argv, so argv must not change before the spawn.
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made by dup2 lose the close-on-exec flag, while the pipe's original
    // descriptors close in the child.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    const int spawned =
        posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or its reads would never see EOF after the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    m_out = outPipe[0];
    m_err = errPipe[0];
    if (spawned != 0) {
        // A negative pid makes stop() return at once, so no signal is sent to a process that was
        // never started.
        m_pid = -1;
        return;
    }
    // The setup's replies come first; the server announces itself last.
    std::string buffer;
    std::string line;
    while (readLineFrom(m_out, buffer, line)) {
        const Json::Value value = parse(line);
        if (value["kind"].asString() == "serving") {
            m_endpoint = value["endpoint"].asString();
            return;
        }
    }
}

SimServer::~SimServer() {
    stop();
}

int SimServer::stop() {
    // Makes a second call harmless, as when a test stops the server and the destructor then runs.
    if (m_pid < 0) {
        return -1;
    }
    kill(m_pid, SIGTERM);
    std::string buffer;
    std::string line;
    // Reads stderr up to EOF before waiting, so the child cannot block on a full pipe while it
    // shuts down.
    while (readLineFrom(m_err, buffer, line)) {
        m_errors += line + "\n";
    }
    // Adds a last piece that had no newline.
    m_errors += buffer;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    close(m_out);
    close(m_err);
    // Follows the shell's convention: a child killed by signal 9 gives 137, so 0 means it exited
    // by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ServeClient::ServeClient(const std::string& endpoint) : m_fd(connectTo(endpoint)) {}

ServeClient::~ServeClient() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool ServeClient::sendRaw(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL a closed peer makes send fail instead of raising SIGPIPE, which would
        // end the test process. A short send is continued from where it stopped.
        const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

Json::Value ServeClient::request(Json::Value message) {
    const int id = m_nextId++;
    message["id"] = id;
    if (!sendRaw(compact(message) + "\n")) {
        return Json::Value();
    }
    for (;;) {
        std::string line;
        if (!readLine(line)) {
            return Json::Value();
        }
        const Json::Value value = parse(line);
        // Lines with another id or none, events included, are queued for next() and event().
        if (value.isMember("id") && value["id"] == id) {
            return value;
        }
        m_events.push_back(value);
    }
}

Json::Value ServeClient::next() {
    if (!m_events.empty()) {
        const Json::Value value = m_events.front();
        m_events.erase(m_events.begin());
        return value;
    }
    std::string line;
    return readLine(line) ? parse(line) : Json::Value();
}

Json::Value ServeClient::reply() {
    std::string line;
    // Reads fresh lines without looking in the queue, so a reply that request() has set aside is
    // not found here.
    while (readLine(line)) {
        const Json::Value value = parse(line);
        if (value.isMember("ok")) {
            return value;
        }
        m_events.push_back(value);
    }
    return Json::Value();
}

Json::Value ServeClient::event(const std::string& name) {
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if ((*it)["event"].asString() == name) {
            const Json::Value value = *it;
            // Drops the match and everything kept before it; later events stay. A test that needs
            // the earlier ones must take them with next().
            m_events.erase(m_events.begin(), it + 1);
            return value;
        }
    }
    // Nothing kept matched, so the queue is emptied, and lines read while waiting are dropped too,
    // replies included.
    m_events.clear();
    std::string line;
    while (readLine(line)) {
        const Json::Value value = parse(line);
        if (value["event"].asString() == name) {
            return value;
        }
    }
    return Json::Value();
}

void ServeClient::shutdownWrite() {
    // The peer sees EOF while its answer can still be read from this socket.
    shutdown(m_fd, SHUT_WR);
}

bool ServeClient::readLine(std::string& line) {
    if (m_fd < 0 || !readLineFrom(m_fd, m_buffer, line)) {
        return false;
    }
    // Checks the raw bytes before parsing, so that what the JSON parser does with bad bytes cannot
    // hide them.
    if (!isUtf8(line)) {
        m_notUtf8.push_back(line);
    }
    return true;
}

}  // namespace simtest
