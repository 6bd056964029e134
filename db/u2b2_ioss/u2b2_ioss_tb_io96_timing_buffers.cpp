// Timing maps of I/O buffers and DQ/DQS strobe inputs.
#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_io96_config_creator_module_register_map.h"
#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_io96_timing_maps.h"
#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cdb/cdb_atom_valid_term_iter.h>
#include <cga/cga_data_enums.h>
#include <dev/dev_io_standard.h>
#include <msg/msg.h>
#include <u2b2/u2b2_config.h>

#include <bitset>
#include <cstdarg>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

using BCM_SYMBOL = U2B2_IOSS_TB_UTILS::BCM_SYMBOL;
BCM_SYMBOL l_bcm(const std::string& name) { return BCM_SYMBOL(ZSYM::use(1, name)); }

void l_post_verbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug_no_checking_impl("U2B2_IOSS", 2, format, args);
    va_end(args);
}

// A verbose debug line: only with the verbose flag on and level 2 shown.
template <typename... ARGS>
void l_verbose(const char* format, const ARGS&... args)
{
    // The line is formatted only after both tests pass, then handed on as a %s argument so that a
    // percent sign in a path is not read as a format.
    if (U2B2_IOSS_UTILS::s_verbose_debug_mode && msg_vdebug_is_enabled(2))
        l_post_verbose("%s", KESTAVON::fmt_sprintf(format, args...).c_str());
}

constexpr DB_INPUT_PORT_TYPE k_obuf_data = DB_INPUT_PORT_TYPE(9);
constexpr DB_INPUT_PORT_TYPE k_buf_pad_in = DB_INPUT_PORT_TYPE(10);
// A connected term of this type is what makes the DQ/DQS helpers treat a driver as half of a pair;
// they do not look at the I/O standard.
constexpr DB_INPUT_PORT_TYPE k_buf_pair_in = DB_INPUT_PORT_TYPE(11);
constexpr DB_INPUT_PORT_TYPE k_obuf_oe = DB_INPUT_PORT_TYPE(22);
constexpr DB_OUTPUT_PORT_TYPE k_buf_out = DB_OUTPUT_PORT_TYPE(114);
constexpr DB_OUTPUT_PORT_TYPE k_buf_out_bar = DB_OUTPUT_PORT_TYPE(115);
constexpr CGA_ENUM_DATA_ENUM k_io_standard = CGA_ENUM_DATA_ENUM(15);
// Read from the pad, not the buffer; the value 1 moves an LVDS output's data term from din0 to
// diff_din.
constexpr CGA_ENUM_DATA_ENUM k_pad_diff_din = CGA_ENUM_DATA_ENUM(309);

// The class table as bit sets over two ranges of standards: 4 to 59 and 66 to 128. Nothing
// outside the ranges indexes them.
struct IO_STANDARD_CLASS {
    const char* name;
    std::initializer_list<int> standards;
};
// The port maps compare these names as strings, so a renamed class must change there too. Each
// number must lie in one of the two ranges below: 62, for example, would take the upper branch in
// l_class_of, wrap round to a huge bit position and make bitset::set throw std::out_of_range. A
// number listed twice would get the earlier class.
const IO_STANDARD_CLASS k_classes[] = {
    {"SE_NON_VREF", {4, 5, 9, 10, 13, 14, 15, 16, 17}},
    {"SE_WITH_VREF", {33, 34, 35, 36, 37, 38, 41, 44, 48, 49, 52, 53, 54, 55, 56, 57, 120}},
    {"DIFF_WITH_VREF", {78, 79, 80, 81, 82, 83, 84, 85, 89, 90, 91, 92, 93, 94, 97, 100, 122}},
    {"LVDS", {59, 66, 71, 103, 128}},
};
constexpr int k_low_first = 4, k_low_last = 59, k_high_first = 66, k_high_last = 128;

struct CLASS_BITS {
    std::bitset<k_low_last - k_low_first + 1> low;
    std::bitset<k_high_last - k_high_first + 1> high;
};

// Returns the class name of a standard, or null when no class lists it. Standard 41 tests bit 41 -
// 4 = 37 of the lower sets and matches SE_WITH_VREF; 120 tests bit 120 - 66 = 54 of the upper sets
// and matches the same class; 62 lies between the ranges and gives null without a bit test.
const char* l_class_of(int standard)
{
    static const auto bits = [] {
        std::vector<CLASS_BITS> all(std::size(k_classes));
        for (size_t c = 0; c < std::size(k_classes); ++c)
            for (int s : k_classes[c].standards) {
                if (s >= k_low_first && s <= k_low_last)
                    all[c].low.set(size_t(s - k_low_first));
                else
                    all[c].high.set(size_t(s - k_high_first));
            }
        return all;
    }();
    for (size_t c = 0; c < std::size(k_classes); ++c) {
        if (standard >= k_low_first && standard <= k_low_last && bits[c].low.test(size_t(standard - k_low_first)))
            return k_classes[c].name;
        if (standard >= k_high_first && standard <= k_high_last && bits[c].high.test(size_t(standard - k_high_first)))
            return k_classes[c].name;
    }
    return nullptr;
}

