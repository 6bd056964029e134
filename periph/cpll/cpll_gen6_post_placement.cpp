// Generation-6 post-placement: the output connectivity change of I/O PLLs that will be merged, the
// zero-delay-buffer input cluster, and the merging of I/O PLL atoms placed together. Reports under
// the module's source name.
#include "cpll_gen6.h"

#include "cpll_port_kinds.h"
#include "cpll_util.h"
#include "kestavon_fmt.h"
#include "msg_vdebug.h"

#include <amm/amm_atom_mod_utility.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <cut/cut_compare_atoms.h>
#include <dev/dev_device.h>
#include <dsym/dsym.h>
#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <logdb/logdb_database.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_logdb_merge_log.h>
#include <pcc/pcc_translator.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The rotation source reports under the same string, so the text and the line number of an
// internal error have to tell where it was raised.
constexpr const char* k_source = "periph/cpll/cpll_gen6";

// Because this call does not come back, a check written as a bare if is enough, and the code after
// it may use the pointer without an else branch.
[[noreturn]] void l_internal_error(const char* text, int line) { cpll_internal_error(text, k_source, line); }

// The text is passed as an argument of a fixed format, so a percent sign inside a port or atom
// name is printed as it stands and not read as a conversion.
void l_debug(const std::string& line) { msg_vdebug_impl(2, "%s", line.c_str()); }

using namespace CPLL_PORTS;   // the kinds the generation files share
constexpr CGA_ENUM_DATA_ENUM k_feedback_mode = CGA_ENUM_DATA_ENUM(1655);
constexpr CGA_ENUM_DATA_ENUM k_zdb_input_cluster = CGA_ENUM_DATA_ENUM(1661);
constexpr unsigned short k_num_counters = 9;
// The LVDS outputs use counters 0 to 3 in pairs (0 with 2, 1 with 3), as set in
// alter_pll_lvdsclks_connectivity. A search for a free counter looks above this bound first, which
// leaves those four for last.
constexpr unsigned short k_last_fixed_counter = 3;
constexpr int k_merge_log_entry_kind = 10;

// The element kinds whose atoms are merged after placement.
constexpr DEV_ELEMENT_ENUM PLL_MERGEABLE_ELEMENT_TYPES[] = {DEV_ELEMENT_IOPLL};

// The I/O PLL atoms of the design by merge group, each group in the design's cell order (its first
// atom is the group's primary), and the output indices below the port's width that some atom uses.
struct PLL_GROUPING {
    // A multimap keeps entries of equal key in the order they were inserted. The rule that the
    // first atom of a group is its primary rests on this, so an unordered container could not take
    // its place.
    std::multimap<int, CDB_ATOM_NODE*> atoms;
    // Holds each group value once, so that a loop over the groups does not visit a group again for
    // every atom in it.
    std::set<int> groups;
    // Collected over the whole design and not per group. A group can therefore be asked about an
    // index that none of its own atoms drives, and the caller has to look at each atom's own
    // terminal.
    std::set<unsigned short> indices;

    // Builds a new vector of borrowed pointers on each call. A value without atoms gives an empty
    // vector, because equal_range then returns two equal iterators.
    std::vector<CDB_ATOM_NODE*> group(int value) const
    {
        std::vector<CDB_ATOM_NODE*> result;
        const auto [first, last] = atoms.equal_range(value);
        for (auto it = first; it != last; ++it)
            result.push_back(it->second);
        return result;
    }
};

// Walks the design's cells once, keeps the I/O PLLs and finds each one's atom through the cell's
// payload, which is the atom's id. The result is a snapshot: connections moved later do not change
// the recorded indices. The atoms are referred to, not owned.
PLL_GROUPING l_group_plls(const FPP_DESIGN* design, DB_OUTPUT_PORT_TYPE port, unsigned short width)
{
    if (design == nullptr)
        l_internal_error("m_fpp_design != NULL", __LINE__);
    const FPP_SYMBOL iopll_type = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);
    PLL_GROUPING grouping;
    for (const FPP_CELL* cell : design->cells()) {
        if (cell == nullptr)
            l_internal_error("cell != NULL", __LINE__);
        if (cell->type() != iopll_type)
            continue;
        CDB_ATOM_NODE* atom = PFLOW_ENV::get()->get_atom_by_id(cell->payload());
        if (atom == nullptr)
            l_internal_error("atom != NULL", __LINE__);
        grouping.atoms.emplace(cell->merge_group(), atom);
        grouping.groups.insert(cell->merge_group());
        for (unsigned short i = 0; i < width; ++i) {
            const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port, i);
            // A terminal may exist without driving anything, so both tests are needed before its
            // index counts as used.
            if (oterm != nullptr && oterm->has_fanout(CDB_TRAVERSE_HIERARCHY))
                grouping.indices.insert(i);
        }
    }
    return grouping;
}

