#include "tests/child_runs.h"
#include "tests/web/local_server.h"
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>

namespace ftq {
namespace {

// Runs in a child process: a reply larger than the memory left must fail that exchange, as an
// empty reply, and the next exchange must still run.
[[noreturn]] void fetchWithLittleMemoryLeft()
{
    LocalServer server([](httplib::Server &s) {
        s.Get("/huge", [](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink &sink) {
                static const std::string chunk(1 << 20, 'x');
                return sink.write(chunk.data(), chunk.size()); // until the client gives up
            });
        });
        s.Get("/small", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("ok", "text/plain");
        });
    });
    std::string small = server.url("/small");
    if (webRequest(small) != "ok")
        std::_Exit(2);
    const rlim_t bytes = static_cast<rlim_t>(statusKb("VmSize") + 64 * 1024) * 1024;
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
    std::string huge = server.url("/huge");
    WebRequestOptions unlimited;
    unlimited.replyLimit = std::size_t{1} << 40; // the memory left must end it, not the limit
    if (!webRequest(huge, unlimited).empty())
        std::_Exit(4);
    if (webRequest(small) != "ok")
        std::_Exit(5);
    std::_Exit(0);
}

TEST(WebOutOfMemory, replyBeyondTheMemoryLeft_failsThatExchangeOnly)
{
    if (sanitized)
        GTEST_SKIP() << "sanitizers reserve more address space than any limit leaves";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fetchWithLittleMemoryLeft(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace ftq
