#pragma once

#include "flows/reply_limits.h"

#include <cstddef>
#include <string>

// Whether the internet can be reached: the system must report a network, and the home page of a
// well-known site must answer.
namespace ftq {

// Passes when a network interface other than loopback is up (or `address` itself is on
// loopback, so a local stand-in of the site needs no network) and `address` answers with any
// HTTP reply within `limitSeconds`. The reply is read and dropped; one longer than `replyLimit`
// bytes fails the test.
bool testConnection(std::string address, int limitSeconds,
                    std::size_t replyLimit = replyLimits::connectionTest);

// Whether the system has a network interface other than loopback that is up and running.
bool systemIsConnected();

} // namespace ftq
