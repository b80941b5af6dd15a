#include "tools/standin/service.h"

#include "flows/reply_limits.h"
#include "tools/standin/lookup.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

namespace ftq::standin {

namespace {

// One more piece of a body without end; false once the client has gone.
bool floodOnce(httplib::DataSink &sink)
{
    // The one 64 KiB piece is shared by every flood provider. A failed write returns false, which
    // ends the provider.
    static const std::string piece(64 * 1024, 'x');
    return sink.write(piece.data(), piece.size());
}

} // namespace

Service::Service(Scenario scenario, std::string base)
    : m_scenario(std::move(scenario)), m_base(std::move(base))
{}

void Service::install(httplib::Server &server)
{
    // The handlers capture this, so the Service has to outlive the server; Running owns both.
    server.Get(homePath, [this](const auto &req, auto &res) { onHome(req, res); });
    server.Get(updatePath, [this](const auto &req, auto &res) { onUpdatePage(req, res); });
    server.Post(lookupPath, [this](const auto &req, auto &res) { onLookup(req, res); });
    server.Post(bindingPath, [this](const auto &req, auto &res) { onBinding(req, res); });
}

void Service::release()
{
    std::scoped_lock lock(m_mutex);
    // The flag is set under the mutex before the notify, so a waiter checking its predicate cannot
    // miss it. It is never cleared, so every later hold or holdReply returns at once.
    m_isReleased = true;
    m_released.notify_all();
}

// A negative count waits for release and always returns false. Otherwise the result is true only
// if the full time passed without a release: hold(5) with stop() at second 2 returns false at
// second 2.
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
    // hold(-1) returns only after release and then gives false, so a silent home page is left
    // without content and is never served.
    if (m_scenario.homeSilent && !hold(-1))
        return;
    response.set_content("<!DOCTYPE html><html><body>welcome</body></html>\n", "text/html");
}

void Service::onUpdatePage(const httplib::Request &, httplib::Response &response)
{
    // A delay of 0 skips hold entirely, so such a page is served even after release; a silent page
    // waits the way onHome does.
    const int wait = m_scenario.pageSilent ? -1 : m_scenario.pageDelaySeconds;
    if (wait != 0 && !hold(wait))
        return;
    response.set_content(updatePage(m_scenario, m_base), "text/html; charset=gbk");
}

void Service::onLookup(const httplib::Request &request, httplib::Response &response)
{
    // A release during the reply delay leaves the response without content.
    if (!holdReply())
        return;
    const std::string key = formValue(request.body, "Key");
    answerWithFault(response, lookupAnswer(key));
    // The journal reads the body actually set, so an injected record or huge fault counts as
    // "record", while the streamed faults keep their text out of response.body and are journaled
    // as "no-record".
    const bool record = response.body.find("FirstActivateTime") != std::string::npos;
    note("lookup", key, record ? "record" : "no-record");
}

void Service::onBinding(const httplib::Request &request, httplib::Response &response)
{
    if (!holdReply())
        return;
    const std::string key = formValue(request.body, "Key");
    answerWithFault(response, bindingAnswer(key, formValue(request.body, "Number")));
    note("binding", key, response.body.find("True") != std::string::npos ? "bound" : "not-bound");
}

void Service::note(const char *endpoint, const std::string &key, const char *answer)
{
    if (m_scenario.journalPath.empty())
        return;
    // A monotonic time in milliseconds from an unspecified start, as main documents, so journal
    // lines can be compared with each other but not with wall-clock time.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms = now.tv_sec * 1000LL + now.tv_nsec / 1000000;
    // The lock keeps lines from concurrent handler threads apart. The file is opened and closed
    // for each line, and a file that cannot be opened is skipped without an error.
    std::scoped_lock lock(m_mutex);
    if (FILE *journal = std::fopen(m_scenario.journalPath.c_str(), "a")) {
        std::fprintf(journal, "%lld %s %s %s\n", ms, endpoint, key.c_str(), answer);
        std::fclose(journal);
    }
}

