/*
 * Turns a text into a local endpoint and opens a listening socket on it, either a Unix socket file
 * or a TCP port on the loopback address. parseEndpoint picks the kind and fills in the path or
 * port, and listenOn follows that kind through open, bind and listen. One error code runs through
 * those steps, so the first failure skips the later ones and becomes the reported reason. Both
 * kinds end in the same generic acceptor type.
 */
#include "endpoint.h"

#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <filesystem>

namespace lumvara_sim {
namespace {

namespace asio = boost::asio;
using Acceptor = ServeAcceptor;
using boost::system::error_code;

constexpr char LOOPBACK[] = "127.0.0.1";

bool parsePort(const std::string& text, unsigned short& port) {
    // At most five digits keeps std::stoul from overflowing; "99999" gets past this test and fails
    // the range check below. Port 0 is accepted.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long value = std::stoul(text);
    if (value > 65535) {
        return false;
    }
    port = static_cast<unsigned short>(value);
    return true;
}

// A socket file left by a server that is gone may be replaced; anything else stays.
bool clearStaleSocket(asio::io_context& io, const std::string& path, std::string& error) {
    std::error_code fsError;
    // The link itself is examined, not its target, so a symbolic link to a socket is refused as
    // "not a socket".
    const auto status = std::filesystem::symlink_status(path, fsError);
    if (!std::filesystem::exists(status)) {
        return true;
    }
    if (!std::filesystem::is_socket(status)) {
        error = path + " exists and is not a socket";
        return false;
    }
    asio::local::stream_protocol::socket probe(io);
    error_code ec;
    // A connection that succeeds proves a live server. When it fails, the file is removed, since
    // bind cannot reuse an existing path.
    probe.connect(asio::local::stream_protocol::endpoint(path), ec);
    if (!ec) {
        error = "another server listens on " + path;
        return false;
    }
    std::filesystem::remove(path, fsError);
    return true;
}

bool listenLocal(asio::io_context& io, const Endpoint& endpoint,
                 std::unique_ptr<Acceptor>& acceptor, std::string& error) {
    if (!clearStaleSocket(io, endpoint.path, error)) {
        return false;
    }
    const asio::local::stream_protocol::endpoint local(endpoint.path);
    error_code ec;
    acceptor = std::make_unique<Acceptor>(io);
    acceptor->open(asio::generic::stream_protocol(local.protocol()), ec);
    // The file is owner-only from the moment it exists.
    const mode_t previous = ::umask(0177);
    if (!ec) {
        acceptor->bind(local, ec);
    }
    ::umask(previous);
    // The mask 0177 already reduces 0777 to 0600, and this sets the same mode explicitly. It comes
    // before listen, so no client can connect until the mode is confirmed.
    if (!ec && ::chmod(endpoint.path.c_str(), S_IRUSR | S_IWUSR) != 0) {
        ec = error_code(errno, boost::system::system_category());
    }
    if (!ec) {
        acceptor->listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + endpoint.path + ": " + ec.message();
        return false;
    }
    return true;
}

bool listenLoopback(asio::io_context& io, Endpoint& endpoint, std::unique_ptr<Acceptor>& acceptor,
                    std::string& error) {
    const asio::ip::tcp::endpoint tcp(asio::ip::make_address_v4(LOOPBACK), endpoint.port);
    error_code ec;
    acceptor = std::make_unique<Acceptor>(io);
    acceptor->open(asio::generic::stream_protocol(tcp.protocol()), ec);
    if (!ec) {
        // Has to be set before bind to have effect; it lets a restarted server take a port whose
        // old connections are still winding down.
        acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor->bind(tcp, ec);
    }
    if (!ec) {
        acceptor->listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + endpoint.text() + ": " + ec.message();
        return false;
    }
    asio::ip::tcp::endpoint bound;
    // With port 0 the system picks a free port, so the bound address is read back and the caller's
    // endpoint gets the real number. The generic address is copied as raw bytes, limited to what
    // the TCP endpoint can hold.
    const auto local = acceptor->local_endpoint();
    std::memcpy(bound.data(), local.data(), std::min<size_t>(local.size(), bound.capacity()));
    endpoint.port = bound.port();
    return true;
}

}  // namespace

std::string Endpoint::text() const {
    return kind == Kind::Local ? path : std::string(LOOPBACK) + ":" + std::to_string(port);
}

bool parseEndpoint(const std::string& text, Endpoint& endpoint, std::string& error) {
    const size_t colon = text.rfind(':');
    // A slash makes the text a path even when it has a colon: "/tmp/a:1" is a socket file,
    // "localhost:8080" is a port, and "a:1" is refused for its host.
    if (colon != std::string::npos && text.find('/') == std::string::npos) {
        const std::string host = text.substr(0, colon);
        if (host != LOOPBACK && host != "localhost") {
            error = "the endpoint is local only: 127.0.0.1:PORT or a socket path (got \"" + text +
                    "\")";
            return false;
        }
        if (!parsePort(text.substr(colon + 1), endpoint.port)) {
            error = "bad port in \"" + text + "\"";
            return false;
        }
        endpoint.kind = Endpoint::Kind::Loopback;
        return true;
    }
    // The path must fit the socket address.
    if (text.empty() || text.size() >= sizeof(sockaddr_un::sun_path)) {
        error = "bad socket path \"" + text + "\" (1 to " +
                std::to_string(sizeof(sockaddr_un::sun_path) - 1) + " characters)";
        return false;
    }
    endpoint.kind = Endpoint::Kind::Local;
    endpoint.path = text;
    return true;
}

bool listenOn(asio::io_context& io, Endpoint& endpoint, std::unique_ptr<Acceptor>& acceptor,
              std::string& error) {
    // The endpoint is passed as changeable because the loopback branch may update its port; the
    // local branch leaves it as it is.
    return endpoint.kind == Endpoint::Kind::Local ? listenLocal(io, endpoint, acceptor, error)
                                                  : listenLoopback(io, endpoint, acceptor, error);
}

}  // namespace lumvara_sim
