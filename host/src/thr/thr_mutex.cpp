/*
 * Wraps std::mutex with a record of the owning thread, so that misuse is reported and a thread can
 * ask whether it holds a lock. Create, destroy, lock and unlock also feed process-wide counts kept
 * under a mutex of their own.
 */
#include <thr/thr_mutex.h>

#include <msg/msg_internal_error.h>

#include "sim/configuration_run.h"

#include <atomic>
#include <mutex>
#include <thread>

struct THR_MUTEX {
    std::mutex mutex;
    // The default thread id means that no thread holds the mutex.
    std::atomic<std::thread::id> owner{};
};

namespace {

sim::mutex_counts_t& l_counts()
{
    static sim::mutex_counts_t counts;
    return counts;
}

std::mutex& l_counts_mutex()
{
    static std::mutex m;
    return m;
}

void l_count(unsigned sim::mutex_counts_t::*field)
{
    const std::lock_guard<std::mutex> guard(l_counts_mutex());
    ++(l_counts().*field);
}

void l_check(bool condition, const char* text, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(text, "THR", "thr_mutex", line);
}

} // namespace

THR_MUTEX_HANDLE thr_mutex_create()
{
    l_count(&sim::mutex_counts_t::created);
    return new THR_MUTEX();
}

void thr_mutex_destroy(THR_MUTEX_HANDLE mutex)
{
    if (mutex == nullptr)
        return;
    l_check(mutex->owner.load() == std::thread::id(), "!held", __LINE__);
    l_count(&sim::mutex_counts_t::destroyed);
    delete mutex;
}

void thr_mutex_lock(THR_MUTEX_HANDLE mutex)
{
    l_check(mutex != nullptr, "mutex != nullptr", __LINE__);
    // Locking a std::mutex again on the thread that holds it is undefined, so this is checked
    // before the call.
    l_check(mutex->owner.load() != std::this_thread::get_id(), "!held by this thread", __LINE__);
    mutex->mutex.lock();
    // Stored after the lock is taken, so only the holder writes its id here.
    mutex->owner.store(std::this_thread::get_id());
    l_count(&sim::mutex_counts_t::locks);
}

void thr_mutex_unlock(THR_MUTEX_HANDLE mutex)
{
    l_check(mutex != nullptr, "mutex != nullptr", __LINE__);
    l_check(mutex->owner.load() == std::this_thread::get_id(), "held by this thread", __LINE__);
    // Cleared while the mutex is still held; after the unlock it could wipe the id of the next
    // holder.
    mutex->owner.store(std::thread::id());
    mutex->mutex.unlock();
    l_count(&sim::mutex_counts_t::unlocks);
}

bool thr_mutex_is_held(THR_MUTEX_HANDLE mutex)
{
    return mutex != nullptr && mutex->owner.load() == std::this_thread::get_id();
}

namespace sim {

mutex_counts_t mutex_counts()
{
    const std::lock_guard<std::mutex> guard(l_counts_mutex());
    return l_counts();
}

void mutex_counts_reset()
{
    const std::lock_guard<std::mutex> guard(l_counts_mutex());
    l_counts() = mutex_counts_t();
}

} // namespace sim