bool Service::holdReply()
{
    if (m_scenario.replyDelayMs <= 0)
        return true;
    std::unique_lock lock(m_mutex);
    // Returns false only when a release cuts the delay short; the caller then sends nothing.
    return !m_released.wait_for(lock, std::chrono::milliseconds(m_scenario.replyDelayMs),
                                [this] { return m_isReleased; });
}

std::string Service::lookupAnswer(const std::string &key)
{
    // Unknown, wait and other keys are answered before the lock is taken, so they never touch the
    // bound serials or the look-up interval.
    const DemoKey *demo = findDemoKey(key);
    if (!demo)
        return invalidKeyReply();
    if (demo->kind == KeyKind::wait)
        return pleaseWaitReply();
    if (demo->kind == KeyKind::other)
        return otherReply();

    std::scoped_lock lock(m_mutex);
    Device device = demo->device;
    // An unbound key answers "unbound" until bindingAnswer has stored a serial for it; after that,
    // the record pairs the stored serial with the demo device's other fields.
    if (demo->kind == KeyKind::unbound) {
        const auto bound = m_boundSerials.find(key);
        if (bound == m_boundSerials.end())
            return unboundReply();
        device.serial = bound->second;
    }
    // As the real service does, a key's next look-up waits a while after its last one.
    const auto now = std::chrono::steady_clock::now();
    const auto last = m_lastLookup.find(key);
    // With an interval of 10 s, look-ups at t=0 and t=4 give a record and then please-wait. The
    // refused one does not update the time, so a look-up at t=11 gives a record again.
    if (last != m_lastLookup.end() &&
        now - last->second < std::chrono::seconds(m_scenario.lookupIntervalSeconds))
        return pleaseWaitReply();
    m_lastLookup[key] = now;
    return recordReply(device);
}

std::string Service::bindingAnswer(const std::string &key, const std::string &serial)
{
    const DemoKey *demo = findDemoKey(key);
    // Refused for unknown keys, for an empty Number and for wait or other keys, none of which has
    // a device to bind.
    if (!demo || serial.empty() || (demo->kind != KeyKind::bound && demo->kind != KeyKind::unbound))
        return bindingRefusedReply();
    std::scoped_lock lock(m_mutex);
    // A bound-kind key always counts as already bound; an unbound key takes exactly one serial,
    // stored as sent with no check of its form.
    if (demo->kind == KeyKind::bound || m_boundSerials.contains(key))
        return alreadyBoundReply();
    m_boundSerials[key] = serial;
    return boundReply();
}

