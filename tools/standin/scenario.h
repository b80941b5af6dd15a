#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the stand-in of the remote side behaves: one named scenario, plain data.
namespace ftq::standin {

// The update page's six fields, in UTF-8; the page is served in code page 936.
struct UpdateFields
{
    std::string pageVersion;
    std::string latestVersion;
    std::string updateText;
    std::string forceFlag;
    std::string downloadAddress; // a path ("/...") is put after the stand-in's own address
    std::string resultPattern;
};

struct Scenario
{
    std::string name;
    std::string summary;
    std::optional<UpdateFields> update; // none: a page without any marked field
    bool latestAfterTag = true;         // whether 最新｛ directly follows a tag's ">"
    int pageDelaySeconds = 0;           // the update page answers this much later
    bool pageSilent = false;            // the update page never answers
    bool homeSilent = false;            // the connection-test page never answers
    int lookupIntervalSeconds = 10;     // a key looked up again sooner is asked to wait
    int replyDelayMs = 0;               // look-ups and bindings answer this much later
    bool faults = false;                // look-ups and bindings meet a random fault each
    int stallSeconds = 3;               // how long a stalled reply holds back
    // When set, each look-up and binding answered appends a line to this file.
    std::string journalPath = {};
};

// The scenarios the stand-in knows by name; the first is the default.
const std::vector<Scenario> &scenarios();
const Scenario *findScenario(std::string_view name);

// The update page of `scenario`, in code page 936; `base` is the stand-in's own address.
std::string updatePage(const Scenario &scenario, const std::string &base);

// The six-group pattern that cuts the look-up report out of a query reply: serial number or IMEI,
// first activation, last restore-and-activate, model, FaceTime number, look-ups left.
inline constexpr char reportPattern[] =
    "序列号：(.*?)\\s*首次激活：(.*?)\\s*最后激活：(.*?)\\s*设备型号：(.*?)\\s*"
    "FaceTime号码：(.*?)\\s*剩余次数：(\\d+)";

} // namespace ftq::standin
