#pragma once
// A controller at the other end of a socket file, on a thread of its own: it answers each
// request line with what the test's script returns (any bytes, or nothing), sends events and
// can drop its client. For testing the pendant's side of the link, faults included.

#include <QJsonObject>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pendant_test {

class FakeController {
  public:
    // The bytes written back for a request (a reply line with its newline; empty: none).
    using Script = std::function<std::string(const QJsonObject& request)>;

    FakeController(std::string path, Script script);
    ~FakeController();
    FakeController(const FakeController&) = delete;
    FakeController& operator=(const FakeController&) = delete;

    // {"id": ID, "ok": true, "result": RESULT} and its newline.
    static std::string okLine(const QJsonObject& request, const QJsonValue& result);

    const std::string& path() const { return m_path; }
    // Has the controller's thread write to the client (false without one).
    bool write(const std::string& bytes);
    // Closes the client's connection; a new one is accepted again.
    void dropClient();
    int accepted() const { return m_accepted; }

  private:
    void serve();
    bool sendNow(const std::string& bytes);

    const std::string m_path;
    Script m_script;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    int m_client = -1;
    std::string m_outbox;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace pendant_test
