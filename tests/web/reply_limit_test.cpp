// A reply may bring so much: a longer body, announced or streamed, and a header block without end
// make the exchange a failed one, and the transfer stops there.
#include "raw_server.h"

#include "web/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>

using namespace std::chrono_literals;

namespace ftq {
namespace {

constexpr std::size_t limit = 100000;

std::string chunk(std::size_t size, char fill = 'x')
{
    char length[32];
    std::snprintf(length, sizeof length, "%zx\r\n", size);
    return length + std::string(size, fill) + "\r\n";
}

struct Fetched
{
    std::string body;
    std::string headers;
};

Fetched fetch(const RawServer &server, std::optional<std::size_t> replyLimit)
{
    std::string url = server.url("/page");
    Fetched fetched;
    WebRequestOptions options;
    options.timeoutSeconds = 30;
    options.replyHeaders = &fetched.headers;
    options.replyLimit = replyLimit;
    fetched.body = webRequest(url, options);
    return fetched;
}

const std::string noHeaderBlock(2048, ' ');

// Replies at the limit come whole; one byte more is a failed exchange, however it is framed.
struct SizeCase
{
    const char *name;
    std::string reply;
    std::string body; // what the caller gets
};

// Named by their case, not a dump of their bytes, in test listings.
void PrintTo(const SizeCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::string atLimit(limit, 'a');
const std::string ok = "HTTP/1.1 200 OK\r\n";

const SizeCase sizeCases[] = {
    {"announced_atTheLimit", ok + "Content-Length: 100000\r\n\r\n" + atLimit, atLimit},
    {"announced_oneOver", ok + "Content-Length: 100001\r\n\r\n" + atLimit + "a", ""},
    {"chunked_atTheLimit",
     ok + "Transfer-Encoding: chunked\r\n\r\n" + chunk(60000, 'a') + chunk(40000, 'a') +
         "0\r\n\r\n",
     atLimit},
    {"chunked_oneOver",
     ok + "Transfer-Encoding: chunked\r\n\r\n" + chunk(60000, 'a') + chunk(40001, 'a') +
         "0\r\n\r\n",
     ""},
    {"noLength_atTheLimit", ok + "Connection: close\r\n\r\n" + atLimit, atLimit},
    {"noLength_oneOver", ok + "Connection: close\r\n\r\n" + atLimit + "a", ""},
};

class ReplySize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(ReplySize, comesWholeUpToTheLimit)
{
    RawServer server(GetParam().reply);
    const Fetched fetched = fetch(server, limit);
    EXPECT_EQ(fetched.body.size(), GetParam().body.size());
    EXPECT_EQ(fetched.body, GetParam().body);
    EXPECT_EQ(fetched.headers.starts_with("HTTP/1.1 200 OK\r\n"), !GetParam().body.empty());
    if (GetParam().body.empty()) {
        EXPECT_EQ(fetched.headers, noHeaderBlock);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplySize, ::testing::ValuesIn(sizeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Replies without end: the client gives up at the limit and closes the connection.
struct FloodCase
{
    const char *name;
    std::string head;
    std::string flood; // sent again and again after the head
    std::optional<std::size_t> replyLimit;
};

void PrintTo(const FloodCase &c, std::ostream *out)
{
    *out << c.name;
}

const FloodCase floodCases[] = {
    {"announced2GB_streamed", ok + "Content-Length: 2147483648\r\n\r\n", std::string(65536, 'x'),
     limit},
    {"chunkedWithoutEnd", ok + "Transfer-Encoding: chunked\r\n\r\n", chunk(65536), limit},
    {"noLengthWithoutEnd", ok + "Connection: close\r\n\r\n", std::string(65536, 'x'), limit},
    {"headerBlockWithoutEnd", ok, "Set-Cookie: n=" + std::string(1000, 'c') + "\r\n", limit},
    {"redirectPageWithoutEnd",
     "HTTP/1.1 302 Found\r\nLocation: /next\r\nTransfer-Encoding: chunked\r\n\r\n", chunk(65536),
     limit},
    {"noLimitGiven_theDefaultOne", ok + "Transfer-Encoding: chunked\r\n\r\n", chunk(65536),
     std::nullopt},
};

class ReplyFlood : public ::testing::TestWithParam<FloodCase>
{
};

TEST_P(ReplyFlood, endsAsAFailedExchangeAtTheLimit)
{
    const FloodCase &c = GetParam();
    RawServer server(c.head, RawServer::Mode::Flood, c.flood);
    const Fetched fetched = fetch(server, c.replyLimit);
    EXPECT_EQ(fetched.body, "");
    EXPECT_EQ(fetched.headers, noHeaderBlock);
    EXPECT_TRUE(server.waitForClientClose(10s));
    // What the server got rid of before the client closed: the limit, and what the sockets
    // hold on the way.
    EXPECT_LT(server.flooded(), c.replyLimit.value_or(defaultReplyLimit) + (16u << 20));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyFlood, ::testing::ValuesIn(floodCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A length over the limit is refused when it is announced: the exchange does not wait for a body
// that is never sent.
TEST(ReplyLimit, announcedLengthIsRefusedBeforeTheBody)
{
    RawServer server(ok + "Content-Length: 2147483648\r\n\r\n", RawServer::Mode::Flood);
    const auto start = std::chrono::steady_clock::now();
    const Fetched fetched = fetch(server, limit);
    EXPECT_EQ(fetched.body, "") << "not the time-out message";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_EQ(fetched.headers, noHeaderBlock);
    EXPECT_TRUE(server.waitForClientClose(10s));
}

} // namespace
} // namespace ftq
