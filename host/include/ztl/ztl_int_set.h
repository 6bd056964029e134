// A sparse set of unsigned integers kept as 64-bit words in an ordered map from word number to
// mask (member n is bit n % 64 of word n / 64). Iteration visits the members in ascending order;
// words that become empty are removed, so the map never holds a zero word.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>

template <typename T, typename MAP = std::map<T, unsigned long long>>
class ZTL_INT_SET_T {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = T;

        const_iterator() = default;
        T operator*() const { return T(m_word->first * 64 + m_bit); }
        const_iterator& operator++()
        {
            ++m_bit;
            skip_zeros();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.m_word == b.m_word && (a.m_word == a.m_end || a.m_bit == b.m_bit);
        }
        friend bool operator!=(const const_iterator& a, const const_iterator& b) { return !(a == b); }

        // Moves to the next member at or after the current position, crossing to the next word
        // when the bit index passes 63; at the end it stays at the end.
        void skip_zeros()
        {
            while (m_word != m_end) {
                if (m_bit < 64) {
                    const unsigned long long rest = m_word->second >> m_bit;
                    if (rest != 0) {
                        m_bit += unsigned(std::countr_zero(rest));
                        return;
                    }
                }
                ++m_word;
                m_bit = 0;
            }
            m_bit = 0;
        }

    private:
        friend class ZTL_INT_SET_T;
        using WORD_ITERATOR = typename MAP::const_iterator;
        const_iterator(WORD_ITERATOR word, WORD_ITERATOR end) : m_word(word), m_end(end) { skip_zeros(); }
        WORD_ITERATOR m_word{};
        WORD_ITERATOR m_end{};
        unsigned m_bit = 0;
    };
    using iterator = const_iterator;

    // Answers whether value was new.
    bool insert(T value)
    {
        unsigned long long& word = m_words[value / 64];
        const unsigned long long bit = 1ULL << (value % 64);
        const bool added = (word & bit) == 0;
        word |= bit;
        return added;
    }
    // Answers whether value was a member.
    bool erase(T value)
    {
        auto it = m_words.find(value / 64);
        if (it == m_words.end())
            return false;
        const unsigned long long bit = 1ULL << (value % 64);
        const bool had = (it->second & bit) != 0;
        it->second &= ~bit;
        if (it->second == 0)
            m_words.erase(it);
        return had;
    }
    bool contains(T value) const
    {
        auto it = m_words.find(value / 64);
        return it != m_words.end() && (it->second >> (value % 64) & 1ULL) != 0;
    }
    size_t size() const
    {
        size_t n = 0;
        for (const auto& [index, word] : m_words)
            n += size_t(std::popcount(word));
        return n;
    }
    bool empty() const { return m_words.empty(); }
    void clear() { m_words.clear(); }

    const_iterator begin() const { return const_iterator(m_words.begin(), m_words.end()); }
    const_iterator end() const { return const_iterator(m_words.end(), m_words.end()); }

    // The words themselves: word number to mask, no zero words.
    const MAP& words() const { return m_words; }

    friend bool operator==(const ZTL_INT_SET_T& a, const ZTL_INT_SET_T& b) { return a.m_words == b.m_words; }

private:
    MAP m_words;
};
