#pragma once

#include <chrono>
#include <mutex>

// A lock that has a cache line of its own, so the jobs spinning on it do not slow
// whatever would otherwise share the line with it.
class alignas(64) TFixCriticalSection
{
public:
    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    // A job waits in slices, so that a job cancelled while it waits ends at once.
    bool try_lock_for(std::chrono::milliseconds ms) { return m_mutex.try_lock_for(ms); }
    void unlock() { m_mutex.unlock(); }

    // The process-wide printer lock: jobs that print to a port hold it for their
    // whole run, so their output never interleaves. It lives until the process ends.
    static TFixCriticalSection &travaImpressora();

private:
    std::timed_mutex m_mutex;
};

static_assert(alignof(TFixCriticalSection) == 64 && sizeof(TFixCriticalSection) % 64 == 0,
              "the printer lock must occupy whole cache lines");
