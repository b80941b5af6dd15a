#pragma once

#include <string>

// Replies of the look-up service after decoding (code page 936) and result patterns, shared by
// the benchmarks; node_reference.js builds the same texts.
namespace ftq::bench {

// Filler lines of mixed Chinese and ASCII (or ASCII only), then the fields the pattern cuts out.
inline std::string replyOfSize(size_t size, bool chinese)
{
    const std::string filler = chinese
                                   ? "\"notice\":\"\xB2\xE9\xD1\xAF\xB3\xC9\xB9\xA6 lookup ok "
                                     "\xC7\xEB\xCE\xF0\xD6\xD8\xB8\xB4\",\r\n"
                                   : "\"notice\":\"query succeeded lookup ok do not repeat\",\r\n";
    const std::string fields = "\"SerialNumber\":\"F2LXK0ABHG7F\",\r\n"
                               "\"FirstActivateTime\":\"2023-05-01 10:22:31\",\r\n"
                               "\"LastRestoreTime\":\"2024-01-15 08:00:00\",\r\n"
                               "\"Model\":\"iPhone 14 Pro \xC9\xEE\xBF\xD5\xBA\xDA\xC9\xAB\",\r\n"
                               "\"FaceTimeNumber\":\"+86 138 0013 8000\",\r\n"
                               "\"Remain\":\"\xCA\xA3\xD3\xE0"
                               "97\xB4\xCE\"}";
    std::string reply = "{\"code\":0,\r\n";
    while (reply.size() + filler.size() + fields.size() <= size)
        reply += filler;
    return reply + fields;
}

// Lazy [^]*? between the fields, in the order the reply gives them.
inline const char *const lazyPattern =
    "\"serialnumber\":\"([^\"]*)\"[^]*?\"firstactivatetime\":\"([^\"]*)\"[^]*?"
    "\"lastrestoretime\":\"([^\"]*)\"[^]*?\"model\":\"(.*)\",$[^]*?"
    "\"facetimenumber\":\"([^\"]*)\"[^]*?\xCA\xA3\xD3\xE0(\\d+)\xB4\xCE";

// Each field found by a lookahead from the start of a line, in any order.
inline const char *const lookaheadPattern = "^(?=[\\s\\S]*?\"serialnumber\":\"([^\"]*)\")"
                                            "(?=[\\s\\S]*?\"firstactivatetime\":\"([^\"]*)\")"
                                            "(?=[\\s\\S]*?\"lastrestoretime\":\"([^\"]*)\")"
                                            "(?=[\\s\\S]*?\"model\":\"([^\"]*)\")"
                                            "(?=[\\s\\S]*?\"facetimenumber\":\"([^\"]*)\")"
                                            "(?=[\\s\\S]*?\xCA\xA3\xD3\xE0(\\d+)\xB4\xCE)";

} // namespace ftq::bench
