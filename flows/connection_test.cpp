/*
 * Decides whether the internet can be reached. For an address on loopback the interface check is
 * skipped; otherwise some non-loopback interface must be up and running. Then the address must
 * answer with an HTTP status line.
 */
#include "flows/connection_test.h"

#include "web/url_parts.h"
#include "web/web_request.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace ftq {
namespace {

bool isLoopbackHost(const std::string &host)
{
    return host == "localhost" || host.starts_with("127.");
}

} // namespace

bool systemIsConnected()
{
    ifaddrs *interfaces = nullptr;
    // A failed interface listing counts as no network.
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool connected = false;
    // Stops at the first interface that qualifies.
    for (const ifaddrs *i = interfaces; i && !connected; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        connected = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(interfaces);
    return connected;
}

bool testConnection(std::string address, int limitSeconds, std::size_t replyLimit)
{
    // Only the host part is tested, so localhost and any 127.x address skip the interface check.
    if (!isLoopbackHost(hostOf(address)) && !systemIsConnected())
        return false;
    std::string headers;
    WebRequestOptions options;
    options.timeoutSeconds = limitSeconds;
    options.replyHeaders = &headers;
    options.replyLimit = replyLimit;
    webRequest(address, options);
    // Without a reply the header block is blanks, or not written at all on a time-out.
    return headers.starts_with("HTTP/");
}

} // namespace ftq
