/*
 * Checks the stop flag and the deadline, then sets when spend next calls this.
 */
#include "regex/limits.h"

namespace ftq::regex {

bool Work::look()
{
    if (!m_ended)
        m_ended = m_stop.load(std::memory_order_relaxed) || Clock::now() >= m_deadline;
    m_nextLook = m_ended ? 0 : m_spent + lookEvery;
    return !m_ended;
}

} // namespace ftq::regex
