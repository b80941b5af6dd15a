#include "tools/standin/scenario.h"

#include "text/codepage.h"

namespace ftq::standin {
namespace {

UpdateFields fields(std::string pageVersion, std::string forceFlag,
                    std::string pattern = reportPattern)
{
    return {std::move(pageVersion), "v1.1", "修复查询结果显示不全的问题，加快查询速度",
            std::move(forceFlag), "/download/ftquery-v1.1.zip", std::move(pattern)};
}

// The conversion goes from UTF-8 to UTF-16 and then to code page 936, through the shared codepage
// helpers.
std::string gbk(std::string_view utf8Text)
{
    return fromUtf16(toUtf16(utf8Text, codepage::utf8), codepage::gbk);
}

} // namespace

const std::vector<Scenario> &scenarios()
{
    // The lambda fills a function-local static, so the list is built only once, on the first call,
    // and the language makes that first initialisation thread-safe.
    static const std::vector<Scenario> all = [] {
        std::vector<Scenario> list;
        list.push_back({"current", "the running version is current", fields("v1.0", "1")});
        list.push_back({"offered", "a newer version is offered (force flag 1)", fields("v1.1", "1")});
        list.push_back({"forced", "a newer version is forced (force flag 2)", fields("v1.1", "2")});
        // The empty third argument replaces the default reportPattern, so the page still carries
        // its 匹配【】 field, but with nothing between the brackets.
        list.push_back({"no-pattern", "current, but the pattern field is empty",
                        fields("v1.0", "1", "")});
        // std::nullopt sends updatePage down its else branch, which writes a paragraph without any
        // ｛｝ or 【】 field.
        list.push_back({"unreadable", "the page carries no marked field", std::nullopt});
        Scenario slow{"slow", "current, the update page answers after --delay seconds",
                      fields("v1.0", "1")};
        // This default only holds until main reads --delay, which overrides pageDelaySeconds in
        // any scenario.
        slow.pageDelaySeconds = 5;
        list.push_back(slow);
        Scenario silent{"silent", "the update page never answers", fields("v1.0", "1")};
        silent.pageSilent = true;
        list.push_back(silent);
        Scenario offline{"offline", "the connection-test page never answers", fields("v1.0", "1")};
        offline.homeSilent = true;
        list.push_back(offline);
        Scenario faults{"faults", "current; each look-up and binding meets a random fault",
                        fields("v1.0", "1")};
        faults.faults = true;
        // With an interval of zero, lookupAnswer's "now - last < 0 s" test is never true, so any
        // please-wait answer in this scenario can only come from a random fault.
        faults.lookupIntervalSeconds = 0;
        list.push_back(faults);
        return list;
    }();
    return all;
}

const Scenario *findScenario(std::string_view name)
{
    for (const Scenario &scenario : scenarios()) {
        if (scenario.name == name)
            return &scenario;
    }
    return nullptr;
}

// A blog post whose fields stand as the client's markers expect them: the download address,
// the update text and the force flag one after another, joined by their shared marker texts.
std::string updatePage(const Scenario &scenario, const std::string &base)
{
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"gbk\">"
                       "<title>查询器 软件公告</title></head>\n<body><div class=\"post\">\n"
                       "<h2>软件公告</h2>\n";
    if (scenario.update) {
        const UpdateFields &f = *scenario.update;
        const std::string address =
            f.downloadAddress.starts_with("/") ? base + f.downloadAddress : f.downloadAddress;
        page += "<p>当前｛" + f.pageVersion + "｝版本</p>\n";
        // When latestAfterTag is false, a space goes between "<p>" and 最新｛, so that marker no
        // longer follows the tag's ">" directly.
        page += scenario.latestAfterTag ? "<p>" : "<p> ";
        page += "最新｛" + f.latestVersion + "｝版本</p>\n";
        page += "<p>更新｛" + address + "｝地址<br  />历史｛" + f.updateText +
                "｝内容<br  />强制｛" + f.forceFlag + "｝更新</p>\n";
        // The pattern sits between 【】 rather than ｛｝, so its own text may contain braces without
        // ending the field.
        page += "<p>匹配【" + f.resultPattern + "】文本</p>\n";
    } else {
        page += "<p>文章不存在或已被删除。</p>\n";
    }
    page += "</div></body></html>\n";
    // Converting last keeps the bytes in line with the page's meta charset and with the
    // "charset=gbk" that onUpdatePage sends.
    return gbk(page);
}

} // namespace ftq::standin