// The lower-case block path of an atom with its wrapper digit, each printed in verbose mode.
struct BUFFER_PATH {
    std::string text;
    std::string index;
};
// index_label is used as a format string and must hold exactly one %s, for the digit. A path
// containing gpio_wrapper_1 gives the index "1", which the callers append to port names.
BUFFER_PATH l_buffer_path(unsigned atom_id, const char* index_label)
{
    BUFFER_PATH p;
    p.text = U2B2_IOSS_UTILS::l_lower_blc_path(atom_id);
    l_verbose("blc_name: %s", p.text.c_str());
    p.index = U2B2_IOSS_UTILS::l_index_digit(p.text, "gpio_wrapper_(\\d)");
    l_verbose(index_label, p.index.c_str());
    return p;
}

U2B2_CONFIG* l_buffer_config(const U2B2_CONFIG* config, const std::string& path, bool rx)
{
    return U2B2_IOSS_UTILS::l_get_sub_config(config, U2B2_IOSS_TB_UTILS::parse_iobuf_blc_name(path, rx),
                                             "iobuf_config");
}

// Connected and not a constant input without a driver.
bool l_driven(const CDB_ATOM_ITERM* term)
{
    // A term tied to a constant can be connected and still have no atom to trace to, a case in
    // which l_dqs_driver raises; a tie with a raw source still counts as driven.
    return term->is_connected(false) && !(term->has_constant_tie() && term->get_source(CDB_TRAVERSE_RAW) == nullptr);
}

bool l_connected(const CDB_ATOM_ITERM* term) { return term != nullptr && term->is_connected(false); }

// The atom that drives a DQ/DQS term: its pad's buffer.
const CDB_ATOM_NODE* l_dqs_driver(const CDB_ATOM_ITERM* term)
{
    const CDB_ATOM_OTERM* source = term != nullptr ? term->get_source(CDB_TRAVERSE_HIERARCHY) : nullptr;
    if (source == nullptr || source->get_atom() == nullptr)
        l_internal_error("dqs_driver", __LINE__);
    return source->get_atom();
}

void l_map_ibuf(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_timing_port_map_ibuf(a.atom_id, a.config, a.db, a.device);
}
void l_map_obuf(const U2B2_IOSS_UTILS::PORT_MAP_ARGS& a)
{
    U2B2_IOSS_UTILS::l_timing_port_map_obuf(a.atom_id, a.config, a.db, a.device);
}

const U2B2_IOSS_UTILS::PORT_MAP_ENTRY k_entries[] = {
    {"l_timing_port_map_ibuf", &l_map_ibuf},
    {"l_timing_port_map_obuf", &l_map_obuf},
};

} // namespace

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_TIMING_MAPS {

// Both buffer maps pass the id of the pad, since the standard is read there. A missing node leaves
// the standard at DEV_IO_STANDARD_NONE, which goes through the same lookup; a standard without a
// class is printed and then raises, so a returned name is always one of the table's.
std::string categorize_io_standards(U2B2_NETLIST::NETLIST* netlist, int atom_id)
{
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = netlist->get_node(unsigned(atom_id));
    int standard = DEV_IO_STANDARD_NONE;
    if (node)
        node->get_enum_data(k_io_standard, &standard);
    if (const char* name = l_class_of(standard))
        return name;
    msg_vdebug_impl(2, "%s", dstr_get_debug_string(DEV_IO_STANDARD_ENUM(standard)));
    l_internal_error("Unknown I/O Standard", __LINE__);
}

// Follows the pad input back to the pad atom, takes the I/O class from there, and lets the class
// choose the port name. The pad input is mapped in the parent of the buffer configuration and the
// output, if there is one, in the buffer configuration itself, under the same port name.
void l_timing_port_map_ibuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                            const DBCM_DEVICE* device)
{
    using U2B2_IOSS_TB_UTILS::l_map_term;
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = config->get_netlist()->get_node(atom_id);
    if (!node)
        l_internal_error("atom", __LINE__);
    const CDB_ATOM_NODE* atom = node->get_atom();
    CDB_ATOM_ITERM* pad_in = atom->get_input_term_by_type(k_buf_pad_in, 0);
    if (pad_in == nullptr)
        l_internal_error("it", __LINE__);
    const CDB_ATOM_OTERM* ot = pad_in->get_source(CDB_TRAVERSE_HIERARCHY);
    if (ot == nullptr)
        l_internal_error("ot", __LINE__);
    const CDB_ATOM_NODE* pad_atom = ot->get_atom();
    if (pad_atom == nullptr)
        l_internal_error("pad_atom", __LINE__);
    const std::string io_class = categorize_io_standards(config->get_netlist(), int(pad_atom->get_id()));

    const BUFFER_PATH path = l_buffer_path(atom_id, "io_buf_index: %s \n");
    const U2B2_CONFIG* buffer = l_buffer_config(config, path.text, true);
    const U2B2_CONFIG* pair = buffer->get_parent();
    if (pair == nullptr)
        l_internal_error("iobuf_config", __LINE__);

    CDB_ATOM_ITERM* pair_in = atom->get_input_term_by_type(k_buf_pair_in, 0);
    CDB_ATOM_OTERM* out = atom->get_output_term_by_type(k_buf_out, 0);
    const auto map_both = [&](const std::string& port) {
        l_map_term(db, device, pair, atom_id, pad_in, l_bcm(port), U2B2_PORT_MAP_TYPE_TIMING);
        if (out != nullptr)
            l_map_term(db, device, buffer, atom_id, out, l_bcm(port), U2B2_PORT_MAP_TYPE_TIMING);
    };
    if (io_class == "SE_NON_VREF" || io_class == "SE_WITH_VREF") {
        map_both("pad_resout" + path.index);
    } else if (io_class == "DIFF_WITH_VREF" || io_class == "LVDS") {
        // Differential inputs map to a port 0 name whatever the wrapper digit, and the pair input
        // is left without a timing mapping. A single-ended buffer with digit 1 takes pad_resout1
        // instead.
        map_both(io_class == "LVDS" ? "pad_resout0" : "pad_resout0_dqs");
        l_unmap_term(db, atom_id, pair_in, U2B2_PORT_MAP_TYPE_TIMING);
    } else {
        // categorize_io_standards raises on unknown standards, so this is reached only when a
        // class is added to the table without a branch here.
        l_internal_error("Unknown io std", __LINE__);
    }
}

