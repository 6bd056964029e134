// The delay-chain library as the host uses it: loaded with dlopen, called by its C++ names.
#include <sim/journal.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DelayChain, LoadsWithItsMemoryTagAndSucceedsForEveryFamily)
{
    // RTLD_NOW resolves every symbol at load, so one the host fails to provide shows up here with
    // dlerror's text, not at a later call.
    void* handle = dlopen(SKEWTRIM_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto tags = sim::live_memory_tags();
    EXPECT_NE(std::find(tags.begin(), tags.end(), "CPLL_DC"), tags.end());

    using CTOR = void (*)(void*, int);
    using OP = bool (*)(void*);
    // These are Itanium ABI mangled names. A constructor or member function takes the object
    // pointer as its first argument, which lets plain function pointers call them.
    auto ctor = reinterpret_cast<CTOR>(dlsym(handle, "_ZN19CPLL_DELAY_CHAIN_OPC1E15DEV_FAMILY_ENUM"));
    auto op = reinterpret_cast<OP>(
        dlsym(handle, "_ZN19CPLL_DELAY_CHAIN_OP47set_all_pll_delay_chains_for_basic_compensationEv"));
    ASSERT_NE(ctor, nullptr);
    ASSERT_NE(op, nullptr);

    sim::journal().reset();
    for (int family : {0, 15, 28, 29, 44, 52, 54, 66, -1}) {
        SCOPED_TRACE(family);
        // Raw storage for the constructor to fill: the object must fit in 8 bytes, and no
        // destructor is run on it.
        alignas(8) unsigned char object[8] = {};
        ctor(object, family);
        EXPECT_TRUE(op(object));
        EXPECT_TRUE(op(object));   // every call
    }
    // Nothing was posted, edited or read.
    EXPECT_TRUE(sim::journal().messages.empty());
    EXPECT_TRUE(sim::journal().settings.empty());
    EXPECT_TRUE(sim::journal().events.empty());
}

TEST(Clockseat, LoadsThroughDlopenAndRegistersItsMessages)
{
    // Loading a library that is already in the process does not run its initialisers again, so the
    // count grows by 45 only on the first load.
    const size_t before = sim::registered_message_ids().size();
    void* handle = dlopen(CLOCKSEAT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_EQ(sim::registered_message_ids().size(), before + 45);
}

} // namespace
