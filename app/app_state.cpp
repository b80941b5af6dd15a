#include "app/app_state.h"

#include <mutex>

namespace ftq {
namespace {

struct AppState
{
    std::vector<WindowEntry> windowCensus;
    std::string currentVersion;
    std::string resultPattern;
};

// The state and its lock are never destroyed: no static destructor runs under a thread that is
// still on its way out when the process exits. releaseAppState gives the members' memory back.
struct Guarded
{
    std::mutex lock;
    AppState state;
};

Guarded &guarded()
{
    static Guarded *const instance = new Guarded;
    return *instance;
}

// The state, locked for as long as the result lives.
class Locked
{
public:
    Locked() : m_lock(guarded().lock) {}
    AppState *operator->() { return &guarded().state; }
    AppState &operator*() { return guarded().state; }

private:
    std::scoped_lock<std::mutex> m_lock;
};

} // namespace

void initAppState()
{
    *Locked() = AppState{};
}

void releaseAppState()
{
    Locked state;
    // Swapping with empty values gives the memory back, which clear() would keep.
    std::vector<WindowEntry>().swap(state->windowCensus);
    std::string().swap(state->currentVersion);
    std::string().swap(state->resultPattern);
}

std::string currentVersion()
{
    return Locked()->currentVersion;
}

void setCurrentVersion(std::string version)
{
    Locked()->currentVersion = std::move(version);
}

std::string resultPattern()
{
    return Locked()->resultPattern;
}

void setResultPattern(std::string pattern)
{
    Locked()->resultPattern = std::move(pattern);
}

void appendToCensus(WindowEntry entry)
{
    Locked()->windowCensus.push_back(std::move(entry));
}

std::vector<WindowEntry> takeCensusEntries()
{
    std::vector<WindowEntry> taken;
    taken.swap(Locked()->windowCensus);
    return taken;
}

std::size_t censusSize()
{
    return Locked()->windowCensus.size();
}

} // namespace ftq
