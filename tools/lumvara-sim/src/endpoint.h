#pragma once
// The local endpoint of `lumvara-sim serve`: a Unix-domain socket file that only its owner may
// use, or a TCP port on the loopback address. Nothing is ever bound to another address.

#include <boost/asio/basic_socket_acceptor.hpp>
#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>

namespace lumvara_sim {

using ServeAcceptor = boost::asio::basic_socket_acceptor<boost::asio::generic::stream_protocol>;

struct Endpoint {
    enum class Kind { Local, Loopback };

    Kind kind = Kind::Local;
    std::string path;         // Local
    unsigned short port = 0;  // Loopback; 0: any free port

    // "127.0.0.1:PORT" or the socket path.
    std::string text() const;
};

// "127.0.0.1:PORT" (also "localhost:PORT") or a path; false with the reason.
bool parseEndpoint(const std::string& text, Endpoint& endpoint, std::string& error);

// A listening acceptor on the endpoint. A socket file is created with mode 0600; a stale one
// (nobody listens) is replaced, a live one or any other file is refused. For a loopback port 0
// the endpoint's port becomes the one chosen. False with the reason.
bool listenOn(boost::asio::io_context& io, Endpoint& endpoint,
              std::unique_ptr<ServeAcceptor>& acceptor, std::string& error);

}  // namespace lumvara_sim
