#include "web/http_exchange.h"

#include "web/cookie_pass.h"
#include "web/curl_session.h"
#include "web/redirect_rule.h"
#include "web/request_headers.h"
#include "web/request_url.h"
#include "web/url_parts.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace ftq {

namespace {

constexpr std::string_view redirectsAllowed = "\xD5\xE6"; // "真"

// The header block of a reply that was never received: what the original header query left in
// its buffer, kept for callers that look for it.
constexpr size_t missingHeaderBlockSize = 2048;

// The most a reply's header block may hold; real servers send a few kilobytes.
constexpr std::size_t headerBlockLimit = 64 * 1024;

struct Transfer
{
    CURL *handle = nullptr;
    const std::atomic<bool> *cancelled = nullptr;
    std::size_t bodyLimit = 0;
    std::string body;
    std::string headers; // the last response's block; a followed redirect starts a new one
    bool headersSeen = false;
    // A reply over a limit, or a redirect refused: the caller gets nothing of the exchange.
    bool failed = false;
    bool outOfMemory = false;
};

size_t onBody(char *data, size_t, size_t size, void *transfer)
{
    auto *t = static_cast<Transfer *>(transfer);
    if (t->cancelled->load(std::memory_order_relaxed))
        return 0; // anything short of `size` ends the transfer
    if (size > t->bodyLimit - t->body.size()) {
        t->failed = true;
        return 0;
    }
    if (t->body.empty()) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0) {
            // curl refuses a longer announced body before it comes; a body on its way that is
            // announced longer still is given up here, before room is made for it.
            if (static_cast<std::uint64_t>(length) > t->bodyLimit) {
                t->failed = true;
                return 0;
            }
            t->body.reserve(static_cast<size_t>(length));
        }
    }
    t->body.append(data, size);
    return size;
}

size_t onHeaderLine(char *data, size_t, size_t size, void *transfer)
{
    auto *t = static_cast<Transfer *>(transfer);
    std::string_view line(data, size);
    if (line.starts_with("HTTP/"))
        t->headers.clear();
    if (line.size() + 2 > headerBlockLimit - t->headers.size()) {
        t->failed = true;
        return 0;
    }
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    t->headers += line;
    t->headers += "\r\n";
    t->headersSeen = true;
    return size;
}

// curl calls back through C: running out of memory there ends the transfer as failed (a short
// count) instead of unwinding through curl.
template <size_t (*callback)(char *, size_t, size_t, void *)>
size_t failingOnNoMemory(char *data, size_t one, size_t size, void *transfer) noexcept
{
    try {
        return callback(data, one, size, transfer);
    } catch (const std::bad_alloc &) {
        static_cast<Transfer *>(transfer)->outOfMemory = true;
        return 0;
    }
}