// Works forward from the output to the pad, the reverse of the input map, and maps its terms in
// the buffer configuration itself, not in the parent.
void l_timing_port_map_obuf(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                            const DBCM_DEVICE* device)
{
    using U2B2_IOSS_TB_UTILS::l_map_term;
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::NODE> node = config->get_netlist()->get_node(atom_id);
    if (!node)
        l_internal_error("atom", __LINE__);
    const CDB_ATOM_NODE* atom = node->get_atom();
    CDB_ATOM_OTERM* out = atom->get_output_term_by_type(k_buf_out, 0);
    if (out == nullptr)
        l_internal_error("ot", __LINE__);
    const CDB_ATOM_ITERM* first = out->get_first_fanout(CDB_TRAVERSE_HIERARCHY);
    const CDB_ATOM_NODE* pad_atom = first != nullptr ? first->get_atom() : nullptr;
    if (pad_atom == nullptr)
        l_internal_error("pad_atom", __LINE__);
    // The class is the pad's: read off any other atom it would be a wrong class, or none.
    if (!pad_atom->is_io_pad())
        l_internal_error("pad_atom->is_io_pad()", __LINE__);
    const std::string io_class = categorize_io_standards(config->get_netlist(), int(pad_atom->get_id()));

    const BUFFER_PATH path = l_buffer_path(atom_id, "io_buf_index: %s \n");
    const U2B2_CONFIG* buffer = l_buffer_config(config, path.text, false);

    CDB_ATOM_ITERM* data = atom->get_input_term_by_type(k_obuf_data, 0);
    CDB_ATOM_ITERM* oe = atom->get_input_term_by_type(k_obuf_oe, 0);
    CDB_ATOM_OTERM* out_bar = atom->get_output_term_by_type(k_buf_out_bar, 0);
    int diff_din = 0;
    if (const auto pad_node = config->get_netlist()->get_node(pad_atom->get_id()))
        pad_node->get_enum_data(k_pad_diff_din, &diff_din);

    // Data and output enable are optional: an absent term is passed over, while a missing main
    // output has already raised.
    const auto map_in = [&](CDB_ATOM_ITERM* term, const std::string& port) {
        if (term != nullptr)
            l_map_term(db, device, buffer, atom_id, term, l_bcm(port), U2B2_PORT_MAP_TYPE_TIMING);
    };
    // DIFF_WITH_VREF goes with the single-ended classes here, unlike in the input map: the ports
    // follow the wrapper digit, so digit 1 gives din1, oe1 and padsig1.
    if (io_class == "SE_NON_VREF" || io_class == "SE_WITH_VREF" || io_class == "DIFF_WITH_VREF") {
        map_in(data, "din" + path.index);
        map_in(oe, "oe" + path.index);
        l_map_term(db, device, buffer, atom_id, out, l_bcm("padsig" + path.index), U2B2_PORT_MAP_TYPE_TIMING);
    } else if (io_class == "LVDS") {
        // The LVDS ports are fixed whatever the wrapper digit; the output goes to padsig0 and the
        // complement output, if present, is unmapped.
        map_in(data, diff_din == 1 ? "diff_din" : "din0");
        l_map_term(db, device, buffer, atom_id, out, l_bcm("padsig0"), U2B2_PORT_MAP_TYPE_TIMING);
        if (out_bar != nullptr)
            l_unmap_term(db, atom_id, out_bar, U2B2_PORT_MAP_TYPE_TIMING);
    } else {
        l_internal_error("Unknown io std type", __LINE__);
    }
}

