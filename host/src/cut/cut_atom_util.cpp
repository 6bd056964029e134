/*
 * Answers questions about atoms in a netlist: which kind of register one is, how wide a port is,
 * which atoms lie across a terminal, and whether a logic cell is constant. Walks towards a driver
 * follow a terminal's one source; walks towards loads go through the fan-out and either return the
 * first match or append matches to the caller's vector. Nothing is kept between calls. A null atom
 * or terminal gives null, false or zero, or leaves the vector as it was.
 */
#include <algorithm>
#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_catalogue.h>
#include <cut/cut_atom_util.h>

namespace {

// A null filter takes each atom, but a null atom is refused first, so filters are never called
// with null.
bool l_accepts(CUT_ATOM_UTIL::ATOM_FILTER filter, const CDB_ATOM_NODE* atom)
{
    return atom != nullptr && (filter == nullptr || filter(atom));
}

// The fan-out walk wants a mutable terminal; it changes nothing.
CDB_ATOM_OTERM* l_mutable(const CDB_ATOM_OTERM* t) { return const_cast<CDB_ATOM_OTERM*>(t); }

} // namespace

namespace CUT_ATOM_UTIL {

// Takes null, which lets the two tests below read the modal kind without a check of their own.
bool is_periphery_ff(const CDB_ATOM_NODE* atom)
{
    return atom != nullptr && atom->is_ff() && atom->is_modal();
}

bool is_periphery_input_ff(const CDB_ATOM_NODE* atom)
{
    return is_periphery_ff(atom) && atom->get_modal_kind() == CDB_ATOM_MODAL_KIND_INPUT_REGISTER;
}

// CDB_ATOM_MODAL_KIND_OE_REGISTER counts as an output register too.
bool is_periphery_output_ff(const CDB_ATOM_NODE* atom)
{
    return is_periphery_ff(atom) && (atom->get_modal_kind() == CDB_ATOM_MODAL_KIND_OUTPUT_REGISTER ||
                                     atom->get_modal_kind() == CDB_ATOM_MODAL_KIND_OE_REGISTER);
}

namespace {

// The number is used unchanged as an atom type, the reverse of the last cast in get_wysiwyg_type.
// Zero, negative numbers and those from CDB_ATOM_MAX_ENUM up get null instead of a lookup.
const CDB_ATOM_TYPE_INFO* l_catalogue_row(CDB_WYSIWYG_TYPE type)
{
    return type > 0 && int(type) < int(CDB_ATOM_MAX_ENUM) ? cdb_get_atom_type_info(static_cast<CDB_ATOM_TYPE>(type)) : nullptr;
}

} // namespace

// Zero means that the type has no catalogue row or the row has no such output.
// CDB_WYSIWYG_REFCLK_INPUT never gets that far: it answers 4 for the two chain outputs and 1 for
// whatever else is asked.
int get_port_size(CDB_WYSIWYG_TYPE type, DB_OUTPUT_PORT_TYPE port)
{
    if (type == CDB_WYSIWYG_REFCLK_INPUT)
        return port == DB_OPORT_REFCLK_CHAIN_UP_OUT || port == DB_OPORT_REFCLK_CHAIN_DOWN_OUT ? 4 : 1;
    if (const CDB_ATOM_TYPE_INFO* row = l_catalogue_row(type))
        for (const CDB_ATOM_OUTPUT_BUS& bus : row->outputs)
            if (bus.port == port)
                return bus.width;
    return 0;
}

int get_port_size(CDB_WYSIWYG_TYPE type, DB_INPUT_PORT_TYPE port)
{
    // These two ports are answered before the catalogue is looked at, so a row cannot change their
    // width.
    if (type == CDB_WYSIWYG_IO_12_LANE && (port == DB_IPORT_MRNK_READ_CORE_IN || port == DB_IPORT_MRNK_WRITE_CORE_IN))
        return 4;
    // The two types that get_wysiwyg_type maps by name are mapped back by name here; the others go
    // by number.
    if (const CDB_ATOM_TYPE_INFO* row = type == CDB_WYSIWYG_REFCLK_INPUT   ? cdb_get_atom_type_info(CDB_ATOM_REFCLK_INPUT_ENUM)
                                        : type == CDB_WYSIWYG_IO_12_LANE ? cdb_get_atom_type_info(CDB_ATOM_IO_12_LANE_ENUM)
                                                                         : l_catalogue_row(type))
        for (const CDB_ATOM_INPUT_BUS& bus : row->inputs)
            if (bus.port == port)
                return bus.width;
    // An input that isn't listed counts as one bit wide on CDB_WYSIWYG_IO_12_LANE and as absent on
    // other types.
    return type == CDB_WYSIWYG_IO_12_LANE ? 1 : 0;
}

// Null gives 0, a value that l_catalogue_row rejects. The two named types must be tested before
// the plain cast.
CDB_WYSIWYG_TYPE get_wysiwyg_type(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        return CDB_WYSIWYG_TYPE(0);
    if (atom->get_atom_type() == CDB_ATOM_IO_12_LANE_ENUM)
        return CDB_WYSIWYG_IO_12_LANE;
    if (atom->get_atom_type() == CDB_ATOM_REFCLK_INPUT_ENUM)
        return CDB_WYSIWYG_REFCLK_INPUT;
    return static_cast<CDB_WYSIWYG_TYPE>(atom->get_atom_type());
}

// Returns the first terminal of the port in the atom's own order, whatever its index. For a
// certain bit use the atom's member of the same name, which takes an index.
CDB_ATOM_ITERM* get_input_term_by_type(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    if (atom == nullptr)
        return nullptr;
    for (CDB_ATOM_ITERM* t : atom->iterms())
        if (t->get_port_type() == port)
            return t;
    return nullptr;
}

// Ignores the index in the same way as the input version.
CDB_ATOM_OTERM* get_output_term_by_type(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port)
{
    if (atom == nullptr)
        return nullptr;
    for (CDB_ATOM_OTERM* t : atom->oterms())
        if (t->get_port_type() == port)
            return t;
    return nullptr;
}

// The filter judges the one driver found; a rejected driver gives null and the walk does not go on
// behind it.
CDB_ATOM_NODE* get_atom_via_iterm(const CDB_ATOM_ITERM* term, CDB_TRAVERSE mode, ATOM_FILTER filter)
{
    if (term == nullptr)
        return nullptr;
    const CDB_ATOM_OTERM* source = term->get_source(mode);
    CDB_ATOM_NODE* atom = source ? source->get_atom() : nullptr;
    return l_accepts(filter, atom) ? atom : nullptr;
}

// The unnamed bool has no effect on the result.
CDB_ATOM_NODE* get_atom_via_atom_iterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, uint16_t index, bool,
                                       ATOM_FILTER filter, CDB_TRAVERSE mode)
{
    return atom ? get_atom_via_iterm(atom->get_input_term_by_type(port, index), mode, filter) : nullptr;
}

