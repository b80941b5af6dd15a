/*
 * Turns the caller's CRLF-separated header text into curl's header list. buildRequestHeaders adds
 * the defaults the text lacks, and curlHeaderLines splits the result into lines and adds markers
 * that switch off curl's own headers. redirectHeaderLines prunes that list for each redirect that
 * is followed, and userAgentOf takes the agent out separately.
 */
#include "web/request_headers.h"

#include "text/markers.h"
#include "web/request_url.h"

namespace ftq {

namespace {

bool containsNoCase(std::string_view text, std::string_view what)
{
    return findText(text, what, 1, true) > 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The comparison runs on a slice as long as the prefix, so only a match at its start can
    // count.
    return text.size() >= prefix.size() &&
           findText(text.substr(0, prefix.size()), prefix, 1, true) == 1;
}

// Whether a line of curl's header list is the header `name`: "Name: value", "Name;" or "Name:".
bool isHeaderNoCase(std::string_view line, std::string_view name)
{
    // "Cookie: a=1" and "Cookie;" match Cookie, but "Cookies: a" does not, as the character after
    // the name must be a colon or a semicolon.
    return line.size() > name.size() && (line[name.size()] == ':' || line[name.size()] == ';') &&
           startsWithNoCase(line, name);
}

// What curl takes for a header without a value: nothing but ASCII white space after the colon.
// A full-width blank is a value like any other and goes out as given.
bool hasNoValue(std::string_view afterColon)
{
    return afterColon.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

} // namespace

std::string userAgentOf(std::string_view headers)
{
    if (!containsNoCase(headers, "User-Agent:"))
        return std::string(defaultUserAgent);
    // The agent is the rest of its line, with blanks trimmed.
    return std::string(trimBlanks(textBetween(headers, "User-Agent:", "\r\n")));
}

std::string buildRequestHeaders(std::string_view url, std::string_view method,
                                std::string_view headers, size_t bodySize,
                                std::string_view cookieText)
{
    std::string built(headers);
    if (!containsNoCase(built, "Accept")) {
        built += "Accept: image/gif, image/bmp, image/x-xbitmap, image/jpeg, image/pjpeg, "
                 "application/x-shockwave-flash, application/vnd.ms-excel, "
                 "application/vnd.ms-powerpoint, application/msword, */*\r\n";
    }
    // A RefererNo marker in the caller's text stops the default Referer, which is the request's
    // own URL, and the marker's text is cut out so that it is not sent.
    if (containsNoCase(built, "RefererNo")) {
        const size_t marker = built.find("RefererNo");
        if (marker != std::string::npos)
            built.erase(marker, std::string_view("RefererNo").size());
    } else if (!containsNoCase(built, "Referer")) {
        built += "Referer: ";
        built += url;
        built += "\r\n";
    }
    if (!containsNoCase(built, "Accept-Language"))
        built += "Accept-Language: zh-cn\r\n";

    // Cookie text is written only for the two methods that performRequest sends.
    const bool sendsCookies = !cookieText.empty() && (method == "GET" || method == "POST");
    if (method == "POST" && bodySize > 0) {
        if (!containsNoCase(built, "Content-Type"))
            built += "Content-Type: application/x-www-form-urlencoded\r\n";
        if (!containsNoCase(built, "Content-Length"))
            built += "Content-Length: " + std::to_string(bodySize) + "\r\n";
    }
    if (sendsCookies) {
        built += "Cookie: ";
        built += cookieText;
        // The extra blank line becomes an empty line, which curlHeaderLines skips.
        built += "\r\n\r\n";
    }
    return built;
}

std::vector<std::string> curlHeaderLines(std::string_view builtHeaders)
{
    std::vector<std::string> lines;
    bool hasAccept = false;
    bool hasContentType = false;
    while (!builtHeaders.empty()) {
        const size_t end = builtHeaders.find("\r\n");
        std::string_view line = builtHeaders.substr(0, end);
        // A last line without CRLF is taken whole and ends the loop.
        builtHeaders.remove_prefix(end == std::string_view::npos ? builtHeaders.size() : end + 2);
        if (line.empty())
            continue;
        hasAccept = hasAccept || startsWithNoCase(line, "Accept:");
        hasContentType = hasContentType || startsWithNoCase(line, "Content-Type:");

        const size_t colon = line.find(':');
        // "X-Foo:  " becomes "X-Foo;", so the empty header is still sent.
        if (colon != std::string_view::npos && hasNoValue(line.substr(colon + 1))) {
            // curl takes "Name:" as "drop this header"; "Name;" sends it with no value.
            lines.push_back(std::string(line.substr(0, colon)) + ";");
        } else {
            lines.emplace_back(line);
        }
    }
    // Without these empty markers curl would add its own Accept and, for a post, its own
    // Content-Type; "Expect:" keeps it from sending Expect: 100-continue before a post body.
    if (!hasAccept)
        lines.emplace_back("Accept:");
    if (!hasContentType)
        lines.emplace_back("Content-Type:");
    lines.emplace_back("Expect:");
    return lines;
}

std::vector<std::string> redirectHeaderLines(std::vector<std::string> lines, bool asGet,
                                             bool sameOrigin)
{
    // Body headers go when the post has become a GET, and Cookie and Authorization go once the
    // target leaves the first origin, empty ones included.
    std::erase_if(lines, [&](const std::string &line) {
        if (asGet &&
            (isHeaderNoCase(line, "Content-Type") || isHeaderNoCase(line, "Content-Length")))
            return true;
        return !sameOrigin &&
               (isHeaderNoCase(line, "Cookie") || isHeaderNoCase(line, "Authorization"));
    });
    return lines;
}

} // namespace ftq
