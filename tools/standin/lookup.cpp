#include "tools/standin/lookup.h"

#include "text/codepage.h"

#include <cstdio>

namespace ftq::standin {
namespace {

// Every demo device shares the same dates and FaceTime number; only the serial, the model and the
// count of look-ups left differ.
Device device(std::string serial, std::string model, int lookupsLeft)
{
    return {std::move(serial), "2023-05-01 10:22:31", "2024-01-15 08:00:00",
            std::move(model),  "+86 138 0013 8000",   lookupsLeft};
}

std::string unicodeEscaped(std::string_view utf8Text)
{
    std::string out;
    for (const char16_t unit : toUtf16(utf8Text, codepage::utf8)) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out;
}

std::string percentEncoded(std::string_view utf8Text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : utf8Text) {
        const auto byte = static_cast<unsigned char>(c);
        // The unreserved characters of RFC 3986 pass unchanged. Every other byte becomes %XX in
        // upper-case hex, including each byte of a multi-byte UTF-8 character, so a space becomes
        // "%20".
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= 'a' && byte <= 'z') || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

} // namespace

const std::vector<DemoKey> &demoKeys()
{
    // Built once, on the first call; the pointers findDemoKey returns into this table stay valid
    // for the rest of the program. DEMO-WAIT and DEMO-OTHER carry an empty device because their
    // replies never show one.
    static const std::vector<DemoKey> all{
        {"DEMO-RECORD", KeyKind::bound, "bound: the activation record of its device",
         device("F2LXK0ABHG7F", "iPhone 14 Pro 深空黑色", 97)},
        {"DEMO-UNBOUND", KeyKind::unbound,
         "not bound: the client offers the binding; once bound, the record of that serial",
         device("", "iPhone 13 午夜色", 20)},
        {"DEMO-WAIT", KeyKind::wait, "the service asks for a pause between look-ups", {}},
        {"DEMO-OTHER", KeyKind::other, "an answer the client does not know", {}},
    };
    return all;
}

const DemoKey *findDemoKey(std::string_view key)
{
    for (const DemoKey &demo : demoKeys()) {
        if (demo.key == key)
            return &demo;
    }
    return nullptr;
}

std::string recordReply(const Device &device)
{
    // Code 0 together with a FirstActivateTime field marks a record; onLookup looks for that field
    // name to journal "record". The result text carries the labels that reportPattern reads.
    return unicodeEscaped("{\"code\":0,\"FirstActivateTime\":\"" + device.firstActivation +
                          "\",\"result\":\"序列号：" + device.serial + " 首次激活：" +
                          device.firstActivation + " 最后激活：" + device.lastActivation +
                          " 设备型号：" + device.model + " FaceTime号码：" + device.faceTime +
                          " 剩余次数：" + std::to_string(device.lookupsLeft) + "\"}");
}

std::string unboundReply()
{
    return unicodeEscaped("{\"code\":1,\"msg\":\"key未绑定\"}");
}

std::string pleaseWaitReply()
{
    return unicodeEscaped("{\"code\":2,\"msg\":\"请稍候再进行查询\"}");
}

std::string invalidKeyReply()
{
    return unicodeEscaped("{\"code\":3,\"msg\":\"请输入有效的key\"}");
}

std::string otherReply()
{
    return unicodeEscaped("{\"code\":500,\"msg\":\"系统维护中，暂停服务\"}");
}

std::string boundReply()
{
    // Left unencoded; onBinding looks for "True" to journal "bound".
    return "True";
}

std::string alreadyBoundReply()
{
    return percentEncoded("该key已经被绑定");
}

std::string bindingRefusedReply()
{
    return percentEncoded("key无效，绑定失败");
}

// Splits on '&' and returns the value of the first pair whose name matches exactly and is followed
// by '='. The value is not percent-decoded. An absent name and an empty value both give "". For
// "Key=DEMO-WAIT&Number=1" and "Number", the first pair fails and the second gives "1"; "Keys=x"
// never matches "Key".
std::string formValue(std::string_view body, std::string_view name)
{
    std::size_t start = 0;
    // "<=" makes the loop visit an empty body once, as well as the empty pair after a trailing
    // '&'. After the last pair, start is body.size() + 1 and the loop ends.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        start = end + 1;
    }
    return {};
}

} // namespace ftq::standin
