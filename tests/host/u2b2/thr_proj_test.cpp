/*
 * Checks the mutex functions, the current project with its design namespace, and the framework
 * instance with its facade. Mutex use is observed through counters shared by all mutexes and
 * through the internal errors that wrong use raises. The project and framework tests set global
 * pointers to local objects and put them back to null, the state in which they expect to find
 * them.
 */
#include "u2b2_test_support.h"

#include <cmp/cmp_facade.h>
#include <hdb/hdb_namespace.h>
#include <proj/proj_project.h>
#include <thr/thr_mutex.h>
#include <zcu/zcu_framework.h>
#include <zhd/zhd.h>

#include "sim/configuration_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using u2b2_test::internal_error_text;

TEST(ThrMutex, LocksAndUnlocksAreCounted)
{
    sim::mutex_counts_reset();
    {
        // The inner scope ends the mutex's life before the counters are read, so destroyed is
        // already 1.
        const THR_MUTEX_OBJ mutex;
        EXPECT_FALSE(thr_mutex_is_held(mutex));
        thr_mutex_lock(mutex);
        EXPECT_TRUE(thr_mutex_is_held(mutex));
        thr_mutex_unlock(mutex);
        thr_mutex_lock(mutex);   // a second lock after the unlock does not block
        thr_mutex_unlock(mutex);
        EXPECT_FALSE(thr_mutex_is_held(mutex));
    }
    const sim::mutex_counts_t counts = sim::mutex_counts();
    EXPECT_EQ(counts.created, 1u);
    EXPECT_EQ(counts.destroyed, 1u);
    EXPECT_EQ(counts.locks, 2u);
    EXPECT_EQ(counts.unlocks, 2u);
}

TEST(ThrMutex, NestingAndStrayUnlocksAreInternalErrors)
{
    const THR_MUTEX_OBJ mutex;
    EXPECT_EQ(internal_error_text([&] { thr_mutex_unlock(mutex); }), "held by this thread");
    thr_mutex_lock(mutex);
    // A second lock by the holder is reported instead of waiting forever, and the mutex stays
    // held, so the unlock below is still due.
    EXPECT_EQ(internal_error_text([&] { thr_mutex_lock(mutex); }), "!held by this thread");
    thr_mutex_unlock(mutex);
}

TEST(ThrMutex, AnotherThreadWaitsForTheUnlock)
{
    const THR_MUTEX_OBJ mutex;
    std::atomic<bool> entered{false};
    thr_mutex_lock(mutex);
    std::thread other([&] {
        thr_mutex_lock(mutex);
        entered = true;
        thr_mutex_unlock(mutex);
    });
    // The pause gives the other thread time to reach its lock. If it starts late the check still
    // passes, because entered cannot become true before the unlock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    thr_mutex_unlock(mutex);
    // Joining first makes sure the other thread has finished before entered is read.
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(Project, CurrentProjectAndItsDesignNamespace)
{
    EXPECT_EQ(PROJ_PROJECT::m_current, nullptr);
    PROJ_PROJECT project;
    PROJ_PROJECT::m_current = &project;
    EXPECT_TRUE(PROJ_PROJECT::m_current->is_open());
    project.set_open(false);
    EXPECT_FALSE(PROJ_PROJECT::m_current->is_open());
    // The project is a local object, so the global pointer must be cleared before the test
    // returns.
    PROJ_PROJECT::m_current = nullptr;

    ZHD_DESIGN* design = ZHD_ROOT::get()->get_design("");
    ASSERT_NE(design, nullptr);
    HDB_NAMESPACE* ns = design->get_namespace(design->get_hdb_namespace());
    ASSERT_NE(ns, nullptr);
    EXPECT_EQ(ns->get_name(), "top");
    // Asking for the same name gives the same namespace object, not an equal copy.
    EXPECT_EQ(ns, HDB_NAMESPACE::use("top"));
    EXPECT_EQ(design->get_namespace("elsewhere"), nullptr);
}

TEST(Project, TheFrameworkAndItsFacade)
{
    EXPECT_EQ(ZCU_FRAMEWORK::get_zcu_instance(), nullptr);
    // Declared before the framework, the facade is destroyed after it and outlives the pointer the
    // framework is given.
    CMP_FACADE facade(HDB_NAMESPACE::use("facade_design"));
    ZCU_FRAMEWORK framework;
    sim::set_zcu_instance(&framework);
    EXPECT_EQ(ZCU_FRAMEWORK::get_zcu_instance(), &framework);
    EXPECT_EQ(ZCU_FRAMEWORK::get_zcu_instance()->get_facade(), nullptr);
    framework.set_facade(&facade);
    EXPECT_EQ(ZCU_FRAMEWORK::get_zcu_instance()->get_facade()->get_hdb_namespace()->get_name(), "facade_design");
    sim::set_zcu_instance(nullptr);
}

} // namespace
