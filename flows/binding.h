#pragma once

#include <string>
#include <string_view>

// The key binding's decisions. Texts are code page 936.
namespace ftq {

// "Number=" and the serial number or IMEI, then "&Key=" and the key, both as typed.
std::string bindingBody(std::string_view serial, std::string_view key);

enum class BindingOutcome {
    bound,        // "True" anywhere in the reply
    alreadyBound, // the key serves another device
    other,        // shown to the user as it came
};

BindingOutcome bindingOutcome(std::string_view decodedReply);

} // namespace ftq