// Appends without clearing the vector. An atom shows up once per input reached, so an output that
// feeds two inputs of one atom adds it twice.
void get_atoms_via_atom_oterm(std::vector<CDB_ATOM_NODE*>& out, const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                              uint16_t index, ATOM_FILTER filter, CDB_TRAVERSE mode)
{
    const CDB_ATOM_OTERM* term = atom ? atom->get_output_term_by_type(port, index) : nullptr;
    if (term == nullptr)
        return;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(l_mutable(term), mode); !it.at_end(); ++it)
        if (CDB_ATOM_NODE* sink = (*it)->get_atom(); l_accepts(filter, sink))
            out.push_back(sink);
}

// Stops at the first accepted sink, so with several candidates the fan-out order decides.
CDB_ATOM_NODE* get_atom_via_atom_oterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, uint16_t index,
                                       ATOM_FILTER filter, CDB_TRAVERSE mode)
{
    const CDB_ATOM_OTERM* term = atom ? atom->get_output_term_by_type(port, index) : nullptr;
    if (term == nullptr)
        return nullptr;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(l_mutable(term), mode); !it.at_end(); ++it)
        if (CDB_ATOM_NODE* sink = (*it)->get_atom(); l_accepts(filter, sink))
            return sink;
    return nullptr;
}

