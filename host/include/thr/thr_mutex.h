// Mutexes of the host's thread library. A handle from thr_mutex_create stays valid until
// thr_mutex_destroy. Locks do not nest: locking a mutex the calling thread already holds is the
// internal error "!held by this thread" (tag "THR") rather than a deadlock, and unlocking one it
// does not hold is "held by this thread". Locks and unlocks are counted (sim::mutex_counts).
#pragma once

struct THR_MUTEX;
using THR_MUTEX_HANDLE = THR_MUTEX*;

THR_MUTEX_HANDLE thr_mutex_create();
void thr_mutex_destroy(THR_MUTEX_HANDLE mutex);
void thr_mutex_lock(THR_MUTEX_HANDLE mutex);
void thr_mutex_unlock(THR_MUTEX_HANDLE mutex);
// Whether the calling thread holds the mutex.
bool thr_mutex_is_held(THR_MUTEX_HANDLE mutex);

// A mutex for the life of the object: created by the constructor, destroyed by the destructor.
class THR_MUTEX_OBJ {
public:
    THR_MUTEX_OBJ() : m_handle(thr_mutex_create()) {}
    ~THR_MUTEX_OBJ() { thr_mutex_destroy(m_handle); }
    THR_MUTEX_OBJ(const THR_MUTEX_OBJ&) = delete;
    THR_MUTEX_OBJ& operator=(const THR_MUTEX_OBJ&) = delete;

    THR_MUTEX_HANDLE get() const { return m_handle; }
    operator THR_MUTEX_HANDLE() const { return m_handle; }

private:
    THR_MUTEX_HANDLE m_handle;
};
