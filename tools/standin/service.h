#pragma once

#include "tools/standin/scenario.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

// The stand-in of the remote side: one handler per endpoint, behaving as its scenario says.
namespace ftq::standin {

// The paths it serves.
inline constexpr char homePath[] = "/";
inline constexpr char updatePath[] = "/update.html";

class Service
{
public:
    Service(Scenario scenario, std::string base);

    // Puts the handlers on `server`.
    void install(httplib::Server &server);

    // Lets every held-back reply go, so that the server can stop.
    void release();

private:
    void onHome(const httplib::Request &request, httplib::Response &response);
    void onUpdatePage(const httplib::Request &request, httplib::Response &response);
    void onLookup(const httplib::Request &request, httplib::Response &response);
    void onBinding(const httplib::Request &request, httplib::Response &response);

    // The service's answer to a look-up of `key`, and the binding of `key` to `serial`.
    std::string lookupAnswer(const std::string &key);
    std::string bindingAnswer(const std::string &key, const std::string &serial);
    // In the fault mode: a random fault, or `answer` as it is.
    void answerWithFault(httplib::Response &response, std::string answer);

    // Waits `seconds` (forever when negative); false when released first.
    bool hold(int seconds);
    // Holds a look-up's or binding's reply back for the scenario's delay; false when released
    // first.
    bool holdReply();
    // Appends "<CLOCK_MONOTONIC ms> <endpoint> <key> <answer>" to the scenario's journal.
    void note(const char *endpoint, const std::string &key, const char *answer);

    Scenario m_scenario;
    std::string m_base;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
    // What look-ups and bindings have done so far, under m_mutex.
    std::map<std::string, std::chrono::steady_clock::time_point> m_lastLookup;
    std::map<std::string, std::string> m_boundSerials;
    std::mt19937 m_random{20261212};
};

// A stand-in on 127.0.0.1 in a thread of its own, for as long as it lives. Tries `port` first
// and takes any free port when that one is taken (or 0).
class Running
{
public:
    explicit Running(Scenario scenario, int port = 0);
    ~Running();

    int port() const { return m_port; }
    std::string url(const std::string &path) const;

    // Blocks until stop() is called or the server fails.
    void wait();
    void stop();

private:
    httplib::Server m_server;
    int m_port = 0;
    std::unique_ptr<Service> m_service;
    std::thread m_thread;
};

} // namespace ftq::standin
