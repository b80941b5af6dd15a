// What goes on the wire, byte for byte, seen by a raw socket server.
#include "local_server.h"
#include "raw_server.h"

#include "web/http_exchange.h"
#include "web/request_headers.h"
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace ftq {
namespace {

// Content-Length 2 and Connection: close end each exchange after the body "ok", which the tests
// expect back.
const std::string okReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
// The exact Accept line every default request carries, sent right after User-Agent.
const std::string acceptLine =
    "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";

// The request line, Host with the server's port, and the default User-Agent: the fixed opening of
// a request that brings no caller headers.
std::string requestStart(const std::string &line, const RawServer &server)
{
    return line + "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
           "\r\nUser-Agent: " + std::string(defaultUserAgent) + "\r\n";
}

// Expects exactly one recorded request. With none it returns an empty string, so the comparison
// that follows fails instead of reading past the end.
std::string onlyRequest(const RawServer &server)
{
    const std::vector<std::string> requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? std::string() : requests.front();
}

// A port on which nothing listens.
int closedPort()
{
    // Binding to port 0 on loopback lets the system pick a free port; getsockname reads it back,
    // and the socket is closed without ever listening.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Headers go out in the order Host, User-Agent, Accept, Referer, Accept-Language, and the Referer
// is the requested URL itself.
TEST(HttpWire, getSendsAcceptRefererAndLanguageInOrder)
{
    RawServer server(okReply);
    std::string url = server.url("/page?q=1");
    EXPECT_EQ(webRequest(url), "ok");
    EXPECT_EQ(onlyRequest(server), requestStart("GET /page?q=1 HTTP/1.1", server) + acceptLine +
                                       "Referer: " + url + "\r\nAccept-Language: zh-cn\r\n\r\n");
}

TEST(HttpWire, postWithBodyAddsFormTypeAndLength)
{
    RawServer server(okReply);
    std::string url = server.url("/AppleSearch.php");
    WebRequestOptions options;
    // Method 1 sends a POST, as the expected request line shows.
    options.method = 1;
    options.body = "Key=ABC";
    EXPECT_EQ(webRequest(url, options), "ok");
    // The form type follows Accept-Language, and Content-Length 7 is the length of "Key=ABC".
    EXPECT_EQ(onlyRequest(server), requestStart("POST /AppleSearch.php HTTP/1.1", server) +
                                       acceptLine + "Referer: " + url +
                                       "\r\nAccept-Language: zh-cn\r\n" +
                                       "Content-Type: application/x-www-form-urlencoded\r\n" +
                                       "Content-Length: 7\r\n\r\nKey=ABC");
}

TEST(HttpWire, postWithoutBodySendsNoFormType)
{
    RawServer server(okReply);
    std::string url = server.url("/p");
    WebRequestOptions options;
    options.method = 1;
    EXPECT_EQ(webRequest(url, options), "ok");
    // Without a body the form type is left out, but Content-Length: 0 is still sent.
    EXPECT_EQ(onlyRequest(server), requestStart("POST /p HTTP/1.1", server) + acceptLine +
                                       "Referer: " + url +
                                       "\r\nAccept-Language: zh-cn\r\nContent-Length: 0\r\n\r\n");
}

TEST(HttpWire, callerHeadersSuppressDefaultsAndRefererNoSendsNoReferer)
{
    RawServer server(okReply);
    std::string url = server.url("/p");
    WebRequestOptions options;
    options.method = 1;
    options.body = "x=1";
    // Caller lines for User-Agent, Accept-Language and Content-Type replace the defaults. The
    // RefererNo line is not sent itself and drops the Referer.
    options.requestHeaders =
        "User-Agent: Probe/2\r\nAccept-Language: en\r\nContent-Type: text/plain\r\nRefererNo";
    EXPECT_EQ(webRequest(url, options), "ok");
    // The expected request has no Accept line either, and Content-Length, 3 for "x=1", still comes
    // last.
    EXPECT_EQ(onlyRequest(server),
              "POST /p HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nUser-Agent: Probe/2\r\nAccept-Language: en\r\n"
                  "Content-Type: text/plain\r\nContent-Length: 3\r\n\r\nx=1");
}

TEST(HttpWire, callerCookieTextIsSentAsGiven)
{
    RawServer server(okReply);
    // Each literal is copied into a fresh string; the second keeps its leading and inner spaces.
    for (const std::string cookies : {"a=1; b=2", "  spaced = yes ; c=3"}) {
        std::string url = server.url("/c");
        WebRequestOptions options;
        options.requestCookies = cookies;
        EXPECT_EQ(webRequest(url, options), "ok");
    }
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].ends_with("Accept-Language: zh-cn\r\nCookie: a=1; b=2\r\n\r\n"))
        << requests[0];
    // Cookie: is followed by one space and then the caller's text exactly, so the two leading
    // spaces show up as three.
    EXPECT_TRUE(
        requests[1].ends_with("Accept-Language: zh-cn\r\nCookie:   spaced = yes ; c=3\r\n\r\n"))
        << requests[1];
}

// "https" inside the query must not switch the request to TLS: it goes out as a plain GET to the
// server's port.
TEST(HttpWire, httpsInAQueryStaysAPlainRequestOnItsPort)
{
    RawServer server(okReply);
    std::string url = server.url("/go?next=https://elsewhere.example/");
    EXPECT_EQ(webRequest(url), "ok");
    EXPECT_TRUE(
        onlyRequest(server).starts_with("GET /go?next=https://elsewhere.example/ HTTP/1.1\r\n"));
}

TEST(HttpWire, httpsUrlUsesTheWrittenPortWithTls)
{
    RawServer server(okReply);
    std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    WebRequestOptions options;
    options.timeoutSeconds = 1; // the raw server never finishes a handshake
    webRequest(url, options);
    // Waits up to 5 seconds for the server to record the first bytes sent on the connection.
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    const std::vector<std::string> requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // 0x16 is the TLS handshake record type and 0x03 the major version byte, so TLS went to the
    // port written in the URL.
    EXPECT_TRUE(requests.front().starts_with("\x16\x03")) << "a TLS handshake record";
}

// An environment variable set for as long as it lives, then put back as it was.
class ScopedEnvironment
{
public:
    // Only the name pointer is kept, so the name must outlive the object. A variable that was
    // unset is remembered as no value.
    ScopedEnvironment(const char *name, const char *value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    // Puts the saved value back, or removes the variable if it had none before.
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

TEST(HttpWire, proxyServesPlainHttpOnly)
{
    // The caller's proxy has no bypass list: one in the environment must not route around it.
    const ScopedEnvironment noProxy("no_proxy", "127.0.0.1");
    RawServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nConnection: close\r\n\r\nproxied!");
    // Nothing listens on target, so any reply can only come from the proxy.
    const int target = closedPort();
    WebRequestOptions options;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());

    std::string url = "http://127.0.0.1:" + std::to_string(target) + "/x";
    // Through the proxy a plain request is sent in absolute form, with the full URL in the request
    // line.
    EXPECT_EQ(webRequest(url, options), "proxied!");
    std::string secureUrl = "https://127.0.0.1:" + std::to_string(target) + "/x";
    // An https URL with this proxy gives an empty reply and sends the proxy nothing, hence exactly
    // one recorded request.
    EXPECT_EQ(webRequest(secureUrl, options), "");

    const std::vector<std::string> requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET " + url + " HTTP/1.1\r\n")) << requests[0];
}

// A failed exchange overwrites the caller's reply headers with 2048 spaces and its reply cookies
// with an empty string.
TEST(HttpWire, unreachablePortGivesAnEmptyReply)
{
    std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    std::string headers = "old";
    std::string cookies = "old";
    WebRequestOptions options;
    options.replyHeaders = &headers;
    options.replyCookies = &cookies;
    EXPECT_EQ(webRequest(url, options), "");
    EXPECT_EQ(headers, std::string(2048, ' '));
    EXPECT_EQ(cookies, "");
}

TEST(HttpWire, laterRequestsToTheSameServerReuseTheConnection)
{
    // KeepAlive mode, with no Connection: close in the reply, lets the client keep the connection
    // open between requests.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", RawServer::Mode::KeepAlive);
    for (int i = 0; i < 3; ++i) {
        std::string url = server.url("/again");
        EXPECT_EQ(webRequest(url), "ok");
    }
    EXPECT_EQ(server.requests().size(), 3u);
    // Three requests over one accepted connection show that the connection was reused.
    EXPECT_EQ(server.connections(), 1);
}

// Content-Length 5 matches "moved", so the whole redirect reply can be read before it is followed.
std::string redirectTo(int status, const std::string &location)
{
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 5\r\n\r\nmoved";
}

// A form post that a redirect moves on: the post goes out as ever; 301, 302 and 303 send a plain
// GET after it, here to another site (with a Content-Length the server would wait for a body),
// 307 and 308 the same post again on the same site.
TEST(HttpWire, redirectedPostGoesOnAsAWellFormedRequest)
{
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // 307 and 308 point at a path on the same site; the other codes point at a full URL on
        // elsewhere.
        const bool repost = status >= 307;
        RawServer elsewhere(okReply);
        // site answers its first request with the redirect and its second with okReply.
        RawServer site(std::vector<std::string>{
            redirectTo(status, repost ? "/landing" : elsewhere.url("/landing")), okReply});
        std::string url = site.url("/AppleSearch.php");
        WebRequestOptions options;
        options.method = 1;
        options.body = "Key=ABC";
        options.timeoutSeconds = 5;
        EXPECT_EQ(webRequest(url, options), "ok");

        // Both the GET and the reposted POST keep the original URL as Referer.
        const std::string common =
            acceptLine + "Referer: " + url + "\r\nAccept-Language: zh-cn\r\n";
        const std::string form =
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nKey=ABC";
        const std::string first =
            requestStart("POST /AppleSearch.php HTTP/1.1", site) + common + form;
        if (repost) {
            EXPECT_EQ(site.requests(),
                      (std::vector<std::string>{
                          first, requestStart("POST /landing HTTP/1.1", site) + common + form}));
            EXPECT_TRUE(elsewhere.requests().empty());
        } else {
            EXPECT_EQ(onlyRequest(site), first);
            // The GET to elsewhere ends after Accept-Language with a blank line: no form type,
            // length or body.
            EXPECT_EQ(onlyRequest(elsewhere),
                      requestStart("GET /landing HTTP/1.1", elsewhere) + common + "\r\n");
        }
    }
}

// A post that a 307 or 308 would send to another host or port goes nowhere: the exchange fails
// with an empty reply, as when the service cannot be reached.
TEST(HttpWire, postRedirectedOffItsSiteIsAFailedExchange)
{
    for (const int status : {307, 308}) {
        for (const bool otherHost : {false, true}) {
            SCOPED_TRACE(std::to_string(status) + (otherHost ? " to another host" : " to a port"));
            RawServer elsewhere(okReply);
            const std::string target =
                otherHost ? "http://localhost:" + std::to_string(elsewhere.port()) + "/landing"
                          : elsewhere.url("/landing");
            RawServer site(redirectTo(status, target));
            std::string url = site.url("/AppleSearch.php");
            std::string headers;
            WebRequestOptions options;
            options.method = 1;
            options.body = "Key=ABC";
            options.timeoutSeconds = 5;
            options.replyHeaders = &headers;

            // The redirect is not followed: an empty reply, the failure headers, one request at
            // the site and none elsewhere.
            EXPECT_EQ(webRequest(url, options), "");
            EXPECT_EQ(headers, std::string(2048, ' '));
            EXPECT_EQ(site.requests().size(), 1u);
            EXPECT_TRUE(elsewhere.requests().empty());
        }
    }
}

// A page that redirects to itself: the chain ends after 30 redirects as a failed exchange.
TEST(HttpWire, endlessRedirectChainEndsAsAFailure)
{
    // KeepAlive mode answers every request with the same redirect back to /again.
    RawServer server(redirectTo(302, "/again"), RawServer::Mode::KeepAlive);
    std::string url = server.url("/again");
    WebRequestOptions options;
    options.timeoutSeconds = 10;
    EXPECT_EQ(webRequest(url, options), "");
    // 31 requests: the first one plus 30 followed redirects, after which the chain is given up.
    EXPECT_EQ(server.requests().size(), 31u);
}

// The caller's cookie text goes along a redirect on the same site, never to another site.
TEST(HttpWire, callerCookiesFollowARedirectOnlyWithinTheSite)
{
    RawServer elsewhere(okReply);
    // A real HTTP server here, whose handlers can read each request's Cookie header.
    LocalServer site([&](httplib::Server &s) {
        s.Get("/first", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/second");
        });
        // Only a request that brought the cookie along is sent on.
        s.Get("/second", [&](const httplib::Request &req, httplib::Response &res) {
            // Without the cookie /second answers with no redirect and never reaches "ok", so the
            // "ok" below proves the cookie went along within the site.
            if (req.get_header_value("Cookie") == "mine=1")
                res.set_redirect(elsewhere.url("/third"));
        });
    });
    std::string url = site.url("/first");
    WebRequestOptions options;
    options.requestCookies = "mine=1";
    EXPECT_EQ(webRequest(url, options), "ok");
    const std::string third = onlyRequest(elsewhere);
    EXPECT_TRUE(third.starts_with("GET /third HTTP/1.1\r\n")) << third;
    // The request that left the site carries no Cookie header at all.
    EXPECT_EQ(third.find("Cookie"), std::string::npos) << third;
}

TEST(HttpWire, otherMethodSendsNothing)
{
    RawServer server(okReply);
    // httpExchange is called directly with an ExchangeRecord whose Method is PUT, a flag that is
    // never set, and the default reply limit.
    ExchangeRecord record;
    record.set(ExchangeRecord::Url, server.url("/"));
    record.set(ExchangeRecord::Method, "PUT");
    const std::atomic<bool> cancelled = false;
    httpExchange(record, cancelled, defaultReplyLimit);

    EXPECT_EQ(record.bytes(ExchangeRecord::Body), "");
    // With PUT the body stays empty and nothing reaches the server.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace ftq
