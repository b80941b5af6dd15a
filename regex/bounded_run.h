#pragma once

#include "regex/execution.h"

#include <chrono>
#include <memory>
#include <optional>

namespace ftq::regex {

// Runs `input`'s pattern over its subject on one of the regex layer's long-lived workers and
// waits at most `limit`, a thread with a Qt event loop processing its events meanwhile (after a
// first few milliseconds, in which most runs end). The worker holds its own share of the input,
// so nothing of the caller's is touched once the wait is over. At the deadline the run is
// stopped, and its worker is free again well before it could take another. Empty, with the
// reason in `failure`, when the run gave no answer in time or at all.
std::optional<MatchList> runBounded(std::shared_ptr<const Execution> input,
                                    std::chrono::milliseconds limit, Failure &failure);

// Runs handed to the workers and not yet ended, queued ones included.
int pendingRuns();

} // namespace ftq::regex
