/*
 * Keeps a table of 32-bit parameter words in memory and converts it to and from a hex string of
 * eight digits per word. The base class does the word access and the conversions on m_words, while
 * the derived class fixes the word count and maps a section and an index to one word. Callers
 * obtain a table from create_ioss_param_table and then load, set or save it.
 */
#include <ioss/ioss_param_table.h>

#include <msg/msg_internal_error.h>

#include <cstdio>
#include <ostream>

namespace {

constexpr const char* k_source = "host/src/ioss/ioss_param_table";

// The -1 has to be tested before the digit is shifted into a word, since as a uint32_t it would
// set every bit.
int l_hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The family-29 table: 128 words at byte 64 of the code, seven sections of 16 words after an
// 8-word header.
class IOSS_PARAM_TABLE_29 : public IOSS_PARAM_TABLE {
public:
    static constexpr int k_words = 128;
    static constexpr int k_header_words = 8;
    static constexpr int k_sections = 7;
    static constexpr int k_section_words = 16;

    IOSS_PARAM_TABLE_29() : IOSS_PARAM_TABLE(k_words) {}
    int get_offset_in_bytes() const override { return 64; }
    int get_size_in_bytes() const override { return k_words * 4; }
    bool set(int section, int index, uint32_t value) override
    {
        // The index is checked on its own because index 16 of section 0 would otherwise land on
        // word 24, the first word of section 1.
        if (section < 0 || section >= k_sections || index < 0 || index >= k_section_words)
            return false;
        // Section 2, index 3 is word 8 + 2 * 16 + 3 = 43. The highest word reached here is 8 + 6 *
        // 16 + 15 = 119, so words 120 to 127 are out of reach of this method.
        m_words[size_t(k_header_words + section * k_section_words + index)] = value;
        return true;
    }
    void dump_contents(std::ostream& os) const override
    {
        char line[48];
        for (size_t i = 0; i < m_words.size(); ++i) {
            std::snprintf(line, sizeof line, "word %zu 0x%08X\n", i, unsigned(m_words[i]));
            os << line;
        }
    }
};

} // namespace

bool IOSS_PARAM_TABLE::load_from_hex_string(const std::string& text)
{
    // A text that ends part-way through a word loads its whole words; the part is left out.
    if (text.size() / 8 > m_words.size())
        return false;
    // Digits are read into a copy, so a bad one leaves the table as it was. Words beyond the end
    // of the text keep their present values.
    std::vector<uint32_t> words = m_words;
    for (size_t w = 0; w < text.size() / 8; ++w) {
        uint32_t value = 0;
        for (size_t k = 0; k < 8; ++k) {
            const int d = l_hex_digit(text[8 * w + k]);
            if (d < 0)
                return false;
            // The first digit ends up highest: "0000001F" gives 31.
            value = (value << 4) | uint32_t(d);
        }
        words[w] = value;
    }
    m_words = std::move(words);
    return true;
}

std::string IOSS_PARAM_TABLE::save_to_hex_string() const
{
    std::string text;
    char word[16];
    for (uint32_t w : m_words) {
        std::snprintf(word, sizeof word, "%08X", unsigned(w));
        text += word;
    }
    return text;
}

uint32_t IOSS_PARAM_TABLE::get_word(int index) const
{
    // The report throws, so a bad index does not get as far as the access below.
    if (index < 0 || size_t(index) >= m_words.size())
        MSG_INTERNAL_ERROR::report("index < get_num_words()", "IOSS", k_source, __LINE__);
    return m_words[size_t(index)];
}

void IOSS_PARAM_TABLE::set_word(int index, uint32_t value)
{
    if (index < 0 || size_t(index) >= m_words.size())
        MSG_INTERNAL_ERROR::report("index < get_num_words()", "IOSS", k_source, __LINE__);
    m_words[size_t(index)] = value;
}

void IOSS_PARAM_TABLE::dump_contents(std::ostream& os) const
{
    os << "Cannot show the contents of the parameter table!";
}

IOSS_PARAM_TABLE* create_ioss_param_table(DEV_FAMILY_ENUM family)
{
    // The caller owns the new table; any other family gets null.
    if (int(family) == 29)
        return new IOSS_PARAM_TABLE_29;
    return nullptr;
}
