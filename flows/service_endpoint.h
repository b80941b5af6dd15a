#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Where a flow posts its form, how long it waits for the answer and how long an answer may be.
namespace ftq {

struct ServiceEndpoint
{
    std::string url;
    std::optional<int> timeoutSeconds;     // the web request's own 60 s when not given
    std::optional<std::size_t> replyLimit; // bytes; the web request's own when not given
};

// The look-up service's two endpoints at the build-time address, each with its reply limit.
ServiceEndpoint queryEndpoint();
ServiceEndpoint bindingEndpoint();

// Posts `body` and returns the reply bytes; waits with the calling thread's events running.
std::string postForm(const ServiceEndpoint &endpoint, std::string body);

} // namespace ftq
