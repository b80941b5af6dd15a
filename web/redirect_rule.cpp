/*
 * Decides each redirect's next step by comparing origin strings (scheme, host and port from curl's
 * URL parser), so that a form post never leaves TLS and is sent again only to its first site.
 */
#include "web/redirect_rule.h"

#include <curl/curl.h>

#include <algorithm>

namespace ftq {

namespace {

bool isHttps(const std::string &origin)
{
    // Origins are built as "scheme/host/port/", so this prefix tests the scheme alone.
    return origin.starts_with("https/");
}

} // namespace

std::string originOf(const std::string &url)
{
    std::string origin;
    CURLU *parts = curl_url();
    if (parts && curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
            char *value = nullptr;
            if (curl_url_get(parts, part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
                origin.clear();
                break;
            }
            origin += value;
            origin += '/';
            curl_free(value);
        }
    }
    curl_url_cleanup(parts);
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; });
    return origin;
}

RedirectMove redirectMove(int status, bool posting, bool beganAsPost, const std::string &firstUrl,
                          const std::string &from, const std::string &to)
{
    const std::string target = originOf(to);
    // Checked first, so a downgrade is refused even after an earlier 303 has turned the post into
    // a GET.
    if (beganAsPost && isHttps(originOf(from)) && !isHttps(target))
        return RedirectMove::Refuse;
    if (!posting || status == 301 || status == 302 || status == 303)
        return RedirectMove::Get;
    const std::string first = originOf(firstUrl);
    return !first.empty() && target == first ? RedirectMove::Repost : RedirectMove::Refuse;
}

} // namespace ftq
