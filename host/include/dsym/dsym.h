// Conversions between the host's numbered enumerations and their names and symbols, read from
// the one table of each enumeration (the .def files of db_port_type.h, cdb_atom_type.h and
// dev_element.h):
//
//   enumeration           symbol namespace            symbol text (representation 0)
//   DB_INPUT_PORT_TYPE    8  "DB_IPORT"               the kind's name, "DB_IPORT_REFCLK"
//   DB_OUTPUT_PORT_TYPE   9  "DB_OPORT"               the kind's name, "DB_OPORT_OUT_CLK"
//   CDB_ATOM_TYPE         10 "ATOM_TYPE"              "ORDANE_PH2_IOPLL" (CDB_ATOM_ORDANE_PH2_IOPLL_ENUM)
//   CDB_ATOM_BASIC_TYPE   11 "ATOM_BASIC_TYPE"        "REFTREE_BAL" (CDB_ATOM_BASIC_TYPE_REFTREE_BAL)
//   DEV_ELEMENT_ENUM      12 "LOCATION_ELEMENT"       "IOPLL" (DEV_ELEMENT_IOPLL)
//
// Representation 1 of dsym_enum_to_string is the name the enumerator has in code (the text in
// brackets above; for port kinds the same as representation 0).
//
// Checks nothing: a name, symbol or number that is no row of the table gives an empty optional,
// the null symbol, or (dsym_enum_to_string) the number in decimal. A symbol of another namespace
// is no row. Callers that rely on a conversion report the empty result themselves.
#pragma once

#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <zsym/zsym.h>

#include <cstdint>
#include <optional>
#include <string>

struct DSYM_TABLE;

// The table of an enumeration (defined for the five enumerations above).
template <typename E>
const DSYM_TABLE& dsym_table();
template <> const DSYM_TABLE& dsym_table<DB_INPUT_PORT_TYPE>();
template <> const DSYM_TABLE& dsym_table<DB_OUTPUT_PORT_TYPE>();
template <> const DSYM_TABLE& dsym_table<CDB_ATOM_TYPE>();
template <> const DSYM_TABLE& dsym_table<CDB_ATOM_BASIC_TYPE>();
template <> const DSYM_TABLE& dsym_table<DEV_ELEMENT_ENUM>();

std::optional<uint32_t> dsym_table_symbol_to_value(const DSYM_TABLE& table, ZSYM symbol);
std::optional<uint32_t> dsym_table_string_to_value(const DSYM_TABLE& table, const char* text);
ZSYM dsym_table_value_to_symbol(const DSYM_TABLE& table, uint32_t value);
std::string dsym_table_value_to_string(const DSYM_TABLE& table, uint32_t value, int representation);

template <typename E>
std::optional<E> dsym_symbol_to_enum(ZSYM symbol)
{
    const std::optional<uint32_t> v = dsym_table_symbol_to_value(dsym_table<E>(), symbol);
    return v ? std::optional<E>(static_cast<E>(*v)) : std::nullopt;
}

// text is the symbol text (representation 0); a null text is no row.
template <typename E>
std::optional<E> dsym_string_to_enum(const char* text)
{
    const std::optional<uint32_t> v = dsym_table_string_to_value(dsym_table<E>(), text);
    return v ? std::optional<E>(static_cast<E>(*v)) : std::nullopt;
}

template <typename E>
ZSYM dsym_enum_to_symbol(E value)
{
    return dsym_table_value_to_symbol(dsym_table<E>(), static_cast<uint32_t>(value));
}

template <typename E>
std::string dsym_enum_to_string(E value, int representation = 0)
{
    return dsym_table_value_to_string(dsym_table<E>(), static_cast<uint32_t>(value), representation);
}

// The enumeration's sentinel, larger than every value of the table.
template <typename E>
constexpr E dsym_get_max_enum();
template <> constexpr DB_INPUT_PORT_TYPE dsym_get_max_enum<DB_INPUT_PORT_TYPE>() { return DB_IPORT_MAX; }
template <> constexpr DB_OUTPUT_PORT_TYPE dsym_get_max_enum<DB_OUTPUT_PORT_TYPE>() { return DB_OPORT_MAX; }
template <> constexpr CDB_ATOM_TYPE dsym_get_max_enum<CDB_ATOM_TYPE>() { return CDB_ATOM_MAX_ENUM; }
template <> constexpr CDB_ATOM_BASIC_TYPE dsym_get_max_enum<CDB_ATOM_BASIC_TYPE>() { return CDB_ATOM_BASIC_TYPE_MAX; }
template <> constexpr DEV_ELEMENT_ENUM dsym_get_max_enum<DEV_ELEMENT_ENUM>() { return DEV_ELEMENT_MAX; }

// The end of the generic device-element kinds: every kind of the table lies below it.
constexpr DEV_ELEMENT_ENUM dsym_get_generic_dev_element_enum() { return DEV_ELEMENT_MAX; }
