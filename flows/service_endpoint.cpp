/*
 * Builds the look-up service's two endpoints from the build-time base address, and posts a form to
 * an endpoint through the web request with that endpoint's timeout and reply limit.
 */
#include "flows/service_endpoint.h"

#include "flows/reply_limits.h"
#include "flows/service_addresses.h"
#include "web/web_request.h"

namespace ftq {

ServiceEndpoint queryEndpoint()
{
    // No timeout is given, so the web request's own applies; the reply is capped at the look-up
    // limit.
    return {std::string(serviceBase) + "/AppleSearch.php", std::nullopt, replyLimits::lookup};
}

ServiceEndpoint bindingEndpoint()
{
    return {std::string(serviceBase) + "/KeyBinding.php", std::nullopt, replyLimits::binding};
}

std::string postForm(const ServiceEndpoint &endpoint, std::string body)
{
    WebRequestOptions options;
    options.method = 1;
    options.body = std::move(body);
    options.timeoutSeconds = endpoint.timeoutSeconds;
    options.replyLimit = endpoint.replyLimit;
    std::string url = endpoint.url;
    return webRequest(url, options);
}

} // namespace ftq
