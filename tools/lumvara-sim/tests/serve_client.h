#pragma once
// `lumvara-sim serve` as a child process, and a client that speaks its line protocol.

#include <json/json.h>

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace simtest {

// Waits this long at most for a line; the tests wait for lines, never for time.
inline constexpr std::chrono::seconds LINE_LIMIT{30};

class SimServer {
  public:
    // Starts `lumvara-sim --json --data DATA [extra] serve ENDPOINT` and waits until it serves.
    SimServer(const std::string& data, const std::string& endpoint,
              const std::vector<std::string>& extra = {});
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    bool serving() const { return !m_endpoint.empty(); }
    // The endpoint it printed (the chosen port for 127.0.0.1:0).
    const std::string& endpoint() const { return m_endpoint; }
    // SIGTERM, then its exit status and everything it wrote on stderr.
    int stop();
    const std::string& errors() const { return m_errors; }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_endpoint;
    std::string m_errors;
};

class ServeClient {
  public:
    explicit ServeClient(const std::string& endpoint);
    ~ServeClient();
    ServeClient(const ServeClient&) = delete;
    ServeClient& operator=(const ServeClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    bool sendRaw(const std::string& bytes);
    // A request with the next id; its reply (events met on the way are kept).
    Json::Value request(Json::Value message);
    // The next line that is not the reply to an earlier request; null at the limit or EOF.
    Json::Value next();
    // The next line that is a reply (events met on the way are kept); null at the limit.
    Json::Value reply();
    // The next event named `name` (kept ones first); null at the limit.
    Json::Value event(const std::string& name);
    // Closes the writing side only.
    void shutdownWrite();
    // The lines read so far that are not well-formed UTF-8.
    const std::vector<std::string>& linesNotUtf8() const { return m_notUtf8; }

  private:
    bool readLine(std::string& line);

    int m_fd = -1;
    int m_nextId = 1;
    std::string m_buffer;
    std::vector<Json::Value> m_events;
    std::vector<std::string> m_notUtf8;
};

}  // namespace simtest
