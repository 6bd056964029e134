// The translator between the device database's and the netlist's numbers and the placer's
// symbols: device element kinds (location types), atom basic types (cell types) and block ports
// (port symbols of locations and cells).
//
// Built-in translations, used unless a registration says otherwise:
// - an element kind is the symbol of its name in the element table ("IOPLL" for 1381; the
//   decimal number for a kind without a name); DEV_ELEMENT_INVALID is the null symbol;
// - a basic type is the symbol of its name ("IOPLL" for 199, "IO_IBUF" for 203), so that the cells
//   of an element's atoms have the type of the element's locations;
// - a port kind is its name without the "DB_" prefix ("IPORT_REFCLK", "OPORT_IOPLL_EXTCLK";
//   "IPORT_<n>" / "OPORT_<n>" for a kind without a name), except that the buffer output (output
//   kind 114) is "OPORT_BUFFEROUT", the port the I/O clusters offer their buffers' signals on;
//   index 0 is the bare name, index n > 0 the name followed by "[n]";
// - a port of a type belongs to that type's locations: translate_port answers (type, port symbol).
//
// Registrations change that per element kind (its type symbol), per port kind (its symbol) and per
// (element kind, input port kind): see register_input_port. Every registration is journalled
// (category "translator").
//
// Checks nothing: PCC::trans_port (pcc/pcc_export.h) makes the check its callers rely on.
#pragma once

#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <fpp/fpp_symbol.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class PCC_TRANSLATOR {
public:
    using PORT_TRANSLATION = std::pair<FPP_SYMBOL, FPP_SYMBOL>;   // (carrying type, port symbol)

    static PCC_TRANSLATOR& get();

    PCC_TRANSLATOR(const PCC_TRANSLATOR&) = delete;
    PCC_TRANSLATOR& operator=(const PCC_TRANSLATOR&) = delete;

    // Location type of an element kind.
    FPP_SYMBOL symbol(DEV_ELEMENT_ENUM element) const;
    // Cell type of an atom basic type (the null symbol for CDB_ATOM_BASIC_TYPE_MAX).
    FPP_SYMBOL symbol(CDB_ATOM_BASIC_TYPE basic_type) const;
    // The element kind whose type symbol this is; DEV_ELEMENT_INVALID when none.
    DEV_ELEMENT_ENUM element(FPP_SYMBOL type) const;

    // Port symbol of a port kind and index, whatever carries it.
    FPP_SYMBOL port_symbol(DB_INPUT_PORT_TYPE port, unsigned short index) const;
    FPP_SYMBOL port_symbol(DB_OUTPUT_PORT_TYPE port, unsigned short index) const;

    // The port of a location or cell type: (the type whose locations carry the port, its symbol).
    // For a type that is no element kind's, and for every output port, the carrier is the type.
    PORT_TRANSLATION translate_port(FPP_SYMBOL type, DB_INPUT_PORT_TYPE port, unsigned short index) const;
    PORT_TRANSLATION translate_port(FPP_SYMBOL type, DB_OUTPUT_PORT_TYPE port, unsigned short index) const;
    PORT_TRANSLATION translate_port(DEV_ELEMENT_ENUM element, DB_INPUT_PORT_TYPE port, unsigned short index) const;
    PORT_TRANSLATION translate_port(DEV_ELEMENT_ENUM element, DB_OUTPUT_PORT_TYPE port, unsigned short index) const;

    // Declares input port kind `port` of element kind `element` to the translator: the port is
    // carried by locations of type `carrier` (null: the element's own type) under the symbol
    // `port_symbol` (null: the port kind's built-in symbol; an explicit symbol gets "[n]" for
    // index n > 0 like the built-in ones). A declaration of a pair declared before replaces the
    // earlier one only when `replace` is true. Answers whether this declaration is now in effect.
    // A declaration with both symbols null changes no translation; it records that the element's
    // locations offer the port (declared_input_ports).
    bool register_input_port(DEV_ELEMENT_ENUM element, DB_INPUT_PORT_TYPE port, FPP_SYMBOL carrier,
                             FPP_SYMBOL port_symbol, bool replace);
    // The input ports declared for an element kind, in declaration order.
    std::vector<DB_INPUT_PORT_TYPE> declared_input_ports(DEV_ELEMENT_ENUM element) const;

    // Gives an element kind another type symbol (null: back to the built-in one).
    void register_element(DEV_ELEMENT_ENUM element, FPP_SYMBOL type);
    // Gives index `index` of an output port kind its own symbol (null: back to the built-in one).
    void register_output_port(DB_OUTPUT_PORT_TYPE port, unsigned short index, FPP_SYMBOL symbol);

    // The text a message shows for a type; the type's own text unless one was given.
    void set_type_description(FPP_SYMBOL type, const std::string& description);
    std::string type_description(FPP_SYMBOL type) const;

    // Forgets every registration (for a new run of the simulation; the built-in translations stay).
    void clear_registrations();

private:
    PCC_TRANSLATOR() = default;

    struct INPUT_DECLARATION {
        DB_INPUT_PORT_TYPE port;
        FPP_SYMBOL carrier;
        FPP_SYMBOL symbol;
    };
    const INPUT_DECLARATION* find_declaration(DEV_ELEMENT_ENUM element, DB_INPUT_PORT_TYPE port) const;

    std::map<int, FPP_SYMBOL> m_element_symbols;
    std::map<std::pair<unsigned, unsigned short>, FPP_SYMBOL> m_output_symbols;
    std::map<int, std::vector<INPUT_DECLARATION>> m_input_declarations;
    std::map<FPP_SYMBOL, std::string> m_descriptions;
};