// The port test is on the driver's side: a source that leaves through a port other than oport
// gives null.
CDB_ATOM_NODE* get_atom_via_iterm_oterm(const CDB_ATOM_ITERM* term, DB_OUTPUT_PORT_TYPE oport)
{
    const CDB_ATOM_OTERM* source = term ? term->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
    return source && source->get_port_type() == oport ? source->get_atom() : nullptr;
}

// Here the port test is on the sink's side, and the first sink entered through iport wins.
CDB_ATOM_NODE* get_atom_via_oterm_iterm(const CDB_ATOM_OTERM* term, DB_INPUT_PORT_TYPE iport)
{
    if (term == nullptr)
        return nullptr;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(l_mutable(term), CDB_TRAVERSE_HIERARCHY); !it.at_end(); ++it)
        if ((*it)->get_port_type() == iport)
            return (*it)->get_atom();
    return nullptr;
}

// Follows index 0 of the input port and no other bit.
CDB_ATOM_NODE* get_atom_via_atom_iterm_oterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE iport,
                                             DB_OUTPUT_PORT_TYPE oport)
{
    return atom ? get_atom_via_iterm_oterm(atom->get_input_term_by_type(iport, 0), oport) : nullptr;
}

// Follows index 0 of the output port and no other bit.
CDB_ATOM_NODE* get_atom_via_atom_oterm_iterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE oport,
                                             DB_INPUT_PORT_TYPE iport)
{
    return atom ? get_atom_via_oterm_iterm(atom->get_output_term_by_type(oport, 0), iport) : nullptr;
}

// Matches the exact atom type, looks at index 0 of oport, and keeps repeated atoms.
void get_atoms_via_atom_oterm_iterm_type(std::vector<CDB_ATOM_NODE*>& out, const CDB_ATOM_NODE* atom,
                                         DB_OUTPUT_PORT_TYPE oport, DB_INPUT_PORT_TYPE iport, CDB_ATOM_TYPE type)
{
    const CDB_ATOM_OTERM* term = atom ? atom->get_output_term_by_type(oport, 0) : nullptr;
    if (term == nullptr)
        return;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(l_mutable(term), CDB_TRAVERSE_HIERARCHY); !it.at_end(); ++it)
        if ((*it)->get_port_type() == iport && (*it)->get_atom()->get_atom_type() == type)
            out.push_back((*it)->get_atom());
}

// Differs from the overload above in matching the basic type, letting the caller pick index and
// traversal, and being able to drop repeats.
void get_atoms_via_atom_oterm_iterm_type(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE oport, DB_INPUT_PORT_TYPE iport,
                                         CDB_ATOM_BASIC_TYPE basic_type, std::vector<CDB_ATOM_NODE*>& out,
                                         int index, bool unique, CDB_TRAVERSE mode)
{
    const CDB_ATOM_OTERM* term = atom ? atom->get_output_term_by_type(oport, static_cast<uint16_t>(index)) : nullptr;
    if (term == nullptr)
        return;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(l_mutable(term), mode); !it.at_end(); ++it) {
        CDB_ATOM_NODE* sink = (*it)->get_atom();
        if ((*it)->get_port_type() != iport || sink->get_basic_type() != basic_type)
            continue;
        // The search covers what the caller already had in the vector, so calls for several ports
        // can build one list without repeats.
        if (unique && std::find(out.begin(), out.end(), sink) != out.end())
            continue;
        out.push_back(sink);
    }
}

} // namespace CUT_ATOM_UTIL

// A cell whose mask cannot be obtained is not taken for constant. The mask is judged over the
// number of inputs that came with it.
bool CUT_LCELL_UTIL::oterm_is_comb_gnd(const CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr || !oterm->get_atom()->is_lcell_comb())
        return false;
    const auto mask = amm_get_lutmask(oterm->get_atom());
    return mask && mask->mask.is_gnd(mask->inputs);
}

// Accepts a constant of either value, under the same conditions as oterm_is_comb_gnd.
bool CUT_LCELL_UTIL::node_is_comb_gnd_or_vcc(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr || !atom->is_lcell_comb())
        return false;
    const auto mask = amm_get_lutmask(atom);
    return mask && (mask->mask.is_gnd(mask->inputs) || mask->mask.is_vcc(mask->inputs));
}