// The first atom the terminal drives (through hierarchy) that passes the test; null for none.
template <typename TEST>
CDB_ATOM_NODE* l_first_destination(CDB_ATOM_OTERM* oterm, TEST test)
{
    // The order of the iterator decides which atom is the first. Callers use the result as proof
    // that such a load exists or as one representative of it, not as a full list. A fanout without
    // an atom is an internal error and is not skipped.
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(oterm, CDB_TRAVERSE_HIERARCHY); !it.at_end(); ++it) {
        CDB_ATOM_NODE* destination_node = (*it)->get_atom();
        if (destination_node == nullptr)
            l_internal_error("destination_node != NULL", __LINE__);
        if (test(destination_node))
            return destination_node;
    }
    return nullptr;
}

// The caller only tests the result for null, since it counts the atoms that reach a clock buffer
// and not the buffers themselves.
CDB_ATOM_NODE* l_first_clkbuf(CDB_ATOM_OTERM* oterm)
{
    return l_first_destination(oterm, [](const CDB_ATOM_NODE* a) { return a->is_clkbuf(); });
}

// An output that feeds several trees is represented by the first one met, so the comparison of
// locations in alter_pll_lvdsclks_connectivity looks at one tree per atom.
CDB_ATOM_NODE* l_first_lvds_clock_tree(CDB_ATOM_OTERM* oterm)
{
    return l_first_destination(oterm, [](const CDB_ATOM_NODE* a) { return a->is_lvds_clock_tree(); });
}

// The counter number sits between the two halves: "iopll_c_cnt_", 4 and "_hi_div" give
// "iopll_c_cnt_4_hi_div". With no suffix the name ends in the number, as in "phase_shift_4".
std::string l_counter_parameter(const char* prefix, unsigned short counter, const char* suffix)
{
    return std::string(prefix) + std::to_string(counter) + suffix;
}

// Finds the field of the given type by its name. A name the translator does not know gives an
// empty optional, which the callers here turn into an internal error.
template <typename FIELD>
std::optional<FIELD> l_field(const std::string& name)
{
    return ztl_get_translator<FIELD>().to_enum(name);
}

// The counters below `count` that are not in use ("iopll_c<n>_out_en" off), read from the highest
// down.
std::vector<unsigned short> l_unused_counters(const CDB_ATOM_NODE* primary, unsigned short count)
{
    std::vector<unsigned short> unused;
    // The loop variable is an int because it has to go below zero for the loop to end; an unsigned
    // short would wrap around and never stop. A count of 9 visits 8 first and 0 last.
    for (int n = count - 1; n >= 0; --n) {
        const auto counter = static_cast<unsigned short>(n);
        const std::optional<CGA_BOOL_DATA_ENUM> field = l_field<CGA_BOOL_DATA_ENUM>(l_counter_parameter("iopll_c", counter, "_out_en"));
        bool in_use = false;
        // The field is tested before it is dereferenced. A name that does not translate and a
        // value the atom cannot give end in the same error, so a counter is never taken as unused
        // just because its state could not be read.
        const bool bool_valid = field && cga_current_interface()->get_bool_data(primary, *field, &in_use);
        if (!bool_valid)
            l_internal_error("bool_valid", __LINE__);
        if (!in_use)
            unused.push_back(counter);
    }
    return unused;
}

