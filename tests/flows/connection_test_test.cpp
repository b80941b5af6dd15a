// The connection test against real local servers.
#include "flows/connection_test.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ftq {
namespace {

// A home page on 127.0.0.1 that answers with `status`, or holds its answer until the server goes.
class HomePage
{
public:
    explicit HomePage(int status, bool silent = false)
    {
        m_server.set_keep_alive_max_count(1);
        m_server.Get("/", [=, this](const httplib::Request &, httplib::Response &res) {
            if (silent) {
                std::unique_lock lock(m_mutex);
                m_stopping.wait(lock, [this] { return m_stopped; });
            }
            res.status = status;
            res.set_content("home", "text/html");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop before the loop runs would be missed, and the loop would never end.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~HomePage()
    {
        {
            std::scoped_lock lock(m_mutex);
            m_stopped = true;
        }
        m_stopping.notify_all();
        m_server.stop();
        m_thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    httplib::Server m_server;
    std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stopped = false;
    int m_port = 0;
    std::thread m_thread;
};

TEST(ConnectionTest, anyAnswerFromTheHomePagePasses)
{
    EXPECT_TRUE(testConnection(HomePage(200).url(), 5));
    // The site is reachable even when its home page has a bad day.
    EXPECT_TRUE(testConnection(HomePage(503).url(), 5));
}

TEST(ConnectionTest, noServerFails)
{
    std::string url;
    {
        const HomePage gone(200);
        url = gone.url();
    }
    EXPECT_FALSE(testConnection(url, 5));
    EXPECT_FALSE(testConnection("", 5));
}

TEST(ConnectionTest, aStalledHomePageFailsAtTheLimit)
{
    const HomePage stalled(200, true);
    EXPECT_FALSE(testConnection(stalled.url(), 1));
}

} // namespace
} // namespace ftq
