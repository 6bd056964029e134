// A hash set of handles: nonzero 32-bit numbers that stand for objects the caller keeps (atom ids,
// indices of names), found by a key the caller compares a handle's object against. A slot holds
// the handle and its hash, 8 bytes, and nothing of the key: a table of names holds no text, and a
// lookup touches one slot array and the objects it compares.
//
// Assumes: the hash of a stored handle does not change (its key stays what it was when stored).
// Handles whose objects are gone may stay stored; the caller's match refuses them, and growth
// drops those the caller's liveness test refuses.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sim {

// The hash of a name under a parent (any pointer, null included) for handle_table.
inline uint32_t hash_name(const void* parent, std::string_view leaf)
{
    uint64_t h = 0xcbf29ce484222325ull ^ reinterpret_cast<uintptr_t>(parent);
    for (const char c : leaf)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

class handle_table {
public:
    // The first stored handle of that hash that matches(handle) accepts; 0 when none does.
    template <typename MATCH>
    uint32_t find(uint32_t hash, MATCH matches) const
    {
        if (m_slots.empty())
            return 0;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const SLOT& s = m_slots[i];
            if (s.handle == 0)
                return 0;
            if (s.hash == hash && matches(s.handle))
                return s.handle;
        }
    }

    // Stores the handle under its hash. At half full the table doubles, keeping only the handles
    // live(handle) accepts.
    template <typename LIVE>
    void insert(uint32_t hash, uint32_t handle, LIVE live)
    {
        if (2 * (m_used + 1) > m_slots.size())
            grow(live);
        place(hash, handle);
        ++m_used;
    }

    void clear()
    {
        m_slots.clear();
        m_used = 0;
    }

private:
    struct SLOT {
        uint32_t handle = 0;
        uint32_t hash = 0;
    };

    void place(uint32_t hash, uint32_t handle)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].handle != 0)
            i = (i + 1) & mask;
        m_slots[i] = {handle, hash};
    }

    template <typename LIVE>
    void grow(LIVE live)
    {
        std::vector<SLOT> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 16 : 2 * old.size(), SLOT{});
        m_used = 0;
        for (const SLOT& s : old) {
            if (s.handle != 0 && live(s.handle)) {
                place(s.hash, s.handle);
                ++m_used;
            }
        }
    }

    std::vector<SLOT> m_slots;   // a power of two in size, or empty
    size_t m_used = 0;
};

} // namespace sim