// Among the unused counters, not counting `taken`, the smallest above 3, else the largest; none
// when every counter is in use or taken.
std::optional<unsigned short> l_free_counter(const std::vector<unsigned short>& unused,
                                             const std::set<unsigned short>& taken)
{
    std::vector<unsigned short> free_counters;
    // The unused list was read before the caller's moves began, so counters handed out since then
    // are known only through the taken set.
    for (const unsigned short counter : unused)
        if (taken.count(counter) == 0)
            free_counters.push_back(counter);
    if (free_counters.empty())
        return std::nullopt;
    std::optional<unsigned short> above;
    // With 8, 7 and 2 unused and nothing taken, this picks 7. Once 7 is taken it picks 8, and
    // after that only 2 is left, which the fallback below returns.
    for (const unsigned short counter : free_counters)
        if (counter > k_last_fixed_counter && (!above || counter < *above))
            above = counter;
    // The fallback is reached only when the free counters all lie between 0 and 3. The list is not
    // empty at this point, so max_element has an element to point to.
    return above ? above : std::optional<unsigned short>(*std::max_element(free_counters.begin(), free_counters.end()));
}

// Copies within one atom, for each parameter named in the table, from one counter to the other. It
// is a copy and not a swap: the old counter keeps its values. The four callbacks serve the time,
// int, bool and enum kinds.
void l_copy_counter_settings(CDB_ATOM_NODE* atom, unsigned short from, unsigned short to)
{
    cpll_for_each_counter_parameter(atom, CPLL_HJ_OPORT_ROTATION_PARAMETER_INFO_ARRAY,
                                    static_cast<int>(std::size(CPLL_HJ_OPORT_ROTATION_PARAMETER_INFO_ARRAY)), from,
                                    to, CPLL_GEN6::on_copy_atom_cga_time_data, CPLL_GEN6::on_copy_atom_cga_int_data,
                                    CPLL_GEN6::on_copy_atom_cga_bool_data, CPLL_GEN6::on_copy_atom_cga_enum_data,
                                    k_source);
}

// Moves the connections of output (port, from) to (port, to) and has the editor give the old
// terminal the name it had, so that the name stays where the netlist's users expect it.
void l_move_output(AMM_ATOM_MOD_UTILITY* amm, CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port, unsigned short from,
                   unsigned short to, CDB_ATOM_OTERM* oterm)
{
    // Read before the connections move, because the call after the move needs the name the
    // terminal has at this moment.
    HDB_INSTANCE_NAME* oterm_name = oterm->get_instance_name();
    if (oterm_name == nullptr)
        l_internal_error("oterm_name != NULL", __LINE__);
    if (amm == nullptr)
        l_internal_error("m_amm != NULL", __LINE__);
    // The same atom and port stand at both ends, so only the index changes.
    amm->move_connections(atom, port, from, atom, port, to, false);
    // The editor takes the address of a terminal pointer, so it is given a local copy and the
    // parameter keeps its value.
    CDB_ATOM_OTERM* old_oterm = oterm;
    amm->prepare_named_output(&old_oterm, atom, port, from, oterm_name);
    const std::string port_name = dsym_enum_to_string(port);
    l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: Moved IOPLL %d oterm %s[%u] to %s[%u]", static_cast<int>(atom->get_id()),
                                  port_name.c_str(), static_cast<unsigned>(from), port_name.c_str(),
                                  static_cast<unsigned>(to)));
}

} // namespace

// ---- Counter parameters ----

namespace {

// The common path behind the four copy callbacks. The accessors passed in hide which kind of data
// is handled, and the texts and line come from the caller, so an error names the kind that failed.
// Nothing is written until both the old and the new field have been read.
template <typename FIELD, typename VALUE, typename GET, typename SET>
void l_copy_counter_parameter(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix, unsigned short from,
                              unsigned short to, GET get, SET set, const char* old_valid, const char* new_valid,
                              int line)
{
    const std::optional<FIELD> from_field = l_field<FIELD>(l_counter_parameter(prefix, from, suffix));
    const std::optional<FIELD> to_field = l_field<FIELD>(l_counter_parameter(prefix, to, suffix));
    VALUE value{};
    // With the prefix "iopll_c_cnt_", the suffix "_prst" and a move from 2 to 5, this reads
    // iopll_c_cnt_2_prst, and the last statement writes the value to iopll_c_cnt_5_prst.
    if (!from_field || !get(atom, *from_field, &value))
        l_internal_error(old_valid, line);
    // Read only to make sure that the target field can be used on this atom. The value itself is
    // dropped and then overwritten.
    VALUE existing{};
    if (!to_field || !get(atom, *to_field, &existing))
        l_internal_error(new_valid, line);
    set(atom, *to_field, value);
}

} // namespace

