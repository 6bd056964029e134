/*
 * Converts enumerators to and from symbols and text for five enum types. The .def files expand
 * into constant row arrays, which are checked at compile time, and each array feeds one DSYM_TABLE
 * with three hash maps for lookup by symbol, text or value. The dsym_table specializations pick
 * the table for an enum type, and the dsym_table_* functions do the lookups on whichever table
 * they are given.
 */
#include <dsym/dsym.h>

#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

struct DSYM_ROW {
    uint32_t value;
    const char* text;        // the symbol text
    const char* code_name;   // the enumerator's name
};

// The maps hold views of the row texts and pointers to the rows, so the row array must outlive the
// table; the constant arrays below do.
struct DSYM_TABLE {
    DSYM_TABLE(unsigned name_space, const DSYM_ROW* rows, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const DSYM_ROW& row = rows[i];
            // Interns the text in the table's own name space, so building a table adds to the
            // symbols in use.
            const ZSYM symbol = ZSYM::use(name_space, row.text);
            // emplace would silently keep the first of two equal keys; the static_asserts below
            // rule out repeated numbers and names.
            by_symbol.emplace(symbol.id(), row.value);
            by_text.emplace(row.text, row.value);
            by_value.emplace(row.value, ENTRY{&row, symbol});
        }
    }

    struct ENTRY {
        const DSYM_ROW* row;
        ZSYM symbol;
    };
    std::unordered_map<uint32_t, uint32_t> by_symbol;
    std::unordered_map<std::string_view, uint32_t> by_text;
    std::unordered_map<uint32_t, ENTRY> by_value;
};

namespace {

// Each X line of the .def file becomes one row. For ports the text and the code name are the same:
// X(FOO, 3) gives {3, "FOO", "FOO"}.
constexpr DSYM_ROW k_input_ports[] = {
#define X(NAME, NUMBER) {NUMBER, #NAME, #NAME},
#include <cdb/db_input_port_type.def>
#undef X
};

constexpr DSYM_ROW k_output_ports[] = {
#define X(NAME, NUMBER) {NUMBER, #NAME, #NAME},
#include <cdb/db_output_port_type.def>
#undef X
};

// Here the two names differ: X(FOO, 3) gives the text "FOO" and the code name "CDB_ATOM_FOO_ENUM".
constexpr DSYM_ROW k_atom_types[] = {
#define X(NAME, NUMBER) {NUMBER, #NAME, "CDB_ATOM_" #NAME "_ENUM"},
#include <cdb/cdb_atom_type.def>
#undef X
};

constexpr DSYM_ROW k_basic_types[] = {
#define X(NAME, NUMBER) {NUMBER, #NAME, "CDB_ATOM_BASIC_TYPE_" #NAME},
#include <cdb/cdb_atom_basic_type.def>
#undef X
};

constexpr DSYM_ROW k_elements[] = {
#define X(NAME, NUMBER) {NUMBER, #NAME, "DEV_ELEMENT_" #NAME},
#include <dev/dev_element.def>
#undef X
};

// Every table gives each name one number and each number one name, below the sentinel; the
// sentinel and the invalid element kind are no rows, so no name converts to them.
template <size_t N>
constexpr bool l_well_formed(const DSYM_ROW (&rows)[N], uint32_t max)
{
    for (size_t i = 0; i < N; ++i) {
        // With max 5, the numbers 1 to 4 pass, while 0 and 5 fail.
        if (rows[i].value == 0 || rows[i].value >= max)
            return false;
        for (size_t j = i + 1; j < N; ++j) {
            // Comparing through string_view compares the characters; two plain const char* would
            // compare addresses. Each pair is visited once, since j starts after i.
            if (rows[i].value == rows[j].value || std::string_view(rows[i].text) == rows[j].text)
                return false;
        }
    }
    return true;
}

// The build also stops here, with the same message, when a number is 0 or not below the sentinel.
static_assert(l_well_formed(k_input_ports, DB_IPORT_MAX), "db_input_port_type.def: a number or a name twice");
static_assert(l_well_formed(k_output_ports, DB_OPORT_MAX), "db_output_port_type.def: a number or a name twice");
static_assert(l_well_formed(k_atom_types, CDB_ATOM_MAX_ENUM), "cdb_atom_type.def: a number or a name twice");
static_assert(l_well_formed(k_basic_types, CDB_ATOM_BASIC_TYPE_MAX), "cdb_atom_basic_type.def: a number or a name twice");
static_assert(l_well_formed(k_elements, DEV_ELEMENT_MAX), "dev_element.def: a number or a name twice");

} // namespace

// Each table is built on first use, so that a library loaded early finds it ready.
template <> const DSYM_TABLE& dsym_table<DB_INPUT_PORT_TYPE>()
{
    // A local static is constructed once, even when threads race to the first call. A new enum
    // type needs its rows, a static_assert and a specialization like this one.
    static const DSYM_TABLE table(ZSYM_NS_IPORT, k_input_ports, std::size(k_input_ports));
    return table;
}

template <> const DSYM_TABLE& dsym_table<DB_OUTPUT_PORT_TYPE>()
{
    static const DSYM_TABLE table(ZSYM_NS_OPORT, k_output_ports, std::size(k_output_ports));
    return table;
}

template <> const DSYM_TABLE& dsym_table<CDB_ATOM_TYPE>()
{
    static const DSYM_TABLE table(ZSYM_NS_ATOM_TYPE, k_atom_types, std::size(k_atom_types));
    return table;
}

template <> const DSYM_TABLE& dsym_table<CDB_ATOM_BASIC_TYPE>()
{
    static const DSYM_TABLE table(ZSYM_NS_BASIC_TYPE, k_basic_types, std::size(k_basic_types));
    return table;
}

template <> const DSYM_TABLE& dsym_table<DEV_ELEMENT_ENUM>()
{
    static const DSYM_TABLE table(ZSYM_NS_LOCATION_ELEMENT, k_elements, std::size(k_elements));
    return table;
}

std::optional<uint32_t> dsym_table_symbol_to_value(const DSYM_TABLE& table, ZSYM symbol)
{
    const auto it = table.by_symbol.find(symbol.id());
    return it == table.by_symbol.end() ? std::nullopt : std::optional<uint32_t>(it->second);
}

std::optional<uint32_t> dsym_table_string_to_value(const DSYM_TABLE& table, const char* text)
{
    // Null must be caught here, because the lookup makes a string_view from the text and would
    // read through the pointer.
    if (text == nullptr)
        return std::nullopt;
    const auto it = table.by_text.find(text);
    return it == table.by_text.end() ? std::nullopt : std::optional<uint32_t>(it->second);
}

ZSYM dsym_table_value_to_symbol(const DSYM_TABLE& table, uint32_t value)
{
    const auto it = table.by_value.find(value);
    // A value without a row gives a default ZSYM, not an error.
    return it == table.by_value.end() ? ZSYM() : it->second.symbol;
}

std::string dsym_table_value_to_string(const DSYM_TABLE& table, uint32_t value, int representation)
{
    const auto it = table.by_value.find(value);
    if (it == table.by_value.end())
        return std::to_string(value);
    // Representation 1 selects the code name and any other number the symbol text. For an atom
    // type row FOO that is "CDB_ATOM_FOO_ENUM" against "FOO"; for ports both are equal.
    return representation == 1 ? it->second.row->code_name : it->second.row->text;
}
