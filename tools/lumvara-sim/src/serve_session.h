#pragma once
// One client of `lumvara-sim serve`: reads its newline-framed messages and writes lines back
// in order. A message over the size limit is skipped up to its newline and reported once; a
// client that stops reading while its backlog grows over a limit is dropped.

#include <boost/asio/generic/stream_protocol.hpp>

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>

namespace lumvara_sim {

inline constexpr size_t MAX_MESSAGE = 1024 * 1024;

class ServeSession : public std::enable_shared_from_this<ServeSession> {
  public:
    using Socket = boost::asio::generic::stream_protocol::socket;

    class Handler {
      public:
        virtual ~Handler() = default;
        virtual void onMessage(ServeSession& session, const std::string& line) = 0;
        virtual void onOversized(ServeSession& session) = 0;
        // The client closed with part of a message unsent.
        virtual void onTruncated(ServeSession& session) = 0;
        // The client is gone (or was dropped); called once.
        virtual void onClosed(ServeSession& session) = 0;
    };

    ServeSession(Socket socket, Handler& handler, int number);

    void start();
    // Queues `line` (without its newline); nothing once closed.
    void send(const std::string& line);
    void close();

    int number() const { return m_number; }
    bool closed() const { return m_closed; }
    // The service data keys whose changes this client asked for.
    std::set<std::string>& watched() { return m_watched; }

  private:
    void readMore();
    void endOfInput(const boost::system::error_code& ec);
    void consume(const char* data, size_t size);
    void deliver(std::string line);
    void writeNext();

    Socket m_socket;
    Handler& m_handler;
    const int m_number;
    std::array<char, 64 * 1024> m_buffer{};
    std::string m_pending;
    bool m_discarding = false;
    std::deque<std::string> m_out;
    size_t m_outBytes = 0;
    bool m_writing = false;
    bool m_inputEnded = false;
    bool m_closed = false;
    std::set<std::string> m_watched;
};

}  // namespace lumvara_sim
