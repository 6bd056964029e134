/*
 * Translates elements, basic types and ports into symbols, and a type symbol back into its
 * element. Registered entries are looked up before the built-in names from dsym, so the same query
 * can answer differently after a registration. An input port query that starts from a type symbol
 * resolves the element first and then applies that element's input declaration, which may move the
 * port to another carrier type or rename it. The tables live in one process-wide object, and
 * registrations and descriptions are noted in the journal.
 */
#include <pcc/pcc_translator.h>

#include <dsym/dsym.h>

#include "sim/journal.h"

#include <algorithm>

namespace {

// The symbol base of a port kind: its name without "DB_", or "<IPORT|OPORT>_<n>" for a kind the
// table does not name.
template <typename E>
std::string l_port_base(E port, const char* direction)
{
    const ZSYM symbol = dsym_enum_to_symbol(port);
    if (symbol.is_null())
        return std::string(direction) + "_" + std::to_string(static_cast<unsigned>(port));
    std::string name = symbol.name();
    // rfind with start position 0 matches at the very beginning only, so a "DB_" further inside
    // the name stays.
    if (name.rfind("DB_", 0) == 0)
        name.erase(0, 3);
    return name;
}

// The ports of a reference tree are named "<I|O>_<kind after DB_IPORT/DB_OPORT>[<index>]", the
// index always written: the tree module reads the port kind back from that text.
bool l_is_tree_port(unsigned port, bool input)
{
    return input ? (port == DB_IPORT_BTM_CLK_BIDIR_IN || port == DB_IPORT_TP_CLK_BIDIR_IN ||
                    port == DB_IPORT_SELF_CLK_IN)
                 : (port == DB_OPORT_BTM_CLK_BIDIR_OUT || port == DB_OPORT_TP_CLK_BIDIR_OUT ||
                    port == DB_OPORT_SELF_CLK_OUT);
}

template <typename E>
FPP_SYMBOL l_tree_port_symbol(E port, unsigned short index, const char* prefix)
{
    const std::string name = dsym_enum_to_string(port);   // "DB_IPORT_BTM_CLK_BIDIR_IN"
    // "DB_IPORT" and "DB_OPORT" are both eight characters long, so one cut serves inputs and
    // outputs. With prefix "I" and index 0, "DB_IPORT_BTM_CLK_BIDIR_IN" becomes
    // "I_BTM_CLK_BIDIR_IN[0]".
    return FPP_SYMBOL::use(prefix + name.substr(std::string("DB_IPORT").size()) + "[" + std::to_string(index) + "]");
}

// Index 0 gives the bare base and a higher index is appended, so base "A" yields "A" for 0 and
// "A[2]" for 2.
FPP_SYMBOL l_indexed(const std::string& base, unsigned short index)
{
    return FPP_SYMBOL::use(index == 0 ? base : base + "[" + std::to_string(index) + "]");
}

std::string l_text(FPP_SYMBOL symbol) { return symbol.is_null() ? "-" : symbol.text(); }

} // namespace

PCC_TRANSLATOR& PCC_TRANSLATOR::get()
{
    static PCC_TRANSLATOR s_translator;
    return s_translator;
}

FPP_SYMBOL PCC_TRANSLATOR::symbol(DEV_ELEMENT_ENUM element) const
{
    if (element == DEV_ELEMENT_INVALID)
        return FPP_SYMBOL();
    const auto it = m_element_symbols.find(element);
    if (it != m_element_symbols.end())
        return it->second;
    return FPP_SYMBOL::use(dsym_enum_to_string(element));
}

FPP_SYMBOL PCC_TRANSLATOR::symbol(CDB_ATOM_BASIC_TYPE basic_type) const
{
    if (basic_type == CDB_ATOM_BASIC_TYPE_MAX)
        return FPP_SYMBOL();
    return FPP_SYMBOL::use(dsym_enum_to_string(basic_type));
}

