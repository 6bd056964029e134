// The template library's dense hash set: open addressing over a power-of-two table, two flag bits
// per slot (used, deleted), probing by growing steps (+1, +2, +3, ...) from value x 37. Header code:
// every library that uses it compiles its own copy.
//
// Layout, in declaration order: values (one per slot), count, capacity (0 or a power of two),
// flags ((2 x capacity + 7) / 8 bytes; bit 2i slot i used, bit 2i+1 slot i deleted), deleted.
// Invariant after every insertion: capacity >= (4 x count + 2) / 3, i.e. the load stays at or
// below three quarters. insert makes room for one more value before it looks for the value, so
// inserting a value that is already there may still grow the table.
//
// ZTL_OPS<T, void> gives the hash (value x 37) and equality of integral and enumeration values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

template <typename T, typename EXTRA>
struct ZTL_OPS {
    static size_t hash(const T& value) { return static_cast<size_t>(value) * 37u; }
    static bool equal(const T& a, const T& b) { return a == b; }
};

namespace ZTL {

template <typename T, typename OPS = ZTL_OPS<T, void>>
class DENSE_HASH_SET {
public:
    DENSE_HASH_SET() = default;
    ~DENSE_HASH_SET() { release(); }
    DENSE_HASH_SET(const DENSE_HASH_SET& other) { copy_from(other); }
    DENSE_HASH_SET& operator=(const DENSE_HASH_SET& other)
    {
        if (this != &other) {
            release();
            copy_from(other);
        }
        return *this;
    }

    // Makes room for n values: when the table is too small for n at three quarters load, or more
    // than an eighth of its slots are deleted, it is rebuilt at the smallest power of two that
    // holds n (no table for n = 0), the used slots moved over in slot order.
    void grow_if_necessary(unsigned int n)
    {
        const unsigned needed = (4u * n + 2u) / 3u;
        if (m_capacity >= needed && m_deleted * 8u < m_capacity)
            return;
        unsigned capacity = 0;
        if (n != 0) {
            capacity = 1;
            while (capacity < needed)
                capacity *= 2;
        }
        // Held by owners until both arrays exist, so that a failed allocation frees the first.
        std::unique_ptr<T[]> values(capacity != 0 ? new T[capacity]() : nullptr);
        std::unique_ptr<uint8_t[]> flags(capacity != 0 ? new uint8_t[flag_bytes(capacity)]() : nullptr);
        if (m_capacity != 0) {
            for (unsigned slot = 0; slot < m_capacity; ++slot)
                if (is_used(m_flags, slot))
                    place(values.get(), flags.get(), capacity, m_values[slot]);
        }
        delete[] m_values;
        delete[] m_flags;
        m_values = values.release();
        m_flags = flags.release();
        m_capacity = capacity;
        m_deleted = 0;
    }

    // Adds the value unless it is there.
    void insert(const T& value)
    {
        grow_if_necessary(m_count + 1);
        const unsigned slot = probe(m_values, m_flags, m_capacity, value);
        if (is_used(m_flags, slot))
            return;
        m_values[slot] = value;
        m_flags[slot / 4] = uint8_t(m_flags[slot / 4] | (1u << (2 * (slot % 4))));
        ++m_count;
    }

    bool contains(const T& value) const
    {
        if (m_capacity == 0)
            return false;
        return is_used(m_flags, probe(m_values, m_flags, m_capacity, value));
    }

    unsigned size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    unsigned capacity() const { return m_capacity; }
    unsigned deleted() const { return m_deleted; }
    // The stored values in slot order.
    std::vector<T> values() const
    {
        std::vector<T> out;
        for (unsigned slot = 0; slot < m_capacity; ++slot)
            if (is_used(m_flags, slot))
                out.push_back(m_values[slot]);
        return out;
    }
    // The slot a value occupies (tests of the probing order); capacity() when it is not stored.
    unsigned slot_of(const T& value) const
    {
        if (!contains(value))
            return m_capacity;
        return probe(m_values, m_flags, m_capacity, value);
    }

private:
    static size_t flag_bytes(unsigned capacity) { return (2u * capacity + 7u) / 8u; }
    static bool is_used(const uint8_t* flags, unsigned slot) { return (flags[slot / 4] >> (2 * (slot % 4))) & 1u; }
    static bool is_deleted(const uint8_t* flags, unsigned slot)
    {
        return (flags[slot / 4] >> (2 * (slot % 4) + 1)) & 1u;
    }

    // The slot holding the value, or the first slot that is neither used nor deleted; deleted
    // slots are passed over. The table has a free slot (the load invariant).
    static unsigned probe(const T* values, const uint8_t* flags, unsigned capacity, const T& value)
    {
        const size_t mask = capacity - 1;
        size_t slot = OPS::hash(value) & mask;
        for (size_t step = 1;; ++step) {
            if (is_used(flags, unsigned(slot))) {
                if (OPS::equal(values[slot], value))
                    return unsigned(slot);
            } else if (!is_deleted(flags, unsigned(slot))) {
                return unsigned(slot);
            }
            slot = (slot + step) & mask;
        }
    }

    static void place(T* values, uint8_t* flags, unsigned capacity, const T& value)
    {
        const unsigned slot = probe(values, flags, capacity, value);
        values[slot] = value;
        flags[slot / 4] = uint8_t(flags[slot / 4] | (1u << (2 * (slot % 4))));
    }

    void release()
    {
        delete[] m_values;
        delete[] m_flags;
        m_values = nullptr;
        m_flags = nullptr;
        m_count = m_capacity = m_deleted = 0;
    }

    // Into an empty set; a failed allocation leaves it empty.
    void copy_from(const DENSE_HASH_SET& other)
    {
        if (other.m_capacity != 0) {
            std::unique_ptr<T[]> values(new T[other.m_capacity]);
            std::unique_ptr<uint8_t[]> flags(new uint8_t[flag_bytes(other.m_capacity)]);
            std::memcpy(static_cast<void*>(values.get()), other.m_values, sizeof(T) * other.m_capacity);
            std::memcpy(flags.get(), other.m_flags, flag_bytes(other.m_capacity));
            m_values = values.release();
            m_flags = flags.release();
        }
        m_count = other.m_count;
        m_capacity = other.m_capacity;
        m_deleted = other.m_deleted;
    }

    T* m_values = nullptr;
    unsigned m_count = 0;
    unsigned m_capacity = 0;
    uint8_t* m_flags = nullptr;
    unsigned m_deleted = 0;
};

} // namespace ZTL