// The value stays a BIG_TIME from the read to the write, so a frequency or delay is not rounded on
// the way.
void CPLL_GEN6::on_copy_atom_cga_time_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                           unsigned short from, unsigned short to)
{
    CGA_INTERFACE* cga = cga_current_interface();
    l_copy_counter_parameter<CGA_TIME_DATA_ENUM, BIG_TIME>(
        atom, prefix, suffix, from, to,
        [cga](const CDB_ATOM_NODE* a, CGA_TIME_DATA_ENUM f, BIG_TIME* v) { return cga->get_time_data(a, f, v); },
        [cga](const CDB_ATOM_NODE* a, CGA_TIME_DATA_ENUM f, const BIG_TIME& v) { return cga->set_time_data(a, f, v); },
        "old_time_valid", "new_time_valid", __LINE__);
}

void CPLL_GEN6::on_copy_atom_cga_int_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                          unsigned short from, unsigned short to)
{
    CGA_INTERFACE* cga = cga_current_interface();
    l_copy_counter_parameter<CGA_INT_DATA_ENUM, int>(
        atom, prefix, suffix, from, to,
        [cga](const CDB_ATOM_NODE* a, CGA_INT_DATA_ENUM f, int* v) { return cga->get_int_data(a, f, v); },
        [cga](const CDB_ATOM_NODE* a, CGA_INT_DATA_ENUM f, int v) { return cga->set_int_data(a, f, v); },
        "old_int_valid", "new_int_valid", __LINE__);
}

// The "_out_en" parameter passes through here too. Copying it from an enabled counter makes the
// target read as in use the next time l_unused_counters looks at this atom.
void CPLL_GEN6::on_copy_atom_cga_bool_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                           unsigned short from, unsigned short to)
{
    CGA_INTERFACE* cga = cga_current_interface();
    l_copy_counter_parameter<CGA_BOOL_DATA_ENUM, bool>(
        atom, prefix, suffix, from, to,
        [cga](const CDB_ATOM_NODE* a, CGA_BOOL_DATA_ENUM f, bool* v) { return cga->get_bool_data(a, f, v); },
        [cga](const CDB_ATOM_NODE* a, CGA_BOOL_DATA_ENUM f, bool v) { return cga->set_bool_data(a, f, v); },
        "old_bool_valid", "new_bool_valid", __LINE__);
}

// The parameters of this kind do not share one enumeration, so the value travels as a plain int.
void CPLL_GEN6::on_copy_atom_cga_enum_data(CDB_ATOM_NODE* atom, const char* prefix, const char* suffix,
                                           unsigned short from, unsigned short to)
{
    CGA_INTERFACE* cga = cga_current_interface();
    l_copy_counter_parameter<CGA_ENUM_DATA_ENUM, int>(
        atom, prefix, suffix, from, to,
        [cga](const CDB_ATOM_NODE* a, CGA_ENUM_DATA_ENUM f, int* v) {
            // The base holder takes the value without naming its enumeration. When the read fails,
            // the output is left untouched and the caller stops before using it.
            ZTL_ENUM_BASE holder;
            if (!cga->get_enum_data(a, f, &holder))
                return false;
            *v = holder.get_int_value();
            return true;
        },
        [cga](const CDB_ATOM_NODE* a, CGA_ENUM_DATA_ENUM f, int v) { return cga->set_enum_data(a, f, v); },
        "old_enum_valid", "new_enum_valid", __LINE__);
}

// ---- Connectivity change ----

bool CPLL_GEN6::alter_pll_connectivity()
{
    // Read once for the life of the library.
    static const bool enable_alter_pll_connectivity = cfg_is_on("cpll_enable_alter_pll_connectivity");
    // A caller cannot tell this answer from a run that found nothing to change; both mean that the
    // netlist is as it was.
    if (!enable_alter_pll_connectivity)
        return false;
    // Output clocks that collide get their counters first, and the LVDS passes then choose among
    // what is left. The three results are kept in variables because joining the calls directly
    // with || would skip the later passes as soon as one had changed something.
    const bool a = alter_pll_outclks_connectivity(k_outclk_oport, 9);
    // The flag is true for this port alone, so this is the only LVDS pass that moves an output
    // clock off a pair's second counter.
    const bool b = alter_pll_lvdsclks_connectivity(k_lvds_clk_0_oport, 2, true);
    const bool c = alter_pll_lvdsclks_connectivity(k_lvds_clk_1_oport, 2, false);
    return a || b || c;
}

