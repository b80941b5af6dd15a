#include "web/curl_session.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ftq {

namespace {

// Idle handles kept per kind: enough for a call nested in another, few enough to hold little.
constexpr size_t poolSize = 4;

// How long a waiting transfer sleeps at most, as curl's own perform does. Its sockets, curl's
// timers and a cancellation wake it sooner.
constexpr int pollMs = 1000;

struct Session
{
    CURLSH *share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::mutex poolMutex;
    std::vector<CURL *> automaticPool;
    std::vector<CURL *> suppressedPool;
    // The transfers under way, by their cancel flags, so that a cancellation can wake them.
    std::mutex runningMutex;
    std::vector<std::pair<const std::atomic<bool> *, CURLM *>> running;

    std::vector<CURL *> &pool(CookieUse use)
    {
        return use == CookieUse::Automatic ? automaticPool : suppressedPool;
    }
};

void lockData(CURL *, curl_lock_data data, curl_lock_access, void *session)
{
    static_cast<Session *>(session)->locks[static_cast<size_t>(data)].lock();
}

void unlockData(CURL *, curl_lock_data data, void *session)
{
    static_cast<Session *>(session)->locks[static_cast<size_t>(data)].unlock();
}

// Made once, thread-safely, and never destroyed: a worker abandoned at its deadline may still be
// inside curl while the process exits.
Session &session()
{
    static Session *const instance = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto *s = new Session;
        s->share = curl_share_init();
        curl_share_setopt(s->share, CURLSHOPT_LOCKFUNC, lockData);
        curl_share_setopt(s->share, CURLSHOPT_UNLOCKFUNC, unlockData);
        curl_share_setopt(s->share, CURLSHOPT_USERDATA, s);
        curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        // Not CURL_LOCK_DATA_CONNECT: curl does not support a shared connection cache across
        // concurrent threads, and nested calls run workers at once. Pooled handles keep their
        // own connections instead.
        return s;
    }();
    return *instance;
}

CURLM *multiOf(CURL *handle)
{
    void *multi = nullptr;
    curl_easy_getinfo(handle, CURLINFO_PRIVATE, &multi);
    return static_cast<CURLM *>(multi);
}

} // namespace

CURL *takeHandle(CookieUse use, bool &fresh)
{
    Session &s = session();
    CURL *handle = nullptr;
    {
        std::lock_guard lock(s.poolMutex);
        std::vector<CURL *> &pool = s.pool(use);
        if (!pool.empty()) {
            handle = pool.back();
            pool.pop_back();
        }
    }
    fresh = handle == nullptr;
    if (fresh) {
        // Each handle runs in a multi handle of its own, which keeps its connections between
        // requests and lets a transfer wait for its sockets and for cancellation at once.
        handle = curl_easy_init();
        CURLM *multi = curl_multi_init();
        if (!handle || !multi) {
            curl_easy_cleanup(handle);
            curl_multi_cleanup(multi);
            return nullptr;
        }
        curl_easy_setopt(handle, CURLOPT_SHARE, s.share);
        curl_easy_setopt(handle, CURLOPT_PRIVATE, multi);
    }
    return handle;
}

void returnHandle(CURL *handle, CookieUse use)
{
    Session &s = session();
    {
        std::lock_guard lock(s.poolMutex);
        std::vector<CURL *> &pool = s.pool(use);
        if (pool.size() < poolSize) {
            pool.push_back(handle);
            return;
        }
    }
    CURLM *multi = multiOf(handle);
    curl_easy_cleanup(handle);
    curl_multi_cleanup(multi);
}

CURLcode performUntilCancelled(CURL *handle, const std::atomic<bool> &cancelled)
{
    Session &s = session();
    CURLM *multi = multiOf(handle);
    if (curl_multi_add_handle(multi, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    {
        // Known before the flag is first read: a cancellation either is seen below or wakes
        // the poll.
        std::lock_guard lock(s.runningMutex);
        s.running.emplace_back(&cancelled, multi);
    }
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (!cancelled.load(std::memory_order_relaxed)) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (const CURLMsg *message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, pollMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    {
        std::lock_guard lock(s.runningMutex);
        std::erase(s.running, std::pair<const std::atomic<bool> *, CURLM *>(&cancelled, multi));
    }
    // A transfer cut short closes its connection; a finished one stays in the multi handle.
    curl_multi_remove_handle(multi, handle);
    return result;
}

void cancelTransfer(std::atomic<bool> &cancelled)
{
    cancelled = true;
    Session &s = session();
    std::lock_guard lock(s.runningMutex);
    for (const auto &[flag, multi] : s.running)
        if (flag == &cancelled)
            curl_multi_wakeup(multi);
}

void prepareCurl()
{
    session();
}

void storeCookie(std::string_view host, std::string_view name, std::string_view data)
{
    Session &s = session();
    CURL *handle = curl_easy_init();
    if (!handle)
        return;
    curl_easy_setopt(handle, CURLOPT_SHARE, s.share);
    // The domain named last wins over one the cookie names itself, as the store is asked to keep
    // the cookie for the host that was requested.
    std::string line = "Set-Cookie: ";
    line += name;
    line += '=';
    line += data;
    line += "; domain=";
    line += host;
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
    curl_easy_cleanup(handle);
}

} // namespace ftq
