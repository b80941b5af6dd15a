#pragma once

#include <string>
#include <string_view>
#include <vector>

// The look-up and binding endpoints' replies and the demo keys they know, as plain data.
namespace ftq::standin {

inline constexpr char lookupPath[] = "/AppleSearch.php";
inline constexpr char bindingPath[] = "/KeyBinding.php";

// A device's activation record, in UTF-8.
struct Device
{
    std::string serial;
    std::string firstActivation;
    std::string lastActivation;
    std::string model;
    std::string faceTime;
    int lookupsLeft = 0;
};

enum class KeyKind {
    bound,   // answers with its device's record
    unbound, // answers "unbound" until it is bound, then with the record of the bound serial
    wait,    // always asks for patience
    other,   // an answer the client knows no marker of
};

struct DemoKey
{
    std::string key;
    KeyKind kind;
    std::string summary;
    Device device;
};

const std::vector<DemoKey> &demoKeys();
const DemoKey *findDemoKey(std::string_view key);

// Replies as the look-up endpoint sends them: every character beyond ASCII as a \u escape.
std::string recordReply(const Device &device);
std::string unboundReply();
std::string pleaseWaitReply();
std::string invalidKeyReply();
std::string otherReply();

// Replies as the binding endpoint sends them: UTF-8, percent-encoded.
std::string boundReply();
std::string alreadyBoundReply();
std::string bindingRefusedReply();

// The value of `name` in a form body ("a=1&b=2"), taken as it stands.
std::string formValue(std::string_view body, std::string_view name);

} // namespace ftq::standin
