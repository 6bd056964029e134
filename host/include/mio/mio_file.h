// A memory-initialisation file.
//
// Our format (file type 0, the only one written): a hex record file, one text line per record,
// ':' followed by hex digit pairs: the data byte count, a 16-bit address, the record type (00
// data, 01 end of file), the data bytes and a checksum byte (the two's complement of the sum of
// the bytes before it). One data record per memory word at its word address, the word's bytes
// most significant first, then the end record ":00000001FF". The file declares
// a memory of get_number_of_words() words; words past the data given take the memory initial
// value, so the file always holds one record for every declared word.
//
// write_file answers false, writing nothing, for another file type, a word size other than 32,
// an empty file name, more data words than declared, or a data word or initial value that is not
// hex digits of the word's width; and when the file cannot be written.
#pragma once

#include <string>
#include <vector>

class MIO_FILE {
public:
    // Radix values of the host: 3 is hexadecimal.
    enum RADIX : int { RADIX_BINARY = 0, RADIX_OCTAL = 1, RADIX_DECIMAL = 2, RADIX_HEX = 3 };

    // overwrite: whether an existing file is replaced (false: write_file refuses it).
    explicit MIO_FILE(bool overwrite) : m_overwrite(overwrite) {}

    void set_file_type(int type) { m_file_type = type; }
    void set_word_size(int bits) { m_word_size = bits; }
    void set_memory_radix(int radix) { m_memory_radix = radix; }
    void set_address_radix(int radix) { m_address_radix = radix; }
    void set_memory_initial_value(const std::string& value) { m_initial_value = value; }
    void set_number_of_words(int words) { m_number_of_words = words; }
    void set_file_name(const std::string& name) { m_file_name = name; }
    void set_data(const std::vector<std::string>& words) { m_data = words; }

    int get_number_of_words() const { return m_number_of_words; }
    const std::string& get_file_name() const { return m_file_name; }

    bool write_file() const;

private:
    bool m_overwrite;
    int m_file_type = 0;
    int m_word_size = 32;
    int m_memory_radix = RADIX_HEX;
    int m_address_radix = RADIX_HEX;
    std::string m_initial_value = "0";
    int m_number_of_words = 0;
    std::string m_file_name;
    std::vector<std::string> m_data;
};
