// The parameter table of an I/O subsystem manager: the words its firmware reads at start.
//
// Our layout (family 29): 128 words (512 bytes) that start 64 bytes into the manager's
// calibration code. Words 0 to 7 are the header; the table's numbered sections follow, section s
// (0 to 6) holding 16 words from word 8 + 16 s, so that section 4 (the UFI reset entries) is
// words 72 to 87. Hex text is eight upper-case digits per word, most significant digit first,
// words in table order.
//
// Checks: a word index outside the table is the internal error "index < get_num_words()" (tag
// "IOSS"). Section writes are bounds-checked and refuse (answer false, change nothing) a section
// or an index outside the layout.
#pragma once

#include <dev/dev_family.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class IOSS_PARAM_TABLE {
public:
    virtual ~IOSS_PARAM_TABLE() = default;

    // Where the table starts in the calibration code, and its size, in bytes.
    virtual int get_offset_in_bytes() const = 0;
    virtual int get_size_in_bytes() const = 0;
    int get_num_words() const { return get_size_in_bytes() / 4; }

    // Loads the text's whole words from word 0 on, eight hex digits each; a part of a word at
    // its end is left out, and words past the text keep their value. False, changing nothing,
    // when a whole word holds something else than hex digits or the text has more words than
    // the table.
    bool load_from_hex_string(const std::string& text);
    std::string save_to_hex_string() const;

    uint32_t get_word(int index) const;
    void set_word(int index, uint32_t value);

    // Sets entry index of a numbered section; false for a section or index outside the layout.
    virtual bool set(int section, int index, uint32_t value) = 0;

    // A text view of the table; a table without one of its own writes a fixed notice.
    virtual void dump_contents(std::ostream& os) const;

protected:
    explicit IOSS_PARAM_TABLE(int num_words) : m_words(size_t(num_words), 0u) {}
    std::vector<uint32_t> m_words;
};

// The table of a family; null for a family without one.
IOSS_PARAM_TABLE* create_ioss_param_table(DEV_FAMILY_ENUM family);