// When two or more PLLs of a group reach clock buffers through the same output, they would meet on
// one counter after the merge, so the others give way to the primary. If A, the primary, uses
// counters 0 and 1, and B also drives output 1, then B's connections go from output 1 to output 4,
// and both atoms copy the settings of counter 1 to counter 4. Returns whether anything moved.
bool CPLL_GEN6::alter_pll_outclks_connectivity(DB_OUTPUT_PORT_TYPE port, unsigned short width)
{
    const PLL_GROUPING grouping = l_group_plls(m_fpp_design, port, width);
    bool changed = false;
    for (const int group_value : grouping.groups) {
        const std::vector<CDB_ATOM_NODE*> group = grouping.group(group_value);
        for (const unsigned short i : grouping.indices) {
            // Counts atoms, not buffers: an output that drives three buffers adds one.
            unsigned clkbuf_drivers = 0;
            for (CDB_ATOM_NODE* atom : group) {
                if (atom == nullptr)
                    l_internal_error("atom != NULL", __LINE__);
                if (CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port, i))
                    if (l_first_clkbuf(oterm) != nullptr)
                        ++clkbuf_drivers;
            }
            if (clkbuf_drivers < 2)
                continue;
            CDB_ATOM_NODE* primary_atom = group.front();
            if (primary_atom == nullptr)
                l_internal_error("primary_atom != NULL", __LINE__);
            // A primary none of whose counters is in use says nothing of where its counters are
            // free: the output is left as it is.
            const std::vector<unsigned short> unused = l_unused_counters(primary_atom, width);
            // The list is built anew for each output index, because settings copied for an earlier
            // index may have switched on further counters in the primary.
            if (unused.size() == width)
                continue;
            // Every other PLL that uses output i gets a counter of its own in the merged PLL: two
            // of them on one counter would share it again once merged.
            std::set<unsigned short> taken;
            for (CDB_ATOM_NODE* atom : group) {
                if (atom == nullptr)
                    l_internal_error("atom != NULL", __LINE__);
                // The primary keeps its counter, and the other atoms are moved around it.
                if (atom == primary_atom)
                    continue;
                CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port, i);
                // An atom without this output has nothing to move and uses up no counter.
                if (oterm == nullptr)
                    continue;
                const std::optional<unsigned short> unused_outclk_index = l_free_counter(unused, taken);
                if (!unused_outclk_index) {
                    l_debug(KESTAVON::fmt_sprintf(
                        "CPLL_GEN6: No free counter on IOPLL %d for output clock %u of IOPLL %d; left as it is",
                        static_cast<int>(primary_atom->get_id()), static_cast<unsigned>(i),
                        static_cast<int>(atom->get_id())));
                    // The taken set only grows, so no later atom of this group could find a
                    // counter for this index either. Moves already made for earlier atoms stay and
                    // still count as a change.
                    break;
                }
                if (*unused_outclk_index >= width)
                    l_internal_error("unused_outclk_index < width", __LINE__);
                taken.insert(*unused_outclk_index);
                // Every member gets the settings, the primary included, each from its own counter
                // i. After the merge the new counter has to be configured whichever atom it is
                // read from.
                for (CDB_ATOM_NODE* member : group)
                    l_copy_counter_settings(member, i, *unused_outclk_index);
                l_move_output(m_amm, atom, port, i, *unused_outclk_index, oterm);
                changed = true;
            }
        }
    }
    return changed;
}

