#pragma once

#include <string>

// Which redirects an exchange follows, and how. A form post carries the user's key: it never
// steps down from TLS, and goes out again only to the site it was first sent to.
namespace ftq {

enum class RedirectMove {
    Get,    // the next request is a GET without the body
    Repost, // the same post again, to the new address
    Refuse, // the exchange ends as a failed one
};

// What the exchange does with a redirect of `status` from `from` to `to`. `posting` says whether
// the request that was redirected was a post, `beganAsPost` whether the exchange's first one was,
// `firstUrl` where it was sent. 301, 302 and 303 turn a post into a GET, as browsers do; any other
// status keeps it a post, which goes again only to the first request's scheme, host and port. An
// exchange that began as a post never goes from https to http. A GET follows any redirect.
RedirectMove redirectMove(int status, bool posting, bool beganAsPost, const std::string &firstUrl,
                          const std::string &from, const std::string &to);

// Scheme, host and port of `url` as curl reads them, lower case, the port filled in from the
// scheme when the address has none; empty when curl cannot read the address.
std::string originOf(const std::string &url);

} // namespace ftq
