/*
 * Decides whether two atoms can be treated as the same. are_atoms_equivalent compares the type,
 * then the input connections, then the parameters, and leaves the last word to
 * are_atoms_equivalent_custom. is_valid_for_compare chooses which inputs and parameters count. The
 * custom check of CUT_BRASMOREV_PLL_MERGE_LEGALITY takes modifiable IOPLL atoms that have a driven
 * input among a fixed set.
 */
#include <cut/cut_compare_atoms.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_traverse.h>

#include "sim/parameters.h"

#include <string>

namespace {

// The cast picks the is_valid_for_compare overload for the kind; the same id under another kind is
// another parameter.
bool l_parameter_counts(const CUT_COMPARE_ATOMS& compare, CDB_ATOM_TYPE type, CGA_DATA_KIND kind, int id)
{
    switch (kind) {
    case CGA_BOOL_DATA: return compare.is_valid_for_compare(type, CGA_BOOL_DATA_ENUM(id));
    case CGA_INT_DATA: return compare.is_valid_for_compare(type, CGA_INT_DATA_ENUM(id));
    case CGA_UINT_DATA: return compare.is_valid_for_compare(type, CGA_UINT_DATA_ENUM(id));
    case CGA_ENUM_DATA: return compare.is_valid_for_compare(type, CGA_ENUM_DATA_ENUM(id));
    case CGA_TIME_DATA: return compare.is_valid_for_compare(type, CGA_TIME_DATA_ENUM(id));
    case CGA_BITVEC_DATA: return compare.is_valid_for_compare(type, CGA_BITVEC_DATA_ENUM(id));
    case CGA_STRING_DATA: return compare.is_valid_for_compare(type, CGA_STRING_DATA_ENUM(id));
    }
    // A kind not listed above counts, so a difference in it keeps atoms apart.
    return true;
}

// The counted parameters of an atom as "name = value" lines (the dump is sorted by name).
std::vector<std::string> l_counted_parameters(const CUT_COMPARE_ATOMS& compare, const CDB_ATOM_NODE* atom)
{
    std::vector<std::string> out;
    for (const std::string& line : sim::parameters_dump(atom)) {
        // Cuts at the first separator: "width = 8" gives "width".
        const std::string name = line.substr(0, line.find(" = "));
        const sim::parameter_field* field = sim::find_parameter(name);
        // A name that find_parameter doesn't know is compared rather than ignored.
        if (field == nullptr || l_parameter_counts(compare, atom->get_atom_type(), field->kind, field->id))
            out.push_back(line);
    }
    return out;
}

// A missing terminal equals one with neither source nor tie. Sources must be the very same
// terminal, not merely alike.
bool l_same_input(const CDB_ATOM_ITERM* a, const CDB_ATOM_ITERM* b)
{
    const CDB_ATOM_OTERM* source_a = a != nullptr ? a->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
    const CDB_ATOM_OTERM* source_b = b != nullptr ? b->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
    if (source_a != source_b)
        return false;
    const bool tie_a = a != nullptr && a->has_constant_tie();
    const bool tie_b = b != nullptr && b->has_constant_tie();
    if (tie_a != tie_b)
        return false;
    // Both ties agree here, so when tie_a is true neither pointer is null.
    return !tie_a || a->get_tie_value() == b->get_tie_value();
}

} // namespace

bool CUT_COMPARE_ATOMS::are_atoms_equivalent(CDB_ATOM_NODE* a, CDB_ATOM_NODE* b) const
{
    if (a == nullptr || b == nullptr)
        return false;
    // An atom equals itself without the custom check being run.
    if (a == b)
        return true;
    if (a->get_atom_type() != b->get_atom_type())
        return false;
    const CDB_ATOM_TYPE type = a->get_atom_type();
    // Terminals of either atom, so that one added to one atom only is compared too.
    for (const CDB_ATOM_NODE* x : {a, b}) {
        for (const CDB_ATOM_ITERM* t : x->iterms()) {
            const DB_INPUT_PORT_TYPE port = t->get_port_type();
            const uint16_t index = t->get_port_index();
            if (!is_valid_for_compare(type, port, index, CUT_COMPARE_CHECK_CONNECTIVITY))
                continue;
            if (!l_same_input(a->get_input_term_by_type(port, index), b->get_input_term_by_type(port, index)))
                return false;
        }
    }
    // Lines compare in order, which works because the dump is sorted. A parameter found on one
    // atom alone makes the lists differ.
    if (l_counted_parameters(*this, a) != l_counted_parameters(*this, b))
        return false;
    std::vector<CDB_ATOM_NODE*> atoms{a, b};
    return are_atoms_equivalent_custom(atoms, nullptr);
}

// Tests each atom by itself and doesn't compare them with one another; an empty vector passes.
bool CUT_BRASMOREV_PLL_MERGE_LEGALITY::are_atoms_equivalent_custom(std::vector<CDB_ATOM_NODE*>& atoms,
                                                                   CUT_MSGR* messenger) const
{
    (void)messenger;
    // Port and index pairs: the first port is looked at on indexes 0 to 3, the other two on index
    // 0.
    static const std::pair<DB_INPUT_PORT_TYPE, uint16_t> k_refclk_inputs[] = {
        {DB_INPUT_PORT_TYPE(3164), 0},  {DB_INPUT_PORT_TYPE(3164), 1}, {DB_INPUT_PORT_TYPE(3164), 2},
        {DB_INPUT_PORT_TYPE(3164), 3},  {DB_INPUT_PORT_TYPE(14261), 0}, {DB_INPUT_PORT_TYPE(14272), 0},
    };
    for (const CDB_ATOM_NODE* atom : atoms) {
        if (atom == nullptr || !atom->is_iopll() || !atom->is_modifiable())
            return false;
        bool driven = false;
        for (const auto& [port, index] : k_refclk_inputs) {
            const CDB_ATOM_ITERM* t = atom->get_input_term_by_type(port, index);
            if (t != nullptr && t->get_source(CDB_TRAVERSE_HIERARCHY) != nullptr)
                driven = true;
        }
        // One driven input from the table is enough; an atom with none rejects the whole group.
        if (!driven)
            return false;
    }
    return true;
}