// Works on each group in two steps. The first, under the flag, moves an output clock of the
// primary off the pair's second counter. The second moves the primary's LVDS output 0 to output 1
// when the clock trees lie apart. The order matters, because the second step overwrites the
// settings of that second counter.
bool CPLL_GEN6::alter_pll_lvdsclks_connectivity(DB_OUTPUT_PORT_TYPE port, unsigned short width, bool free_output_clock)
{
    const PLL_GROUPING grouping = l_group_plls(m_fpp_design, port, width);
    bool changed = false;
    for (const int group_value : grouping.groups) {
        const std::vector<CDB_ATOM_NODE*> group = grouping.group(group_value);
        // Calling front on an empty vector is undefined, so emptiness is turned into a null
        // pointer and caught by the check that follows.
        CDB_ATOM_NODE* primary_atom = group.empty() ? nullptr : group.front();
        if (primary_atom == nullptr)
            l_internal_error("primary_atom != NULL", __LINE__);

        // The LVDS clock tree the primary feeds, by its placer cell.
        const FPP_CELL* primary_tree_cell = nullptr;
        // The cell stays null when the primary lacks the output, the tree or a placer cell for the
        // tree. There is then nothing to compare with, and the second step does not run for this
        // group.
        if (CDB_ATOM_OTERM* oterm = primary_atom->get_output_term_by_type(port, 0))
            if (const CDB_ATOM_NODE* tree = l_first_lvds_clock_tree(oterm))
                primary_tree_cell = m_fpp_design->cell_with_payload(tree->get_id());

        // The search covers all nine output counters, whatever the width argument says, since that
        // is the width of the LVDS port. The taken set is empty because at most one counter is
        // needed per group.
        const std::optional<unsigned short> unused_outclk_index = l_free_counter(l_unused_counters(primary_atom, k_num_counters), {});
        if (unused_outclk_index && *unused_outclk_index >= k_num_counters)
            l_internal_error("unused_outclk_index < 9", __LINE__);

        // The counters behind outputs 0 and 1 of the LVDS port. The pairs must agree with
        // get_pll_outclk_src_index, which maps the same outputs to the same counters.
        unsigned short c0 = 0;
        unsigned short c1 = 0;
        if (port == k_lvds_clk_0_oport) {
            c0 = 0;
            c1 = 2;
        } else if (port == k_lvds_clk_1_oport) {
            c0 = 1;
            c1 = 3;
        } else {
            l_internal_error("Unsupported output type", __LINE__);
        }

        // The LVDS output's second counter must be free for it: an output clock there moves away.
        CDB_ATOM_OTERM* primary_outclk = primary_atom->get_output_term_by_type(k_outclk_oport, c1);
        // For the first LVDS port, an output clock on counter 2 goes to counter 4 if that is free,
        // and counter 2 can then take a copy of counter 0.
        if (free_output_clock && primary_outclk != nullptr && primary_outclk->has_fanout(CDB_TRAVERSE_HIERARCHY)) {
            if (!unused_outclk_index) {
                l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: No free counter on IOPLL %d for its output clock %u; left as it is",
                                              static_cast<int>(primary_atom->get_id()), static_cast<unsigned>(c1)));
            } else {
                for (CDB_ATOM_NODE* pll_atom : group) {
                    if (pll_atom == nullptr)
                        l_internal_error("pll_atom != NULL", __LINE__);
                    // Only the primary's connections move, while the copy below runs for every
                    // member, so that the atoms agree on the counter's settings.
                    if (pll_atom == primary_atom) {
                        CDB_ATOM_OTERM* outclk_oterm = pll_atom->get_output_term_by_type(k_outclk_oport, c1);
                        if (outclk_oterm == nullptr)
                            l_internal_error("outclk_oterm != NULL", __LINE__);
                        l_move_output(m_amm, pll_atom, k_outclk_oport, c1, *unused_outclk_index, outclk_oterm);
                    }
                    l_copy_counter_settings(pll_atom, c1, *unused_outclk_index);
                }
                changed = true;
            }
        }

        // Trees at different locations need both LVDS outputs of the merged PLL.
        bool locations_differ = false;
        for (CDB_ATOM_NODE* atom : group) {
            if (atom == nullptr)
                l_internal_error("atom != NULL", __LINE__);
            if (CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(port, 0)) {
                if (const CDB_ATOM_NODE* tree = l_first_lvds_clock_tree(oterm)) {
                    const FPP_CELL* tree_cell = m_fpp_design->cell_with_payload(tree->get_id());
                    if (tree_cell != nullptr && primary_tree_cell != nullptr)
                        locations_differ = tree_cell->location() != primary_tree_cell->location();
                }
            }
            if (!locations_differ)
                continue;
            for (CDB_ATOM_NODE* pll_atom : group) {
                if (pll_atom == nullptr)
                    l_internal_error("pll_atom != NULL", __LINE__);
                if (pll_atom == primary_atom) {
                    CDB_ATOM_OTERM* out0 = pll_atom->get_output_term_by_type(port, 0);
                    const CDB_ATOM_OTERM* out1 = pll_atom->get_output_term_by_type(port, 1);
                    // Output 1 must still be free, or its loads would be mixed with those of
                    // output 0. Once the move is done output 1 has fanout, so the test fails on
                    // later rounds and the move happens once.
                    if (out0 != nullptr && out1 != nullptr && out0->has_fanout(CDB_TRAVERSE_HIERARCHY) &&
                        !out1->has_fanout(CDB_TRAVERSE_HIERARCHY)) {
                        l_move_output(m_amm, pll_atom, port, 0, 1, out0);
                        changed = true;
                    }
                }
                // Output 1 of the port runs from c1, so c1 has to behave as c0 did: counter 0 is
                // copied to 2 for the first LVDS port, and 1 to 3 for the second. A repeated copy
                // writes the same values again.
                l_copy_counter_settings(pll_atom, c0, c1);
            }
        }
    }
    return changed;
}

