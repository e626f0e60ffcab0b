/*
 * Serves one client at a time on a Unix stream socket, from a single thread that sleeps in poll on
 * a pipe and one socket. Requests are split at newlines, parsed as JSON and handed to the script,
 * whose text goes straight back on that thread. Other threads leave bytes in m_outbox and wake the
 * thread through the pipe. m_mutex covers m_client and m_outbox; the destructor joins the thread
 * before it closes anything.
 */
#include "fake_controller.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cstring>

namespace pendant_test {

FakeController::FakeController(std::string path, Script script)
    : m_path(std::move(path)), m_script(std::move(script)) {
    ::unlink(m_path.c_str());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 4);
    if (::pipe(m_wake) != 0) {
        m_wake[0] = m_wake[1] = -1;
    }
    // Started last, since serve() uses the listener and the pipe at once.
    m_thread = std::thread([this] { serve(); });
}

FakeController::~FakeController() {
    m_stopping = true;
    if (::write(m_wake[1], "x", 1) < 0) {
        // The thread still ends at its next poll timeout.
    }
    m_thread.join();
    if (m_client >= 0) {
        ::close(m_client);
    }
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::unlink(m_path.c_str());
}

std::string FakeController::okLine(const QJsonObject& request, const QJsonValue& result) {
    const QJsonObject reply{{"id", request.value("id")}, {"ok", true}, {"result", result}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

bool FakeController::write(const std::string& bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_client < 0) {
            return false;
        }
        // Queued before the wake byte is written, so the thread that reads that byte finds the
        // bytes here.
        m_outbox += bytes;
    }
    return ::write(m_wake[1], "w", 1) == 1;
}

// On the controller's thread: the reader may be the test's own thread, blocked meanwhile.
bool FakeController::sendNow(const std::string& bytes) {
    int client = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        client = m_client;
    }
    if (client < 0) {
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a vanished
        // client into an error instead of a SIGPIPE that ends the test program.
        const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The controller's thread closes the connection when it sees it end.
void FakeController::dropClient() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client >= 0) {
        ::shutdown(m_client, SHUT_RDWR);
    }
}

void FakeController::serve() {
    std::string buffer;
    while (!m_stopping) {
        int client = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            client = m_client;
        }
        // The second slot is the listener only while there is no client; a further connection
        // waits in the backlog until the present one ends.
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {client >= 0 ? client : m_listener, POLLIN, 0}};
        if (::poll(fds, 2, 1000) <= 0) {
            continue;
        }
        if (fds[0].revents & POLLIN) {
            char drained[64];
            if (::read(m_wake[0], drained, sizeof drained) > 0) {
                std::string out;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    out.swap(m_outbox);
                }
                sendNow(out);
            }
            continue;
        }
        if (client < 0) {
            const int accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_client = accepted;
            // Half a line left by the last client must not join the new client's first.
            buffer.clear();
            ++m_accepted;
            continue;
        }
        char chunk[65536];
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) {
            // Closed under the lock, so that dropClient() cannot shut down a descriptor already
            // closed.
            std::lock_guard<std::mutex> lock(m_mutex);
            ::close(m_client);
            m_client = -1;
            continue;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        // A chunk with one and a half lines calls the script once and keeps the half for the next
        // recv. A line that is not a JSON object reaches the script as an empty object.
        for (size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            const QJsonObject request =
                QJsonDocument::fromJson(QByteArray::fromStdString(buffer.substr(0, end))).object();
            buffer.erase(0, end + 1);
            const std::string reply = m_script(request);
            if (!reply.empty()) {
                sendNow(reply);
            }
        }
    }
}

}  // namespace pendant_test