// The reverse of symbol(element): registered types first, then built-in names, then bare numbers.
// Input that fits none of them gives DEV_ELEMENT_INVALID.
DEV_ELEMENT_ENUM PCC_TRANSLATOR::element(FPP_SYMBOL type) const
{
    if (type.is_null())
        return DEV_ELEMENT_INVALID;
    for (const auto& [element, symbol] : m_element_symbols)
        if (symbol == type)
            return DEV_ELEMENT_ENUM(element);
    // A built-in type is an element's name; one that another element took by registration is
    // no longer the built-in element's.
    const std::optional<DEV_ELEMENT_ENUM> named = dsym_string_to_enum<DEV_ELEMENT_ENUM>(type.c_str());
    if (named && m_element_symbols.count(*named) == 0)
        return *named;
    // A kind without a name is typed by its number.
    const std::string& text = type.text();
    // At most five digits keeps the value no higher than 99999, which stoul can hold.
    if (text.size() <= 5 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const unsigned long number = std::stoul(text);
        // A number is accepted only for an element with neither a registration nor a name of its
        // own; 0 and values from DEV_ELEMENT_MAX up are refused.
        if (number != 0 && number < DEV_ELEMENT_MAX && m_element_symbols.count(int(number)) == 0 &&
            dsym_enum_to_symbol(DEV_ELEMENT_ENUM(number)).is_null())
            return DEV_ELEMENT_ENUM(number);
    }
    return DEV_ELEMENT_INVALID;
}

FPP_SYMBOL PCC_TRANSLATOR::port_symbol(DB_INPUT_PORT_TYPE port, unsigned short index) const
{
    if (l_is_tree_port(port, true))
        return l_tree_port_symbol(port, index, "I");
    return l_indexed(l_port_base(port, "IPORT"), index);
}

FPP_SYMBOL PCC_TRANSLATOR::port_symbol(DB_OUTPUT_PORT_TYPE port, unsigned short index) const
{
    // The key holds port and index together, so a symbol registered for index 0 does not apply to
    // index 1 of the same port.
    const auto it = m_output_symbols.find({static_cast<unsigned>(port), index});
    if (it != m_output_symbols.end())
        return it->second;
    if (l_is_tree_port(port, false))
        return l_tree_port_symbol(port, index, "O");
    // The buffers' output is offered by their I/O cluster under this name.
    if (port == DB_OPORT_BUF_OUT)
        return l_indexed("OPORT_BUFFEROUT", index);
    return l_indexed(l_port_base(port, "OPORT"), index);
}

// The pointer refers into the stored vector, so a later registration or clear can invalidate it;
// translate_port uses it at once. Null means the port keeps its default translation.
const PCC_TRANSLATOR::INPUT_DECLARATION* PCC_TRANSLATOR::find_declaration(DEV_ELEMENT_ENUM element,
                                                                          DB_INPUT_PORT_TYPE port) const
{
    const auto it = m_input_declarations.find(element);
    if (it == m_input_declarations.end())
        return nullptr;
    for (const INPUT_DECLARATION& d : it->second)
        if (d.port == port)
            return &d;
    return nullptr;
}

PCC_TRANSLATOR::PORT_TRANSLATION PCC_TRANSLATOR::translate_port(FPP_SYMBOL type, DB_INPUT_PORT_TYPE port,
                                                               unsigned short index) const
{
    // Declarations are kept by element, so a type that resolves to none skips them and stays the
    // carrier itself.
    const DEV_ELEMENT_ENUM e = element(type);
    if (e != DEV_ELEMENT_INVALID)
        return translate_port(e, port, index);
    return {type, port_symbol(port, index)};
}

PCC_TRANSLATOR::PORT_TRANSLATION PCC_TRANSLATOR::translate_port(FPP_SYMBOL type, DB_OUTPUT_PORT_TYPE port,
                                                               unsigned short index) const
{
    return {type, port_symbol(port, index)};
}

