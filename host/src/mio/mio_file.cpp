/*
 * Writes a memory image as Intel HEX text, one data record for each 32-bit word and an end record
 * last. All settings and words are checked and parsed before the file is opened, so bad input
 * leaves an existing file untouched.
 */
#include <mio/mio_file.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The word a text of up to eight hex digits gives; false for anything else.
bool l_word(const std::string& text, uint32_t* value)
{
    // Eight digits fill 32 bits; a ninth would push the first one out of the value.
    if (text.empty() || text.size() > 8)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = (v << 4) | uint32_t(d);
    }
    *value = v;
    return true;
}

std::string l_record(unsigned address, uint32_t word)
{
    // The bytes the checksum covers: data length, 16-bit address, record type 0 and the word, high
    // byte first. They must match the fields printed below.
    const uint8_t bytes[] = {4, uint8_t(address >> 8), uint8_t(address), 0, uint8_t(word >> 24), uint8_t(word >> 16),
                             uint8_t(word >> 8), uint8_t(word)};
    unsigned sum = 0;
    char text[48];
    std::snprintf(text, sizeof text, ":%02X%04X%02X%08X", 4u, address & 0xffffu, 0u, unsigned(word));
    for (uint8_t b : bytes)
        sum += b;
    char check[4];
    // The check byte brings the sum of the record's bytes to 0 modulo 256. Address 1 with word
    // 0x10 sums to 4 + 1 + 16 = 0x15, so the check is EB; the outer mask turns 0x100 into 00.
    std::snprintf(check, sizeof check, "%02X", (0x100u - (sum & 0xffu)) & 0xffu);
    return std::string(text) + check;
}

} // namespace

bool MIO_FILE::write_file() const
{
    // Addresses count words and have 16 bits in a record, so 0x10000 words, the last at 0xFFFF, is
    // the limit.
    if (m_file_type != 0 || m_word_size != 32 || m_file_name.empty() || m_number_of_words < 0 ||
        m_number_of_words > 0x10000 || m_data.size() > size_t(m_number_of_words))
        return false;
    std::vector<uint32_t> words(static_cast<size_t>(m_number_of_words));
    uint32_t initial = 0;
    // The initial value must parse even when m_data covers every word.
    if (!l_word(m_initial_value, &initial))
        return false;
    for (size_t i = 0; i < words.size(); ++i)
        if (i >= m_data.size())
            words[i] = initial;
        else if (!l_word(m_data[i], &words[i]))
            return false;
    std::error_code ec;
    if (!m_overwrite && std::filesystem::exists(m_file_name, ec))
        return false;
    std::ofstream os(m_file_name, std::ios::out | std::ios::trunc);
    if (!os)
        return false;
    for (size_t i = 0; i < words.size(); ++i)
        os << l_record(unsigned(i), words[i]) << '\n';
    os << ":00000001FF\n";
    os.close();
    // Buffered output may fail only when it is flushed by the close, so the state is read after
    // it.
    return !os.fail();
}