int onProgress(void *transfer, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer *>(transfer)->cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

// Redirects followed at most in one exchange; browsers end a chain at about as many.
constexpr int maxRedirects = 30;

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// The lines as curl's list; false when memory runs out.
bool toHeaderList(const std::vector<std::string> &lines, HeaderList &list)
{
    list.reset();
    for (const std::string &line : lines) {
        curl_slist *head = curl_slist_append(list.get(), line.c_str());
        if (!head)
            return false;
        static_cast<void>(list.release()); // `head` is the same list, or its first node
        list.reset(head);
    }
    return true;
}

// Points the handle at one request of the exchange: the first, or one a redirect asks for.
void aimRequest(CURL *handle, const std::string &url, const std::string &proxy, bool post,
                const std::string &body, curl_slist *headers)
{
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // The proxy serves plain HTTP only; an empty proxy also keeps curl from taking one from the
    // environment. Its bypass list is empty, so the environment's no_proxy cannot route a request
    // around the proxy the caller gave.
    curl_easy_setopt(handle, CURLOPT_PROXY, isSecureUrl(url) ? "" : proxy.c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
    if (post) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    } else {
        // A pooled handle, or the post before a redirect, may still point at a body.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
}

void performRequest(CURL *handle, const ExchangeRecord &record, Transfer &transfer)
{
    const std::string url(record.text(ExchangeRecord::Url));
    const std::string_view method = record.text(ExchangeRecord::Method);
    const std::string_view headers = record.text(ExchangeRecord::RequestHeaders);
    const std::string &body = record.bytes(ExchangeRecord::RequestBody);
    const std::string_view cookieText = record.text(ExchangeRecord::RequestCookies);
    if (method != "GET" && method != "POST")
        return; // nothing is sent; the reply stays empty

    const std::string agent = userAgentOf(headers);
    const std::vector<std::string> lines =
        curlHeaderLines(buildRequestHeaders(url, method, headers, body.size(), cookieText));
    HeaderList headerList;
    if (!toHeaderList(lines, headerList))
        return; // out of memory: nothing is sent

    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Redirects are followed below, not by curl: curl would send a form post's Content-Type and
    // Content-Length, which are among the caller's header lines, on the GET that follows a 301,
    // 302 or 303 too, and the server would wait for a body that never comes.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    const bool follow = record.bytes(ExchangeRecord::AllowRedirect) == redirectsAllowed;
    const std::string proxy(record.text(ExchangeRecord::Proxy));

    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, failingOnNoMemory<onBody>);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, failingOnNoMemory<onHeaderLine>);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // An announced length over the limit is refused before the body comes; 0 would mean none.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::max<std::size_t>(transfer.bodyLimit, 1)));

    const std::string firstOrigin = originOf(url);
    const bool beganAsPost = method == "POST";
    std::string target = url;
    bool post = beganAsPost;
    for (int redirects = 0;; ++redirects) {
        aimRequest(handle, target, proxy, post, body, headerList.get());
        // A failure shows as what was received, perhaps nothing.
        const CURLcode result = performUntilCancelled(handle, *transfer.cancelled);
        if (result == CURLE_FILESIZE_EXCEEDED)
            transfer.failed = true;
        if (result != CURLE_OK || !follow)
            return;
        long status = 0;
        const char *location = nullptr;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
        if (status < 300 || status > 399 || !location)
            return;
        // The redirect's own page is not the reply, and a chain that does not end is a failed
        // exchange.
        transfer.body.clear();
        if (redirects == maxRedirects)
            return;
        const RedirectMove move =
            redirectMove(static_cast<int>(status), post, beganAsPost, url, target, location);
        if (move == RedirectMove::Refuse) {
            transfer.failed = true;
            return;
        }
        post = move == RedirectMove::Repost;
        target = location;
        const bool sameOrigin = !firstOrigin.empty() && originOf(target) == firstOrigin;
        if (!toHeaderList(redirectHeaderLines(lines, !post, sameOrigin), headerList))
            return;
    }
}

void exchange(ExchangeRecord &record, const std::atomic<bool> &cancelled, std::size_t replyLimit)
{
    // Cookie text from the caller replaces the store for this request, blanks only do not.
    const bool cookiesAutomatic = trimBlanks(record.text(ExchangeRecord::RequestCookies)).empty();
    const CookieUse use = cookiesAutomatic ? CookieUse::Automatic : CookieUse::Suppressed;
    bool fresh = false;
    CURL *handle = takeHandle(use, fresh);
    if (!handle) {
        record.set(ExchangeRecord::Body, {});
        record.set(ExchangeRecord::AllowRedirect, {});
        return;
    }

    // The shared store, nothing from disk; a pooled handle keeps it on from its first use.
    if (cookiesAutomatic && fresh)
        curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");

    Transfer transfer;
    transfer.handle = handle;
    transfer.cancelled = &cancelled;
    transfer.bodyLimit = replyLimit;
    try {
        performRequest(handle, record, transfer);
    } catch (const std::bad_alloc &) {
        transfer.outOfMemory = true;
    }
    returnHandle(handle, use);
    if (transfer.outOfMemory)
        throw std::bad_alloc(); // not the part received: the exchange failed
    if (transfer.failed) {
        // As when the server cannot be reached: no body, no header block, no cookies.
        transfer.body = std::string();
        transfer.headersSeen = false;
    }

    const std::string headerBlock = transfer.headersSeen ? std::move(transfer.headers)
                                                         : std::string(missingHeaderBlockSize, ' ');
    const CookiePass pass = cookiePass(headerBlock);
    if (!cookiesAutomatic) {
        // Automatic handling already stored these, each for the host that set it.
        const std::string host = hostOf(record.text(ExchangeRecord::Url));
        for (const ReceivedCookie &cookie : pass.cookies)
            storeCookie(host, cookie.name, cookie.data);
    }

    record.adopt(ExchangeRecord::Body, std::move(transfer.body));
    record.set(ExchangeRecord::ReceivedCookies, pass.received);
    record.set(ExchangeRecord::ReplyHeaders, headerBlock);
}

} // namespace

void httpExchange(ExchangeRecord &record, const std::atomic<bool> &cancelled,
                  std::size_t replyLimit)
{
    try {
        exchange(record, cancelled, replyLimit);
    } catch (const std::bad_alloc &) {
        // Out of memory on this worker: the exchange fails as one that received nothing.
        for (const int slot :
             {ExchangeRecord::Body, ExchangeRecord::ReceivedCookies, ExchangeRecord::ReplyHeaders})
            record.set(slot, {});
    }
}

} // namespace ftq