// ---- Zero-delay-buffer input cluster ----

bool CPLL_GEN6::set_post_placement_and_routing_attributes()
{
    // In the families listed, each PLL with a matching feedback mode is told which cluster its
    // feedback pin came to lie in. The pin is found through the design's links and the candidate
    // clusters through the device's routing node. Other families have nothing to set, which counts
    // as success.
    switch (static_cast<int>(get_family_code())) {
    case 28:
    case 29:
    case 52:
        break;
    default:
        return true;
    }
    const FPP_SYMBOL block = PCC::trans<DEV_ELEMENT_ENUM>(DEV_ELEMENT_IOPLL);
    // A missing device model is treated as one without PLL locations, so the loop does not run and
    // the method still answers true.
    for (FPP_LOCATION* location : m_fpp_device != nullptr ? m_fpp_device->get_locations(block)
                                                           : std::vector<FPP_LOCATION*>{}) {
        for (FPP_CELL* cell : location->get_cells()) {
            CDB_ATOM_NODE* iopll_atom = PFLOW_ENV::get()->get_atom_by_id(cell->payload());
            if (iopll_atom == nullptr)
                l_internal_error("iopll_atom != NULL", __LINE__);
            ZTL_ENUM_TYPE<CDB_IOPLL_FEEDBACK_ENUM> compensation_mode;
            if (!cga_current_interface()->get_enum_data(iopll_atom, k_feedback_mode, &compensation_mode))
                l_internal_error("cga_current_interface()->get_enum_data( iopll_atom, CGA_ENUM_IOPLL_FEEDBACK, "
                                 "&compensation_mode)",
                                 __LINE__);
            // Only feedback modes 2 and 3 have an input cluster to record; a PLL in another mode
            // keeps the value it has.
            if (compensation_mode.get_int_value() != 2 && compensation_mode.get_int_value() != 3)
                continue;

            const PCC_TRANSLATOR::PORT_TRANSLATION t =
                PCC_TRANSLATOR::get().translate_port(DEV_ELEMENT_IOPLL, k_zdb_feedback_iport, 0);
            // The port has to translate to the PLL block itself, since its links are read from the
            // PLL's own cell.
            if (t.first != PCC_TRANSLATOR::get().symbol(DEV_ELEMENT_IOPLL))
                MSG_INTERNAL_ERROR::report("t.first == PCC_TRANSLATOR::get().symbol(block)", "CPLL",
                                           "periph/h/pcc_export", __LINE__);
            const std::vector<FPP_LINK*> zdb_io_links = cell->get_links(t.second);
            // A feedback pin outside any I/O cluster has no link: the input cluster is then not
            // ours to say, and the legal placement stands.
            if (zdb_io_links.empty()) {
                l_debug(KESTAVON::fmt_sprintf("CPLL_GEN6: IOPLL %d has no feedback pin link; ZDB input cluster left as it is",
                                              static_cast<int>(iopll_atom->get_id())));
                continue;
            }
            // The pin is taken from the front of the list, so a second link would leave open which
            // pin is meant.
            if (zdb_io_links.size() != 1)
                l_internal_error("zdb_io_links.size() == 1", __LINE__);
            const FPP_CELL* pin_cell = zdb_io_links.front()->other_cell(cell);

            // From here on the device side is followed, from the PLL's location to the routing
            // node of the same port. The two sides meet where the pin's cell is searched for among
            // the cells placed in each feeding cluster.
            const FPP_LOCATION* iopll_loc_ancestor = location->ancestor(t.first);
            if (iopll_loc_ancestor == nullptr)
                l_internal_error("iopll_loc_ancestor", __LINE__);
            const FPP_RR_NODE* zdb_rr_node = iopll_loc_ancestor->rr_node(t.second);
            if (zdb_rr_node == nullptr)
                l_internal_error("zdb_rr_node", __LINE__);
            // The clusters whose buffers reach the feedback pin feed its node.
            const std::vector<FPP_RR_NODE*>& zdb_io_clusters = zdb_rr_node->fanins();
            if (zdb_io_clusters.empty())
                l_internal_error("!zdb_io_clusters.empty()", __LINE__);
            bool found_zdb_input = false;
            for (size_t n = 0; n < zdb_io_clusters.size(); ++n) {
                const FPP_LOCATION* cluster = zdb_io_clusters[n]->location();
                // A fanin without a location cannot hold the pin. It still counts in n, so the
                // positions of those after it do not shift.
                if (cluster == nullptr)
                    continue;
                const std::vector<FPP_CELL*>& placed = cluster->get_cells();
                if (std::find(placed.begin(), placed.end(), pin_cell) == placed.end())
                    continue;
                // A second match would overwrite the value written for the first one, so it is an
                // error and the last match does not win.
                if (found_zdb_input)
                    l_internal_error("!found_zdb_input", __LINE__);
                found_zdb_input = true;
                // The position in the fanin list decides the value: the first entry gives 0 and a
                // later one gives 1. The result therefore depends on the order in which the device
                // model lists the fanins.
                cga_current_interface()->set_enum_data(iopll_atom, k_zdb_input_cluster, n == 0 ? 0 : 1);
            }
            // The pin is linked, yet none of the clusters that can reach this PLL holds it.
            // Stopping here keeps an old attribute value from passing as the result of this
            // placement.
            if (!found_zdb_input)
                l_internal_error("found_zdb_input", __LINE__);
        }
    }
    return true;
}

