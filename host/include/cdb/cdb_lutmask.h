// The truth table of a look-up table of up to six inputs: bit k is the output for the input
// values whose binary number is k (input 0 is the least significant).
#pragma once

#include <cstdint>

class CDB_LUTMASK {
public:
    constexpr CDB_LUTMASK() = default;
    constexpr explicit CDB_LUTMASK(uint64_t bits) : m_bits(bits) {}

    // The table whose output follows input `input` of `inputs` inputs.
    static constexpr CDB_LUTMASK imask(unsigned inputs, unsigned input)
    {
        uint64_t bits = 0;
        for (unsigned k = 0; k < (1u << inputs); ++k)
            if ((k >> input) & 1u)
                bits |= uint64_t(1) << k;
        return CDB_LUTMASK(bits);
    }
    static constexpr CDB_LUTMASK get_vcc_mask(unsigned inputs) { return CDB_LUTMASK(l_all(inputs)); }
    static constexpr CDB_LUTMASK get_gnd_mask(unsigned) { return CDB_LUTMASK(0); }

    constexpr uint64_t bits() const { return m_bits; }
    constexpr bool is_gnd(unsigned inputs) const { return (m_bits & l_all(inputs)) == 0; }
    constexpr bool is_vcc(unsigned inputs) const { return (m_bits & l_all(inputs)) == l_all(inputs); }
    friend constexpr bool operator==(CDB_LUTMASK a, CDB_LUTMASK b) { return a.m_bits == b.m_bits; }

private:
    static constexpr uint64_t l_all(unsigned inputs)
    {
        return inputs >= 6 ? ~uint64_t(0) : (uint64_t(1) << (1u << inputs)) - 1;
    }
    uint64_t m_bits = 0;
};
