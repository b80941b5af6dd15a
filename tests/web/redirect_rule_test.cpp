// Which redirects an exchange follows: a form post keeps its key on TLS and on its own site.
#include "web/redirect_rule.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ftq {
namespace {

struct RedirectCase
{
    const char *name;
    int status;
    bool posting;
    bool beganAsPost;
    std::string firstUrl;
    std::string from;
    std::string to;
    RedirectMove move;
};

// Named by their case, not a dump of their bytes, in test listings.
void PrintTo(const RedirectCase &c, std::ostream *out)
{
    *out << c.name;
}

constexpr bool post = true;
constexpr bool get = false;
using enum RedirectMove;

const std::string secureQuery = "https://service.example/AppleSearch.php";
const std::string plainQuery = "http://service.example/AppleSearch.php";

const RedirectCase redirectCases[] = {
    // Never from TLS to plain text, whatever the status, once the exchange carried a post.
    {"https post, 307 to http", 307, post, post, secureQuery, secureQuery,
     "http://service.example/AppleSearch.php", Refuse},
    {"https post, 308 to http", 308, post, post, secureQuery, secureQuery,
     "http://service.example:443/AppleSearch.php", Refuse},
    {"https post, 302 to http", 302, post, post, secureQuery, secureQuery,
     "http://service.example/landing", Refuse},
    {"https post, 303 to https elsewhere", 303, post, post, secureQuery, secureQuery,
     "https://other.example/landing", Get},
    {"post turned GET on https, then 301 to http", 301, get, post, secureQuery,
     "https://other.example/landing", "http://other.example/landing", Refuse},
    // A post goes again only to the first request's scheme, host and port.
    {"307 on the same site", 307, post, post, plainQuery, plainQuery,
     "http://service.example/v2/AppleSearch.php", Repost},
    {"308 on the same site, written otherwise", 308, post, post, plainQuery, plainQuery,
     "HTTP://Service.Example:80/v2", Repost},
    {"307 to https on the same host", 307, post, post, secureQuery, secureQuery,
     "https://service.example:443/v2", Repost},
    {"307 to another host", 307, post, post, plainQuery, plainQuery,
     "http://other.example/AppleSearch.php", Refuse},
    {"307 to another port", 307, post, post, plainQuery, plainQuery,
     "http://service.example:8080/AppleSearch.php", Refuse},
    {"307 from http up to https", 307, post, post, plainQuery, plainQuery,
     "https://service.example/AppleSearch.php", Refuse},
    {"300 with an address keeps the post: same rule", 300, post, post, plainQuery, plainQuery,
     "http://other.example/", Refuse},
    {"307 to an address that cannot be read", 307, post, post, plainQuery, plainQuery,
     "http://[oops/", Refuse},
    // 301, 302 and 303 turn a post into a GET, as today.
    {"301 elsewhere", 301, post, post, plainQuery, plainQuery, "http://other.example/", Get},
    {"302 elsewhere", 302, post, post, plainQuery, plainQuery, "http://other.example:81/", Get},
    {"303 elsewhere", 303, post, post, plainQuery, plainQuery, "http://other.example/", Get},
    // A GET follows any redirect, as it always did.
    {"GET from https to http", 301, get, get, "https://blog.example/page",
     "https://blog.example/page", "http://blog.example/page", Get},
    {"GET, 307 elsewhere", 307, get, get, "http://blog.example/page", "http://blog.example/page",
     "http://other.example/page", Get},
};

class RedirectRule : public ::testing::TestWithParam<RedirectCase>
{
};

TEST_P(RedirectRule, decidesTheNextRequest)
{
    const RedirectCase &c = GetParam();
    EXPECT_EQ(redirectMove(c.status, c.posting, c.beganAsPost, c.firstUrl, c.from, c.to), c.move);
}

INSTANTIATE_TEST_SUITE_P(Cases, RedirectRule, ::testing::ValuesIn(redirectCases),
                         [](const ::testing::TestParamInfo<RedirectCase> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(RedirectRule, originsAreSchemeHostAndPortWithTheDefaultFilledIn)
{
    EXPECT_EQ(originOf("HTTP://Service.Example/a?b"), "http/service.example/80/");
    EXPECT_EQ(originOf("https://service.example:8443"), "https/service.example/8443/");
    EXPECT_EQ(originOf("not a url"), "");
}

} // namespace
} // namespace ftq