PCC_TRANSLATOR::PORT_TRANSLATION PCC_TRANSLATOR::translate_port(DEV_ELEMENT_ENUM element, DB_INPUT_PORT_TYPE port,
                                                               unsigned short index) const
{
    const FPP_SYMBOL type = symbol(element);
    const INPUT_DECLARATION* d = find_declaration(element, port);
    if (d == nullptr)
        return {type, port_symbol(port, index)};
    // Carrier and symbol fall back separately: a null carrier leaves the port on the element's own
    // type, and a null symbol keeps the default port name. A declared symbol "P" with index 3
    // becomes "P[3]".
    const FPP_SYMBOL carrier = d->carrier.is_null() ? type : d->carrier;
    const FPP_SYMBOL symbol = d->symbol.is_null() ? port_symbol(port, index) : l_indexed(d->symbol.text(), index);
    return {carrier, symbol};
}

PCC_TRANSLATOR::PORT_TRANSLATION PCC_TRANSLATOR::translate_port(DEV_ELEMENT_ENUM element, DB_OUTPUT_PORT_TYPE port,
                                                               unsigned short index) const
{
    return {symbol(element), port_symbol(port, index)};
}

// Keeps at most one declaration per element and port. The result is false only when one already
// exists and replace is not set; the earlier one then stays, and the journal line says so.
bool PCC_TRANSLATOR::register_input_port(DEV_ELEMENT_ENUM element, DB_INPUT_PORT_TYPE port, FPP_SYMBOL carrier,
                                         FPP_SYMBOL port_symbol, bool replace)
{
    std::vector<INPUT_DECLARATION>& declarations = m_input_declarations[element];
    auto it = std::find_if(declarations.begin(), declarations.end(),
                           [&](const INPUT_DECLARATION& d) { return d.port == port; });
    bool taken = true;
    if (it == declarations.end())
        declarations.push_back({port, carrier, port_symbol});
    else if (replace)
        *it = {port, carrier, port_symbol};
    else
        taken = false;
    sim::journal().note("translator", "input port " + dsym_enum_to_string(element) + " " + dsym_enum_to_string(port) +
                                          " carrier=" + l_text(carrier) + " symbol=" + l_text(port_symbol) +
                                          (replace ? " replace" : "") + (taken ? "" : " (kept the earlier one)"));
    return taken;
}

// Ports come in the order they were first declared, as a replacement keeps its slot. An element
// without declarations gives an empty list.
std::vector<DB_INPUT_PORT_TYPE> PCC_TRANSLATOR::declared_input_ports(DEV_ELEMENT_ENUM element) const
{
    std::vector<DB_INPUT_PORT_TYPE> ports;
    const auto it = m_input_declarations.find(element);
    if (it != m_input_declarations.end())
        for (const INPUT_DECLARATION& d : it->second)
            ports.push_back(d.port);
    return ports;
}

// A null type removes the registration, so symbol() goes back to the built-in name.
void PCC_TRANSLATOR::register_element(DEV_ELEMENT_ENUM element, FPP_SYMBOL type)
{
    if (type.is_null())
        m_element_symbols.erase(element);
    else
        m_element_symbols[element] = type;
    sim::journal().note("translator", "element " + dsym_enum_to_string(element) + " = " + l_text(type));
}

void PCC_TRANSLATOR::register_output_port(DB_OUTPUT_PORT_TYPE port, unsigned short index, FPP_SYMBOL symbol)
{
    const std::pair<unsigned, unsigned short> key{static_cast<unsigned>(port), index};
    if (symbol.is_null())
        m_output_symbols.erase(key);
    else
        m_output_symbols[key] = symbol;
    sim::journal().note("translator", "output port " + dsym_enum_to_string(port) + "[" + std::to_string(index) +
                                          "] = " + l_text(symbol));
}

void PCC_TRANSLATOR::set_type_description(FPP_SYMBOL type, const std::string& description)
{
    m_descriptions[type] = description;
    sim::journal().note("translator", "description " + l_text(type) + " = \"" + description + "\"");
}

std::string PCC_TRANSLATOR::type_description(FPP_SYMBOL type) const
{
    const auto it = m_descriptions.find(type);
    return it != m_descriptions.end() ? it->second : type.text();
}

// Forgets all four tables at once and, unlike the register calls, writes nothing to the journal.
void PCC_TRANSLATOR::clear_registrations()
{
    m_element_symbols.clear();
    m_output_symbols.clear();
    m_input_declarations.clear();
    m_descriptions.clear();
}