// ---- Merging ----

bool CPLL_GEN6::merge_atoms_after_placement()
{
    // The checker and the log live on the stack and are lent to the merge by address. The merge
    // has to come before the log database is read below, as its entries are then printed.
    CUT_BRASMOREV_PLL_MERGE_LEGALITY checker;
    PCC_LOGDB_MERGE_LOG log;
    for (const DEV_ELEMENT_ENUM element : PLL_MERGEABLE_ELEMENT_TYPES) {
        const FPP_SYMBOL location_symbol = PCC_TRANSLATOR::get().symbol(element);
        if (location_symbol == FPP_SYMBOL::FPP_NULL)
            l_internal_error("location_symbol != FPP_NULL", __LINE__);
        merge_atoms_with_custom_checker(location_symbol, &checker, &log, nullptr, false);
    }
    const LOGDB_DATABASE* log_db = LOGDB_DATABASE::get_database();
    if (log_db == nullptr)
        l_internal_error("log_db", __LINE__);
    l_debug(KESTAVON::fmt_sprintf("Log DB has %d entries", static_cast<int>(log_db->size())));
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // Each step accepts a null from the one before. The element is needed only to select debug
    // lines, so a missing device description does not undo or stop the merge.
    const DEV_BASIC_INFO* basic_info = device != nullptr ? device->get_basic_info() : nullptr;
    const DEV_ELEMENT_DESC* element =
        basic_info != nullptr ? basic_info->get_element_by_enum(DEV_ELEMENT_IOPLL) : nullptr;
    const std::string element_text = element != nullptr ? element->get_string_data(2) : "";
    // Only merge entries of this element are printed, whereas the count printed above covers the
    // whole database.
    for (const LOGDB_ENTRY& entry : log_db->entries())
        if (entry.kind == k_merge_log_entry_kind && entry.element == element_text)
            l_debug(KESTAVON::fmt_sprintf("PLL merging absorbed %s into %s", entry.absorbed.c_str(), entry.into.c_str()));
    // The answer is the same whether or not any atoms were merged; broken expectations leave
    // through the internal error instead.
    return true;
}
