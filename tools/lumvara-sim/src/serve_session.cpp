/*
 * Carries one client's connection: received bytes are cut into lines for the handler, and outgoing
 * lines are queued and written one at a time. Reading begins with start and renews itself after
 * each chunk; writing begins in send when idle and goes on until the queue is empty. Each pending
 * read or write holds a shared_ptr to the session, which therefore outlives its callbacks.
 */
#include "serve_session.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <iostream>

namespace lumvara_sim {
namespace {

// A client that lets this much pile up unread is not reading at all.
constexpr size_t MAX_BACKLOG = 16 * MAX_MESSAGE;

}  // namespace

ServeSession::ServeSession(Socket socket, Handler& handler, int number)
    : m_socket(std::move(socket)), m_handler(handler), m_number(number) {}

void ServeSession::start() {
    readMore();
}

void ServeSession::readMore() {
    auto self = shared_from_this();
    m_socket.async_read_some(boost::asio::buffer(m_buffer),
                             [self](const boost::system::error_code& ec, size_t size) {
                                 if (self->m_closed) {
                                     return;
                                 }
                                 if (ec) {
                                     self->endOfInput(ec);
                                     return;
                                 }
                                 self->consume(self->m_buffer.data(), size);
                                 if (!self->m_closed) {
                                     self->readMore();
                                 }
                             });
}

// A client that only closed its sending side still gets what is queued for it.
void ServeSession::endOfInput(const boost::system::error_code& ec) {
    // Reported before m_inputEnded is set, because send drops lines from then on. A message being
    // discarded has already had its error reply.
    if (!m_pending.empty() && !m_discarding) {
        m_handler.onTruncated(*this);
    }
    m_inputEnded = true;
    // With a write in flight, closing is left to writeNext once the queue is empty.
    if (ec != boost::asio::error::eof || !m_writing) {
        close();
    }
}

// The chunks "ab\ncd" and "ef\n" deliver "ab" and then "cdef"; the unfinished tail waits in
// m_pending.
void ServeSession::consume(const char* data, size_t size) {
    size_t start = 0;
    for (size_t i = 0; i < size && !m_closed; ++i) {
        if (data[i] != '\n') {
            continue;
        }
        // This newline ends a message already reported as oversized, so nothing is delivered and
        // the next line starts afresh.
        if (m_discarding) {
            m_discarding = false;
        } else if (m_pending.size() + (i - start) > MAX_MESSAGE) {
            m_handler.onOversized(*this);
        } else {
            m_pending.append(data + start, i - start);
            deliver(std::move(m_pending));
        }
        m_pending.clear();
        start = i + 1;
    }
    if (m_discarding || m_closed) {
        return;
    }
    m_pending.append(data + start, size - start);
    // Checked before the newline arrives too, so an endless line cannot fill the memory. Exactly
    // MAX_MESSAGE bytes still pass.
    if (m_pending.size() > MAX_MESSAGE) {
        m_pending.clear();
        m_discarding = true;
        m_handler.onOversized(*this);
    }
}

void ServeSession::deliver(std::string line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (!line.empty()) {
        m_handler.onMessage(*this, line);
    }
}

void ServeSession::send(const std::string& line) {
    if (m_closed || m_inputEnded) {
        return;
    }
    // The extra byte is the newline, matching the size subtracted after the write.
    m_outBytes += line.size() + 1;
    m_out.push_back(line + "\n");
    if (m_outBytes > MAX_BACKLOG) {
        std::cerr << "lumvara-sim: client " << m_number << " does not read its replies; dropped"
                  << std::endl;
        close();
        return;
    }
    if (!m_writing) {
        writeNext();
    }
}

void ServeSession::writeNext() {
    if (m_out.empty() || m_closed) {
        m_writing = false;
        if (m_inputEnded) {
            close();
        }
        return;
    }
    m_writing = true;
    auto self = shared_from_this();
    // The buffer only refers to the string, which must stay at the front of m_out until the
    // handler pops it.
    boost::asio::async_write(m_socket, boost::asio::buffer(m_out.front()),
                             [self](const boost::system::error_code& ec, size_t) {
                                 if (self->m_closed) {
                                     return;
                                 }
                                 if (ec) {
                                     self->close();
                                     return;
                                 }
                                 self->m_outBytes -= self->m_out.front().size();
                                 self->m_out.pop_front();
                                 self->writeNext();
                             });
}

void ServeSession::close() {
    if (m_closed) {
        return;
    }
    // Set first, so onClosed runs only once and pending callbacks return early.
    m_closed = true;
    boost::system::error_code ignored;
    m_socket.shutdown(Socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_handler.onClosed(*this);
}

}  // namespace lumvara_sim