// Every way a reply can go wrong on the way, and the service's own replies, equally often.
void Service::answerWithFault(httplib::Response &response, std::string answer)
{
    constexpr char contentType[] = "text/html";
    if (!m_scenario.faults) {
        response.set_content(answer, contentType);
        return;
    }
    enum Fault {
        cut,
        stall,
        reset,
        garbage,
        huge,
        announced,
        endless,
        trickle,
        record,
        unbound,
        wait,
        invalid,
        other,
        asIs,
        faultCount
    };
    int fault = 0;
    std::string noise;
    {
        std::scoped_lock lock(m_mutex);
        // The draw happens under the mutex because handlers run on several threads and the engine
        // is shared. The fourteen outcomes are equally likely: eight break the transport or the
        // body, and six send a well-formed reply, asIs falling to the default branch with the
        // original answer.
        fault = std::uniform_int_distribution<int>(0, faultCount - 1)(m_random);
        if (fault == garbage) {
            // From 1 to 4096 random bytes, each the low byte of one draw.
            noise.resize(std::uniform_int_distribution<std::size_t>(1, 4096)(m_random));
            for (char &c : noise)
                c = static_cast<char>(m_random());
        }
    }
    // A shared_ptr lets the provider lambdas, which the response keeps after this function
    // returns, hold on to the text.
    const auto whole = std::make_shared<std::string>();
    switch (fault) {
    case cut: // the headers promise a body that never comes
        // The header announces answer.size() bytes, but the provider fails on its first call, so
        // no byte of the body is sent.
        response.set_content_provider(
            answer.size(), contentType,
            [](std::size_t, std::size_t, httplib::DataSink &) { return false; });
        return;
    case stall:
        // The answer goes out after stallSeconds unless a release comes first.
        if (hold(m_scenario.stallSeconds))
            response.set_content(answer, contentType);
        return;
    case reset: // half the body, then the connection goes
        *whole = answer;
        response.set_content_provider(
            whole->size(), contentType,
            [whole](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                // The first call writes half the text; any later call fails. A 100-byte answer
                // sends 50 bytes, and then the connection closes.
                if (offset > 0)
                    return false;
                return sink.write(whole->data(), whole->size() / 2);
            });
        return;
    case garbage:
        response.set_content(noise, contentType);
        return;
    // A record's marker, then as much as a look-up may bring: far more than a window shows.
    case huge: {
        const std::string marker = "FirstActivateTime";
        // The body is exactly replyLimits::lookup bytes long, with the marker first so that
        // onLookup journals it as "record".
        response.set_content(marker + std::string(replyLimits::lookup - marker.size(), 'x'),
                             contentType);
        return;
    }
    case announced: // two gigabytes announced, and sent for as long as the client reads
        response.set_content_provider(
            std::size_t{2} << 30, contentType,
            [](std::size_t, std::size_t, httplib::DataSink &sink) { return floodOnce(sink); });
        return;
    case endless: // a chunked body without end
        response.set_chunked_content_provider(
            contentType, [](std::size_t, httplib::DataSink &sink) { return floodOnce(sink); });
        return;
    case trickle:
        *whole = recordReply(demoKeys().front().device);
        response.set_content_provider(
            whole->size(), contentType,
            [whole](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                // Each call sends at most 16 bytes from offset and then sleeps 5 ms, so a reply of
                // N bytes takes ceil(N/16) writes.
                const std::size_t piece = std::min<std::size_t>(16, whole->size() - offset);
                if (!sink.write(whole->data() + offset, piece))
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return true;
            });
        return;
    case record:
        // The record always belongs to the first demo key's device, whatever key was asked for.
        answer = recordReply(demoKeys().front().device);
        break;
    case unbound:
        answer = unboundReply();
        break;
    case wait:
        answer = pleaseWaitReply();
        break;
    case invalid:
        answer = invalidKeyReply();
        break;
    case other:
        answer = otherReply();
        break;
    default:
        break;
    }
    // Reached by the five service replies and by asIs.
    response.set_content(answer, contentType);
}

Running::Running(Scenario scenario, int port)
{
    // One request a connection, so that stopping never waits for an idle keep-alive.
    m_server.set_keep_alive_max_count(1);
    // Without the library's SO_REUSEPORT a taken port is refused, never shared with its holder.
    m_server.set_socket_options([](socket_t socket) {
        // SO_REUSEADDR lets a port still in TIME_WAIT from an earlier run be bound again.
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A port that is taken or not given falls back to any free port, and main treats a
    // non-positive result as failure.
    if (port <= 0 || !m_server.bind_to_port("127.0.0.1", port))
        port = m_server.bind_to_any_port("127.0.0.1");
    m_port = port;
    // url("") reads m_port, so the port has to be fixed first; the Service gets the resulting
    // address as its base for download paths.
    m_service = std::make_unique<Service>(std::move(scenario), url(""));
    m_service->install(m_server);
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // A stop before the loop runs would be missed, and the loop would never end.
    while (!m_server.is_running())
        std::this_thread::yield();
}

Running::~Running()
{
    // Stopping first is what lets the join end, since the listen loop runs until the server stops.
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
    // Blocks until another thread calls stop(); once joined, the thread is no longer joinable, so
    // the destructor's join is skipped.
    if (m_thread.joinable())
        m_thread.join();
}

void Running::stop()
{
    // Releasing first makes handlers parked in hold or holdReply return at once instead of waiting
    // out their delays.
    m_service->release();
    m_server.stop();
}

} // namespace ftq::standin