// The mapping is stored under the id of the atom that owns the term, but the port is found in the
// configuration of the buffer that drives it. A driver with a connected pair input gives
// pad_resout0_dqs; otherwise one at gpio_wrapper_1 gives pad_resout1. The term must have a driver,
// or l_dqs_driver raises.
void l_timing_port_map_dq_dqs_iterms_helper(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* term,
                                            const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                            const DBCM_DEVICE* device)
{
    const CDB_ATOM_NODE* driver = l_dqs_driver(term);
    const BUFFER_PATH path = l_buffer_path(driver->get_id(), "io_buf_index_str: %s \n");
    const U2B2_CONFIG* buffer = l_buffer_config(config, path.text, true);
    const bool pair = l_connected(driver->get_input_term_by_type(k_buf_pair_in, 0));
    const std::string port = pair ? "pad_resout0_dqs" : "pad_resout" + path.index;
    U2B2_IOSS_TB_UTILS::l_map_term(db, device, buffer, atom->get_id(), term, l_bcm(port), U2B2_PORT_MAP_TYPE_TIMING);
}

void l_timing_port_map_tile_ctrl_dqs_iterms(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config,
                                            U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device)
{
    for (CDB_ATOM_VALID_ITERM_ITER it(atom); it.valid(); ++it) {
        const CDB_ATOM_ITERM* term = *it;
        const unsigned type = term->get_port_type();
        // The 15 port types from 14525 to 14539 are handled; the mappings of other inputs are left
        // as they are.
        if (type < 14525 || type > 14539)
            continue;
        // An undriven input may have no buffer to look up, so it is unmapped here and kept away
        // from the helper.
        if (l_driven(term))
            l_timing_port_map_dq_dqs_iterms_helper(atom, term, config, db, device);
        else
            l_unmap_term(db, atom->get_id(), term, U2B2_PORT_MAP_TYPE_TIMING);
    }
}

// Calls l_map_clock_data_register for data and clock ports of the read samplers that belong to the
// buffer driving the term. The digits in the driver's path locate them: ioereg_top_2 with
// gpio_wrapper_0 leads to custom_wrapper, xioereg_x2_2, xioereg_x1_0, xread_samplers.
void l_unregister_map_dqs_iterms(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* term, const U2B2_CONFIG* config,
                                 U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device)
{
    const CDB_ATOM_NODE* driver = l_dqs_driver(term);
    const std::string path = l_lower_blc_path(driver->get_id());
    l_verbose("blc_name: %s", path.c_str());
    const std::string wrapper = l_index_digit(path, "gpio_wrapper_(\\d)");
    l_verbose("io_buf_index_str: %s \n", wrapper.c_str());
    const int wrapper_number = wrapper[0] - '0';   // one decimal digit, as matched
    const std::string group = l_index_digit(path, "ioereg_top_(\\d)");
    l_verbose("ioereg_top_index_str: %s \n", group.c_str());
    const bool pair = l_connected(driver->get_input_term_by_type(k_buf_pair_in, 0));

    const auto unregister = [&](const std::string& wrapper_digit) {
        const U2B2_CONFIG* samplers = l_get_sub_config(
            config, {"custom_wrapper", "xioereg_x2_" + group, "xioereg_x1_" + wrapper_digit, "xread_samplers"},
            "read_samplers_config");
        // Two data ports times four clock ports make 8 calls per wrapper, so a paired driver
        // causes 16.
        for (const char* data : {"dq_in_del[0]", "dq_in_del[1]"})
            for (const char* clock : {"dqs_out_a[0]", "dqs_out_b[0]", "dqs_out_a[1]", "dqs_out_b[1]"})
                l_map_clock_data_register(db, device, atom, samplers, data, samplers, clock);
    };
    unregister(wrapper);
    // A paired driver gets the same calls for the other wrapper of its group: digit 0 leads to 1,
    // and any other digit to 0.
    if (pair)
        unregister(wrapper_number == 0 ? "1" : "0");
}

} // namespace TB_IO96_TIMING_MAPS
} // namespace U2B2_IOSS_UTILS
