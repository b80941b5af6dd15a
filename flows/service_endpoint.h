#pragma once

#include <optional>
#include <string>

// Where a flow posts its form and how long it waits for the answer.
namespace ftq {

struct ServiceEndpoint
{
    std::string url;
    std::optional<int> timeoutSeconds; // the web request's own 60 s when not given
};

// The look-up service's two endpoints at the build-time address.
ServiceEndpoint queryEndpoint();
ServiceEndpoint bindingEndpoint();

// Posts `body` and returns the reply bytes; waits with the calling thread's events running.
std::string postForm(const ServiceEndpoint &endpoint, std::string body);

} // namespace ftq
