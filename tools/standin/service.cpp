#include "tools/standin/service.h"

#include <chrono>

namespace ftq::standin {

Service::Service(Scenario scenario, std::string base)
    : m_scenario(std::move(scenario)), m_base(std::move(base))
{
}

void Service::install(httplib::Server &server)
{
    server.Get(homePath, [this](const auto &req, auto &res) { onHome(req, res); });
    server.Get(updatePath, [this](const auto &req, auto &res) { onUpdatePage(req, res); });
}

void Service::release()
{
    std::scoped_lock lock(m_mutex);
    m_isReleased = true;
    m_released.notify_all();
}

bool Service::hold(int seconds)
{
    std::unique_lock lock(m_mutex);
    if (seconds < 0) {
        m_released.wait(lock, [this] { return m_isReleased; });
        return false;
    }
    return !m_released.wait_for(lock, std::chrono::seconds(seconds),
                                [this] { return m_isReleased; });
}

// The connection test's home page of a well-known site.
void Service::onHome(const httplib::Request &, httplib::Response &response)
{
    if (m_scenario.homeSilent && !hold(-1))
        return;
    response.set_content("<!DOCTYPE html><html><body>welcome</body></html>\n", "text/html");
}

void Service::onUpdatePage(const httplib::Request &, httplib::Response &response)
{
    const int wait = m_scenario.pageSilent ? -1 : m_scenario.pageDelaySeconds;
    if (wait != 0 && !hold(wait))
        return;
    response.set_content(updatePage(m_scenario, m_base), "text/html; charset=gbk");
}

Running::Running(Scenario scenario, int port)
{
    // One request a connection, so that stopping never waits for an idle keep-alive.
    m_server.set_keep_alive_max_count(1);
    // Without the library's SO_REUSEPORT a taken port is refused, never shared with its holder.
    m_server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port <= 0 || !m_server.bind_to_port("127.0.0.1", port))
        port = m_server.bind_to_any_port("127.0.0.1");
    m_port = port;
    m_service = std::make_unique<Service>(std::move(scenario), url(""));
    m_service->install(m_server);
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // A stop before the loop runs would be missed, and the loop would never end.
    while (!m_server.is_running())
        std::this_thread::yield();
}

Running::~Running()
{
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string Running::url(const std::string &path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void Running::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Running::stop()
{
    m_service->release();
    m_server.stop();
}

} // namespace ftq::standin
