#pragma once

#include "web/exchange_record.h"

#include <atomic>
#include <cstddef>

// One HTTP exchange, run on a worker thread: the request comes in an exchange record, and the
// reply goes back into the same record (slot 0 the body, slot 1 the received cookies, slot 5 the
// raw reply header block). The caller hands the record over and takes it back only after the
// worker has ended.
namespace ftq {

// When `cancelled` becomes true the transfer stops soon after; the record is still written. A
// reply body longer than `replyLimit` bytes (announced so, or on its way), a header block beyond
// its own bound, or a redirect that a form post must not follow ends the exchange as a failed
// one: no body, no header block, no cookies, as when the server cannot be reached.
void httpExchange(ExchangeRecord &record, const std::atomic<bool> &cancelled,
                  std::size_t replyLimit);

} // namespace ftq
