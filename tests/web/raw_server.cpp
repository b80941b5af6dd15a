/*
 * Runs a loopback server on one background thread that takes connections one at a time and answers
 * each request with scripted bytes. The constructor binds a port the kernel picks and starts
 * serve(), which polls the listener every 20 ms and hands each accepted socket to handle; handle
 * calls answer once, or again and again in KeepAlive. answer records each request under m_mutex
 * and wakes m_changed, so the test thread can read requests, connections and flooded bytes, or
 * wait on them. The destructor sets m_stopping, which the polling loops check between polls, then
 * joins the thread before closing the listener.
 */
#include "raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

// Delegates with a one-element list, so every request on every connection gets this same reply.
RawServer::RawServer(std::string reply, Mode mode, std::string flood)
    : RawServer(std::vector<std::string>{std::move(reply)}, mode, std::move(flood))
{}

RawServer::RawServer(std::vector<std::string> replies, Mode mode, std::string flood)
    : m_replies(std::move(replies)), m_mode(mode), m_flood(std::move(flood))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // Port 0 asks the kernel for a free port; getsockname then writes the chosen one back into
    // address. Any failing step throws.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("raw server: no socket on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // The thread starts last, so serve() only ever sees fully set members.
    m_thread = std::thread([this] { serve(); });
}

RawServer::~RawServer()
{
    // Set before join: the serving loops see it within one 20 ms poll and return, so join does not
    // wait for the client.
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

std::string RawServer::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> RawServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int RawServer::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// wait_for with a predicate returns the predicate's value, so false means fewer than count
// requests arrived within limit.
bool RawServer::waitForRequests(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

bool RawServer::waitForClientClose(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_clientClosed; });
}

size_t RawServer::flooded() const
{
    std::lock_guard lock(m_mutex);
    return m_flooded;
}

void RawServer::serve()
{
    // One connection at a time: a second client waits in the backlog of 8 until handle returns.
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
        }
        handle(connection);
        ::close(connection);
    }
}

// Sends all of `data`, waiting for room at most a short while at a time so that stopping is seen;
// false once the client has gone.
bool RawServer::sendAll(int connection, const std::string &data)
{
    // Sends are non-blocking after POLLOUT, so a full socket leads back to poll and the stop check
    // instead of blocking.
    size_t sent = 0;
    while (sent < data.size() && !m_stopping) {
        pollfd writable{connection, POLLOUT, 0};
        if (::poll(&writable, 1, 20) <= 0)
            continue;
        if (writable.revents & (POLLERR | POLLHUP))
            return false;
        const ssize_t count =
            ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        // EAGAIN counts as nothing sent and the loop tries again; any other error means the client
        // is gone.
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        sent += count > 0 ? static_cast<size_t>(count) : 0;
    }
    // Also false when stopping cut the sending short.
    return sent == data.size();
}

void RawServer::handle(int connection)
{
    // Answer mode serves one request per connection; KeepAlive goes on while answer read a whole
    // request.
    while (answer(connection) && m_mode == Mode::KeepAlive) {
    }
}

// Reads one request and answers it; false when the connection ended first.
bool RawServer::answer(int connection)
{
    std::string request;
    size_t wanted = std::string::npos; // the whole request's size, once its headers are in
    char buffer[4096];
    // Ends on the exact size, on close or error by the peer, or on stop.
    while (!m_stopping && request.size() != wanted) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        request.append(buffer, static_cast<size_t>(count));
        const size_t end = request.find("\r\n\r\n");
        if (wanted == std::string::npos && end != std::string::npos) {
            size_t bodySize = 0;
            // Matched only in this exact spelling and only inside the header block; 18 is the
            // length of "\r\nContent-Length: ". Example: headers ending at 100 with length 5 give
            // wanted 100 + 4 + 5 = 109.
            const size_t field = request.find("\r\nContent-Length: ");
            if (field != std::string::npos && field < end)
                bodySize = std::strtoul(request.c_str() + field + 18, nullptr, 10);
            wanted = end + 4 + bodySize;
        }
    }
    // Nothing read: the client closed or stop came first, so no request is recorded.
    if (request.empty())
        return false;
    size_t number = 0;
    {
        std::lock_guard lock(m_mutex);
        // The index counts requests over all connections; with replies {A, B}, requests 0, 1 and 2
        // get A, B and B.
        number = m_requests.size();
        m_requests.push_back(request);
    }
    m_changed.notify_all();

    if (m_mode == Mode::Answer || m_mode == Mode::KeepAlive) {
        const std::string &reply = m_replies[std::min(number, m_replies.size() - 1)];
        ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        // A request cut short ends a KeepAlive connection.
        return request.size() == wanted;
    }
    // Flood sends the first reply in full first; Stall sends nothing at all.
    if (m_mode == Mode::Flood && !sendAll(connection, m_replies.front()))
        return false;
    while (!m_stopping) {
        if (m_mode == Mode::Flood && !m_flood.empty()) {
            // Until the client goes: a send then fails, or waits on a full socket for ever.
            if (!sendAll(connection, m_flood))
                break;
            std::lock_guard lock(m_mutex);
            m_flooded += m_flood.size();
            continue;
        }
        // Stall, or Flood with an empty flood string, only drains reads until the client closes.
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, 20) <= 0)
            continue;
        if (::recv(connection, buffer, sizeof buffer, 0) <= 0)
            break;
    }
    std::lock_guard lock(m_mutex);
    // True only when the client ended it, not when the destructor's stop did.
    m_clientClosed = !m_stopping;
    m_changed.notify_all();
    return false;
}
