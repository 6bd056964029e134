/*
 * Writes the port-map rows of the registers that serve one GPIO pad, in the top-level pass and in
 * the timing pass. l_map_pad_to_ddio_ff is the way in: it finds the register on the pad's input,
 * output and output-enable path and hands it to the map for its kind and pass. The top-level maps
 * go from the register's location through the routing graph to a port of the bank, while the
 * timing maps look up the register blocks below the bank and use fixed port names. The pad's mode,
 * read from the bank's netlist, decides between one register and a trio of one register with two
 * half-rate partners. The two entries at the end make the pad map and the pseudo-differential
 * output map available by name.
 */
#include "u2b2_ioss_tb_io96_config_creator_module_gpio_registers.h"

#include "u2b2_ioss_tb_io96_atom_classification.h"
#include "u2b2_ioss_tb_io96_config_creator_module_register_map.h"
#include "u2b2_ioss_tb_io96_config_creator_module_route_search.h"
#include "u2b2_ioss_tb_io96_port_map.h"
#include "u2b2_ioss_tb_io96_port_map_registry.h"
#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cga_data_enums.h>
#include <cut/cut_atom_io.h>
#include <cut/cut_atom_util.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_die_info.h>
#include <dygr/dygr_route_info.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace U2B2_IOSS_UTILS;
using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_config_creator_module";
// The "not there" value of a routing element id. The port look-ups and the top-level searches are
// both compared with it, so it must stay equal to what those return for no result.
constexpr unsigned k_none = 0xFFFFFFFFu;
constexpr U2B2_PORT_MAP_TYPE_ENUM k_timing = U2B2_PORT_MAP_TYPE_TIMING;

// The pad's modes.
constexpr CGA_ENUM_DATA_ENUM k_ddio_in_mode = CGA_ENUM_DATA_ENUM(313);
constexpr CGA_ENUM_DATA_ENUM k_ddio_out_mode = CGA_ENUM_DATA_ENUM(314);
constexpr CGA_ENUM_DATA_ENUM k_oe_ff_mode = CGA_ENUM_DATA_ENUM(315);

[[noreturn]] void l_internal_error(const char* text, int line) { u2b2_ioss_internal_error(text, k_source, line); }

// The device is asked for anew on each call, so no pointer is kept across a change of the current
// device. Without a current device this ends in the internal error and does not return.
const DYGR_ROUTE_INFO* l_route_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_route_info();
}

// Looks at index 0 of the port only. The result can be null, which is why the timing writers test
// the term before they use it.
CDB_ATOM_ITERM* l_in(const CDB_ATOM_NODE* atom, unsigned port)
{
    return atom->get_input_term_by_type(DB_INPUT_PORT_TYPE(port), 0);
}
CDB_ATOM_OTERM* l_out(const CDB_ATOM_NODE* atom, unsigned port)
{
    return atom->get_output_term_by_type(DB_OUTPUT_PORT_TYPE(port), 0);
}

// Connected, and not a constant input without a driver.
bool l_driven(const CDB_ATOM_ITERM* i)
{
    // A constant tie alone does not rule an input out. Connected and tied with no raw source gives
    // false; connected and tied but with a raw source gives true.
    return i != nullptr && i->is_connected(false) && !(i->has_constant_tie() && i->get_source(CDB_TRAVERSE_RAW) == nullptr);
}

// The name is interned in namespace 1 because the BCM symbol constructor checks the namespace.
BCM_SYMBOL l_top_port_symbol(unsigned gid) { return BCM_SYMBOL(ZSYM::use(1, l_get_blc_port_name(gid))); }

// The format must take exactly one unsigned value. The finished text is passed through "%s", so a
// percent sign in it is not read as a format again.
void l_debug(const char* format, unsigned gid)
{
    msg_vdebug_impl(2, "%s", KESTAVON::fmt_sprintf(format, gid).c_str());
}

constexpr const char* k_ddio_ff_missing = "Cannot find a fanin at top level BLC port to port map to for ddio/FF.  RE gid = %u";

// The routed network's top-level element of an input's RE, else the first of every top-level port
// its fan-in reaches without crossing a lane-interface element; k_none for neither.
unsigned l_fanin_top(unsigned gid, const U2B2_CONFIG* config, bool search)
{
    // With search off only this routed look-up counts. The flip-flop maps use that to tell an
    // input the routed network does not reach from one that has no top-level port in its fan-in at
    // all.
    unsigned top = l_get_single_top_blc_re_gid_from_cdb_re_network(gid, config, true);
    if (top != k_none || !search)
        return top;
    const ALL_TOP_LEVEL_PORT_GIDS_IN_20_X_ORDER all = l_get_all_top_level_port_gids_with_skip_predicate(
        gid, &DYGR_ROUTE_INFO::begin_fanin_gids, &DYGR_ROUTE_INFO::end_fanin_gids, is_gid_lane_per_interface_re);
    // When several top-level ports reach the input, the first in the container's order is taken
    // and the others are ignored.
    return all.m_gids.empty() ? k_none : *all.m_gids.begin();
}

void l_unmap_oterm(U2B2_PORT_MAP_DB* db, const CDB_ATOM_NODE* atom, unsigned port, U2B2_PORT_MAP_TYPE_ENUM type)
{
    if (const CDB_ATOM_OTERM* o = l_out(atom, port))
        l_unmap_term(db, atom->get_id(), o, type);
}

// The pad's mode (0 when it has none).
int l_pad_mode(const U2B2_CONFIG* config, unsigned pad_id, CGA_ENUM_DATA_ENUM id)
{
    // The 0 stays when the configuration has no netlist or the netlist does not know the pad. No
    // mode test below matches 0, so the DDIO maps then skip their mode branches and the other maps
    // take their else branches.
    int value = 0;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* netlist = config->get_atom_netlist();
    if (netlist == nullptr)
        return value;
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = netlist->get_node(pad_id);
    if (node)
        node->get_enum_data(id, &value);
    return value;
}

// The last DDIO_IN whose input 20 the output 514 of r feeds (traversal 1); null for none.
CDB_ATOM_NODE* l_half_rate_partner_on_514(const CDB_ATOM_NODE* r)
{
    CDB_ATOM_OTERM* o = l_out(r, DB_OPORT_DDIO_REG_OUT_HI);
    CDB_ATOM_NODE* found = nullptr;
    if (o == nullptr)
        return found;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(o, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it) {
        CDB_ATOM_NODE* a = (*it)->get_atom();
        // The port is tested as well as the kind of atom, so a DDIO_IN that hangs on this output
        // by some other input is passed over. The loop runs on after a match, hence the last one
        // wins.
        if (a != nullptr && a->is_ddio_in() && (*it)->is_used_as(DB_IPORT_REG_DATA_IN))
            found = a;
    }
    return found;
}

// ---- the timing maps' register blocks

struct GPIO_BLOCKS {
    const U2B2_CONFIG* config;
    std::vector<std::string> base;
    // The base is copied for each look-up, so one object can serve several blocks. With a base of
    // three pieces, {"xio_gpio_ireg", "xio_gpio_hrate_in0"} asks for a path of five.
    const U2B2_CONFIG* get(std::initializer_list<const char*> below, const char* what) const
    {
        std::vector<std::string> pieces = base;
        pieces.insert(pieces.end(), below.begin(), below.end());
        return l_get_sub_config(config, pieces, what);
    }
};

// drop is the number of pieces cut from the end of the atom's path to reach the level that holds
// the register blocks: the register maps pass 2, the pseudo-differential output passes 1.
GPIO_BLOCKS l_gpio_blocks(const CDB_ATOM_NODE* atom, const U2B2_CONFIG* config, size_t drop)
{
    std::vector<std::string> pieces = l_split_gpio_blc_path(l_lower_blc_path(atom->get_id()));
    // Five pieces with a drop of 2 leave three. The comparison is needed for short paths: with one
    // piece the unsigned subtraction 1 - 2 would wrap to a huge size, so the base becomes empty
    // instead.
    pieces.resize(pieces.size() > drop ? pieces.size() - drop : 0);
    return GPIO_BLOCKS{config, std::move(pieces)};
}

// The writers of the timing tables.
struct TIMING {
    // The three pointers are borrowed for the length of one timing map. The register block is not
    // among them, because one register's rows can go to several blocks and each call names its
    // own.
    U2B2_PORT_MAP_DB* db;
    const DBCM_DEVICE* device;
    const U2B2_CONFIG* config;   // the bank's

    // A null term is skipped, so the tables below can list a port without first asking whether the
    // atom has it.
    void map(CDB_ATOM_ITERM* i, const char* port, const U2B2_CONFIG* block) const
    {
        if (i != nullptr)
            U2B2_IOSS_TB_UTILS::l_map_term(db, device, block, i->get_atom()->get_id(), i, BCM_SYMBOL(ZSYM::use(1, port)),
                                           k_timing);
    }
    void map(CDB_ATOM_OTERM* o, const char* port, const U2B2_CONFIG* block) const
    {
        if (o != nullptr)
            U2B2_IOSS_TB_UTILS::l_map_term(db, device, block, o->get_atom()->get_id(), o, BCM_SYMBOL(ZSYM::use(1, port)),
                                           k_timing);
    }
    // The name comes before the port here but after it in l_map_register. Both are plain character
    // pointers, so swapped arguments would compile without a word.
    void place(const CDB_ATOM_NODE* atom, const char* name, const char* port, const U2B2_CONFIG* block) const
    {
        l_map_register(db, device, atom->get_id(), block, port, name);
    }
    // Works on the register's row for a clock port, not on a term. The maps use it for the clock
    // ports of half-rate stages that have no register of their own in the mode at hand.
    void unmap_clock(const CDB_ATOM_NODE* atom, const char* port, const U2B2_CONFIG* block) const
    {
        l_unmap_register(db, device, atom->get_id(), block, BCM_SYMBOL(ZSYM::use(1, port)));
    }
    // Control inputs get their timing row on the bank itself, at the top-level port their routing
    // leads to, and not on a register block. An absent or unconnected input is left out before the
    // routing is looked at.
    void control(CDB_ATOM_NODE* atom, unsigned port) const
    {
        const CDB_ATOM_ITERM* i = l_in(atom, port);
        if (i != nullptr && i->is_connected(false))
            do_ddio_or_ff_iterm_port_mapping(atom, config, db, k_timing, device, DB_INPUT_PORT_TYPE(port));
    }
    // The clock input 7 is not in this list because the DDIO maps write it to a named clock port
    // of the register block.
    void control_map(CDB_ATOM_NODE* atom) const
    {
        for (unsigned port : {8u, 73u, 74u})
            control(atom, port);
    }
    // A's and B's control inputs interleaved.
    void control_map(CDB_ATOM_NODE* a, CDB_ATOM_NODE* b) const
    {
        for (unsigned port : {8u, 73u, 74u}) {
            control(a, port);
            control(b, port);
        }
    }
    // The flip-flops' enable and clears on their main block.
    void ff_controls(CDB_ATOM_NODE* ff, const char* enable, const U2B2_CONFIG* main) const
    {
        // Being connected is enough for the enable, while the clears below must also pass
        // l_driven, so a clear that is merely tied to a constant gets no row.
        CDB_ATOM_ITERM* ena = l_in(ff, 8);
        if (ena != nullptr && ena->is_connected(false))
            map(ena, enable, main);
        // Two inputs share each block port: 6 and 1 go to "naclr", 30 and 33 to "nsclr". If both
        // of a pair are driven, both are mapped to that port.
        const std::pair<unsigned, const char*> clears[] = {{6, "naclr"}, {1, "naclr"}, {30, "nsclr"}, {33, "nsclr"}};
        for (const auto& [port, name] : clears)
            if (CDB_ATOM_ITERM* i = l_in(ff, port); l_driven(i))
                map(i, name, main);
    }
};

} // namespace

namespace U2B2_IOSS_UTILS {
inline namespace TB_IO96_GPIO_REGISTERS {

// ---- top-level maps

void do_ddio_or_ff_iterm_port_mapping(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                      U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, DB_INPUT_PORT_TYPE port)
{
    // The search starts from the register's location and not from its net. There are three
    // results: no routing element unmaps the term, no top-level port leaves it alone, and
    // otherwise it is mapped to the port found.
    const unsigned gid = l_route_info()->get_input_port_re_gid(r->get_location_index(), port, 0);
    CDB_ATOM_ITERM* i = l_in(r, port);
    if (gid == k_none) {
        l_unmap_term(db, r->get_id(), i, type);
        return;
    }
    const unsigned top = l_fanin_top(gid, config, true);
    // Only a debug text is written here; the term is neither mapped nor unmapped.
    if (top == k_none) {
        l_debug(k_ddio_ff_missing, gid);
        return;
    }
    U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, r->get_id(), i, l_top_port_symbol(top), type);
}

// The mirror of the input form: it follows the fan-out from the output's routing element to a
// top-level port. An output term the atom does not have is tested for before both the map and the
// unmap.
void do_ddio_or_ff_oterm_port_mapping(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                      U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device, DB_OUTPUT_PORT_TYPE port)
{
    const unsigned gid = l_route_info()->get_output_port_re_gid(r->get_location_index(), port, 0);
    CDB_ATOM_OTERM* o = l_out(r, port);
    if (gid == k_none) {
        if (o != nullptr)
            l_unmap_term(db, r->get_id(), o, type);
        return;
    }
    const unsigned top =
        l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanout_gids, &DYGR_ROUTE_INFO::end_fanout_gids);
    if (top == k_none) {
        l_debug(k_ddio_ff_missing, gid);
        return;
    }
    if (o != nullptr)
        U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, r->get_id(), o, l_top_port_symbol(top), type);
}

namespace {

// (routing input port of the register's block, the atom's input port), walked in this order.
using PORT_PAIRS = std::initializer_list<std::pair<unsigned, unsigned>>;
// Two numbers are needed because the routing element can sit under another port than the atom's
// term. With {73, 6} the element is looked up for port 73, but the row is written for the atom's
// input 6.
constexpr PORT_PAIRS k_ff_in_pairs = {{8, 8}, {73, 6}, {74, 30}, {7, 7}};
// The output register also has its data input mapped at the top level: term 20 is found through
// routing port 558. The input register's list has no pair for its data input.
constexpr PORT_PAIRS k_ff_out_pairs = {{8, 8}, {558, 20}, {73, 6}, {74, 30}, {7, 7}};

void do_ff_in_and_out_top_level_iterm_port_map(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                               U2B2_PORT_MAP_TYPE_ENUM type, const DBCM_DEVICE* device,
                                               PORT_PAIRS pairs)
{
    for (const auto& [routing_port, atom_port] : pairs) {
        const unsigned gid = l_route_info()->get_input_port_re_gid(r->get_location_index(),
                                                                   DB_INPUT_PORT_TYPE(routing_port), 0);
        CDB_ATOM_ITERM* i = l_in(r, atom_port);
        if (gid == k_none) {
            l_unmap_term(db, r->get_id(), i, type);
            continue;
        }
        // The routed network is asked alone first so that the clock can be told apart. A connected
        // clock it does not reach is skipped, since the wider search could give it a port that is
        // not its own source.
        unsigned top = l_fanin_top(gid, config, false);
        if (top == k_none) {
            // A connected clock the routed network does not reach is left to the host.
            if (i != nullptr && i->is_connected(false) && atom_port == 7)
                continue;
            // Inputs other than the clock, and an unconnected clock, may take the first top-level
            // port of the wider fan-in.
            top = l_fanin_top(gid, config, true);
            if (top == k_none) {
                l_debug(k_ddio_ff_missing, gid);
                continue;
            }
        }
        U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, r->get_id(), i, l_top_port_symbol(top), type);
    }
}

// For the DDIO registers one number serves both the routing look-up and the atom's term, so plain
// lists are enough where the flip-flops need pairs.
constexpr unsigned k_ddio_inputs[] = {8, 73, 74, 7};
// The same inputs with the two cascade inputs, 559 and 558, in front.
constexpr unsigned k_ddio_inputs_with_cascade[] = {559, 558, 8, 73, 74, 7};

} // namespace

// In mode 2 the register itself faces the core, so its two outputs are mapped. In mode 4 it feeds
// two half-rate registers, and their outputs, four in all, are mapped instead. Any other mode
// writes nothing.
void l_port_map_ddio_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                        const DBCM_DEVICE* device, unsigned pad_id)
{
    const int mode = l_pad_mode(config, pad_id, k_ddio_in_mode);
    if (mode == 2) {
        for (DB_OUTPUT_PORT_TYPE port : {DB_OPORT_DDIO_REG_OUT_HI, DB_OPORT_DDIO_REG_OUT_LO})
            do_ddio_or_ff_oterm_port_mapping(r, config, db, type, device, port);
        for (unsigned port : k_ddio_inputs)
            do_ddio_or_ff_iterm_port_mapping(r, config, db, type, device, DB_INPUT_PORT_TYPE(port));
    } else if (mode == 4) {
        CDB_ATOM_NODE* a1 = l_half_rate_partner_on_514(r);
        CDB_ATOM_NODE* a2 = a1 != nullptr ? CUT_ATOM_UTIL::get_atom_via_atom_oterm(r, DB_OPORT_DDIO_REG_OUT_LO, 0,
                                                                                  nullptr, CDB_TRAVERSE_HIERARCHY)
                                          : nullptr;
        // Without both partners nothing is written, not even for the register itself, so an
        // incomplete trio leaves no half-finished set of rows.
        if (a1 == nullptr || a2 == nullptr)
            return;
        for (DB_OUTPUT_PORT_TYPE port : {DB_OPORT_DDIO_REG_OUT_HI, DB_OPORT_DDIO_REG_OUT_LO})
            for (CDB_ATOM_NODE* a : {a1, a2})
                do_ddio_or_ff_oterm_port_mapping(a, config, db, type, device, port);
        for (unsigned port : k_ddio_inputs)
            for (CDB_ATOM_NODE* a : {a1, a2, r})
                do_ddio_or_ff_iterm_port_mapping(a, config, db, type, device, DB_INPUT_PORT_TYPE(port));
        // In mode 4 these outputs feed the two partners and do not go to the core, so they have no
        // top-level port to be mapped to.
        l_unmap_oterm(db, r, DB_OPORT_DDIO_REG_OUT_HI, type);
        l_unmap_oterm(db, r, DB_OPORT_DDIO_REG_OUT_LO, type);
        // The data inputs are fed from inside the block: the first register's from the pad side,
        // the partners' from the first register.
        for (CDB_ATOM_NODE* a : {a1, a2, r})
            l_unmap_term(db, a->get_id(), l_in(a, DB_IPORT_REG_DATA_IN), type);
    }
}

// Here the half-rate partners sit upstream, on the cascade inputs. In mode 3 the register takes
// its data from the core itself; in mode 4 the two partners do, four data inputs in all. Other
// modes write nothing.
void l_port_map_ddio_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                         const DBCM_DEVICE* device, unsigned pad_id)
{
    const int mode = l_pad_mode(config, pad_id, k_ddio_out_mode);
    if (mode == 3) {
        for (unsigned port : k_ddio_inputs_with_cascade)
            do_ddio_or_ff_iterm_port_mapping(r, config, db, type, device, DB_INPUT_PORT_TYPE(port));
        unmap_all_oterms(db, r, type);
    } else if (mode == 4) {
        CDB_ATOM_NODE* a1 = CUT_ATOM_UTIL::get_atom_via_atom_iterm(r, DB_IPORT_DDIO_CASCADE_HI, 0, false, nullptr,
                                                                   CDB_TRAVERSE_HIERARCHY);
        CDB_ATOM_NODE* a2 = CUT_ATOM_UTIL::get_atom_via_atom_iterm(r, DB_IPORT_DDIO_CASCADE_LO, 0, false, nullptr,
                                                                   CDB_TRAVERSE_HIERARCHY);
        if (a1 == nullptr || !a1->is_ddio_out() || a2 == nullptr)
            return;
        for (unsigned port : k_ddio_inputs_with_cascade)
            for (CDB_ATOM_NODE* a : {a1, a2})
                do_ddio_or_ff_iterm_port_mapping(a, config, db, type, device, DB_INPUT_PORT_TYPE(port));
        // The shorter list is used because this register's cascade inputs are driven by the two
        // partners; they are unmapped just below.
        for (unsigned port : k_ddio_inputs)
            do_ddio_or_ff_iterm_port_mapping(r, config, db, type, device, DB_INPUT_PORT_TYPE(port));
        l_unmap_term(db, r->get_id(), l_in(r, DB_IPORT_DDIO_CASCADE_HI), type);
        l_unmap_term(db, r->get_id(), l_in(r, DB_IPORT_DDIO_CASCADE_LO), type);
        // Outputs on this path lead towards the pad or to the next register, so none of them gets
        // a top-level port.
        for (CDB_ATOM_NODE* a : {a1, a2, r})
            unmap_all_oterms(db, a, type);
    }
}

// The register given here is the DDIO_OUT that feeds the output-enable flip-flop, not the
// flip-flop itself, which l_port_map_ff_oe handles. The pad's mode plays no part, so the pad id is
// unused.
void l_port_map_ddio_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                        const DBCM_DEVICE* device, unsigned)
{
    for (unsigned port : k_ddio_inputs_with_cascade)
        do_ddio_or_ff_iterm_port_mapping(r, config, db, type, device, DB_INPUT_PORT_TYPE(port));
    unmap_all_oterms(db, r, type);
}

void l_port_map_ff_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                      const DBCM_DEVICE* device, unsigned pad_id)
{
    const int mode = l_pad_mode(config, pad_id, k_oe_ff_mode);
    // In modes 3 and 4 the data input is looked up at the top level. In the other modes it is
    // unmapped; the timing map makes the same split, so the two tests must change together.
    if (mode == 3 || mode == 4)
        do_ddio_or_ff_iterm_port_mapping(r, config, db, type, device, DB_IPORT_REG_DATA_IN);
    else
        l_unmap_term(db, r->get_id(), l_in(r, DB_IPORT_REG_DATA_IN), type);
    // The atom's own numbers are also used for the routing look-up here, so 6 and 30 are asked for
    // directly and not by way of 73 and 74 as in the pair lists.
    for (unsigned port : {8u, 6u, 30u, 7u})
        do_ddio_or_ff_iterm_port_mapping(r, config, db, type, device, DB_INPUT_PORT_TYPE(port));
    unmap_all_oterms(db, r, type);
}

// The common output helper does not fit, because it uses one port number for both the routing
// element and the term, and here these are 514 and 10. The steps are therefore written out, with
// the same results for a missing element or port.
void l_port_map_ff_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                      const DBCM_DEVICE* device, unsigned)
{
    // The register block's routing port is its 514; the atom's term is its data output 10.
    const unsigned gid = l_route_info()->get_output_port_re_gid(r->get_location_index(), DB_OPORT_DDIO_REG_OUT_HI, 0);
    CDB_ATOM_OTERM* o = l_out(r, DB_OPORT_REG_OUT);
    if (gid != k_none) {
        const unsigned top =
            l_get_siso_top_level_port_gid(gid, &DYGR_ROUTE_INFO::begin_fanout_gids, &DYGR_ROUTE_INFO::end_fanout_gids);
        if (top == k_none)
            l_debug("Cannot find a fanin at top level BLC port to port map to for FF_IN.  RE gid = %u", gid);
        else if (o != nullptr)
            U2B2_IOSS_TB_UTILS::l_map_term(db, device, config, r->get_id(), o, l_top_port_symbol(top), type);
    } else if (o != nullptr) {
        l_unmap_term(db, r->get_id(), o, type);
    }
    do_ff_in_and_out_top_level_iterm_port_map(r, config, db, type, device, k_ff_in_pairs);
}

// The data input is among the pairs, so only the outputs are left, and these are unmapped because
// they lead to the pad.
void l_port_map_ff_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, U2B2_PORT_MAP_TYPE_ENUM type,
                       const DBCM_DEVICE* device, unsigned)
{
    do_ff_in_and_out_top_level_iterm_port_map(r, config, db, type, device, k_ff_out_pairs);
    unmap_all_oterms(db, r, type);
}

// ---- timing maps

void l_timing_port_map_ff_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device, unsigned)
{
    // Cutting two pieces from the register's path gives the level from which all the timing maps
    // of registers name their blocks, such as "xio_gpio_ireg" or "xio_gpio_oreg".
    const GPIO_BLOCKS blocks = l_gpio_blocks(r, config, 2);
    const U2B2_CONFIG* ireg = blocks.get({"xio_gpio_ireg"}, "ireg_config");
    const U2B2_CONFIG* hi0 = blocks.get({"xio_gpio_ireg", "xio_gpio_hrate_in0"}, "hi0_config");
    const U2B2_CONFIG* hi1 = blocks.get({"xio_gpio_ireg", "xio_gpio_hrate_in1"}, "hi1_config");
    const TIMING t{db, device, config};
    t.map(l_in(r, 20), "ireg_din0", ireg);
    t.map(l_in(r, 7), "fr_in_clk", ireg);
    // A single flip-flop uses bit 1, the same port that takes output 514 of a DDIO_IN in mode 2.
    t.map(l_out(r, 10), "ireg_cdatain[1]", ireg);
    t.place(r, "", "fr_in_clk", ireg);
    t.ff_controls(r, "ncein", ireg);
    // A plain flip-flop leaves both half-rate stages without a register, so their clock ports are
    // unmapped for it.
    t.unmap_clock(r, "hrate_clk", hi0);
    t.unmap_clock(r, "hrate_clk", hi1);
}

void l_timing_port_map_ff_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                              const DBCM_DEVICE* device, unsigned)
{
    const GPIO_BLOCKS blocks = l_gpio_blocks(r, config, 2);
    const U2B2_CONFIG* oreg = blocks.get({"xio_gpio_oreg"}, "oreg_config");
    const U2B2_CONFIG* ho0 = blocks.get({"xio_gpio_oreg", "xio_gpio_halfrate_oreg_ereg_0"}, "ho0_config");
    const U2B2_CONFIG* ho1 = blocks.get({"xio_gpio_oreg", "xio_gpio_halfrate_oreg_ereg_1"}, "ho1_config");
    const TIMING t{db, device, config};
    // The single data bit enters at bit 0, where a DDIO_OUT in mode 3 has its input 558.
    t.map(l_in(r, 20), "iodout[0]", oreg);
    t.map(l_in(r, 7), "fr_out_clk", oreg);
    t.place(r, "", "fr_out_clk", oreg);
    t.map(l_out(r, 10), "din", oreg);
    t.ff_controls(r, "nceout", oreg);
    t.unmap_clock(r, "hrate_clk", ho0);
    t.unmap_clock(r, "hrate_clk", ho1);
}

void l_timing_port_map_ff_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                             const DBCM_DEVICE* device, unsigned pad_id)
{
    const GPIO_BLOCKS blocks = l_gpio_blocks(r, config, 2);
    const U2B2_CONFIG* ereg = blocks.get({"xio_gpio_ereg"}, "ereg_config");
    const U2B2_CONFIG* oereg = blocks.get({"xio_gpio_ereg", "xio_gpio_oe_reg"}, "oereg_config");
    const int mode = l_pad_mode(config, pad_id, k_oe_ff_mode);
    const TIMING t{db, device, config};
    t.map(l_in(r, 7), "fr_out_clk", ereg);
    t.place(r, "", "fr_out_clk", ereg);
    t.map(l_out(r, 10), "oeb", ereg);
    // In modes 3 and 4 the data arrives at the outer block's "noe[0]". Otherwise the term is
    // placed further in, on the data port of the inner register block.
    if (mode == 3 || mode == 4)
        t.map(l_in(r, 20), "noe[0]", ereg);
    else
        t.map(l_in(r, 20), "hrate_ereg_data", oereg);
    t.ff_controls(r, "nceout", ereg);
    const CDB_ATOM_NODE* driver =
        CUT_ATOM_UTIL::get_atom_via_atom_iterm(r, DB_IPORT_REG_DATA_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
    // A DDIO_OUT in front of this flip-flop is the register that l_timing_port_map_ddio_oe places
    // on "hr_out_clk", so the port is unmapped only when there is no such driver.
    if (driver == nullptr || !driver->is_ddio_out())
        t.unmap_clock(r, "hr_out_clk", ereg);
}

void l_timing_port_map_ddio_oe(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                               const DBCM_DEVICE* device, unsigned)
{
    const GPIO_BLOCKS blocks = l_gpio_blocks(r, config, 2);
    const U2B2_CONFIG* ereg = blocks.get({"xio_gpio_ereg"}, "ereg_config");
    const U2B2_CONFIG* he = blocks.get({"xio_gpio_ereg", "xio_gpio_halfrate_oreg_ereg"}, "he_config");
    const TIMING t{db, device, config};
    t.map(l_in(r, 7), "hr_out_clk", ereg);
    t.map(l_in(r, 559), "noe[0]", ereg);
    t.map(l_in(r, 558), "noe[1]", ereg);
    // The output goes on the half-rate block and not on the outer one, because from there it runs
    // on to the output-enable flip-flop.
    t.map(l_out(r, 3), "hrate_out_data", he);
    t.place(r, "ddio_oe", "hr_out_clk", ereg);
    t.control_map(r);
}

void l_timing_port_map_ddio_out(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                const DBCM_DEVICE* device, unsigned pad_id)
{
    const GPIO_BLOCKS blocks = l_gpio_blocks(r, config, 2);
    const U2B2_CONFIG* oreg = blocks.get({"xio_gpio_oreg"}, "oreg_config");
    const U2B2_CONFIG* oddio = blocks.get({"xio_gpio_oreg", "xio_gpio_ddio_out"}, "oddio_config");
    const U2B2_CONFIG* ho0 = blocks.get({"xio_gpio_oreg", "xio_gpio_halfrate_oreg_ereg_0"}, "ho0_config");
    const U2B2_CONFIG* ho1 = blocks.get({"xio_gpio_oreg", "xio_gpio_halfrate_oreg_ereg_1"}, "ho1_config");
    const int mode = l_pad_mode(config, pad_id, k_ddio_out_mode);
    const TIMING t{db, device, config};
    if (mode == 3) {
        t.map(l_in(r, 7), "fr_out_clk", oreg);
        t.map(l_in(r, 559), "iodout[1]", oreg);
        t.map(l_in(r, 558), "iodout[0]", oreg);
        t.map(l_out(r, 3), "din", oreg);
        t.place(r, "ddio_out_fr", "fr_out_clk", oreg);
        // One register does all the work in mode 3, so neither half-rate stage has a clock to
        // report.
        t.unmap_clock(r, "hrate_clk", ho0);
        t.unmap_clock(r, "hrate_clk", ho1);
    } else if (mode == 4) {
        CDB_ATOM_NODE* a = CUT_ATOM_UTIL::get_atom_via_atom_iterm(r, DB_IPORT_DDIO_CASCADE_HI, 0, false, nullptr,
                                                                  CDB_TRAVERSE_HIERARCHY);
        CDB_ATOM_NODE* b = CUT_ATOM_UTIL::get_atom_via_atom_iterm(r, DB_IPORT_DDIO_CASCADE_LO, 0, false, nullptr,
                                                                  CDB_TRAVERSE_HIERARCHY);
        // If a partner is missing, none of the mode 4 rows is written, but the register's control
        // inputs are still mapped at the end.
        if (a != nullptr && a->is_ddio_out() && b != nullptr) {
            t.map(l_in(r, 7), "fr_out_clk", oreg);
            t.map(l_in(r, 559), "din[1]", oddio);
            t.map(l_in(r, 558), "din[0]", oddio);
            t.map(l_out(r, 3), "din", oreg);
            t.map(l_in(a, 7), "hr_out_clk", oreg);
            // The four data bits are split by partner: a takes bits 3 and 1 on its inputs 559 and
            // 558, b takes bits 2 and 0. Their outputs leave by ho1 and ho0 in turn.
            t.map(l_in(a, 559), "iodout[3]", oreg);
            t.map(l_in(a, 558), "iodout[1]", oreg);
            t.map(l_out(a, 3), "hrate_out_data", ho1);
            t.map(l_in(b, 7), "hr_out_clk", oreg);
            t.map(l_in(b, 559), "iodout[2]", oreg);
            t.map(l_in(b, 558), "iodout[0]", oreg);
            t.map(l_out(b, 3), "hrate_out_data", ho0);
            t.place(r, "ddio_out_fr", "fr_out_clk", oreg);
            t.place(a, "ddio_out_hr", "hr_out_clk", oreg);
            t.place(b, "ddio_out_hr", "hr_out_clk", oreg);
            t.control_map(a, b);
        }
    }
    // Stands outside the mode branches, so the register's own controls are mapped in every mode,
    // and in mode 4 after those of the partners.
    t.control_map(r);
}

void l_timing_port_map_ddio_in(CDB_ATOM_NODE* r, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                               const DBCM_DEVICE* device, unsigned pad_id)
{
    const GPIO_BLOCKS blocks = l_gpio_blocks(r, config, 2);
    const U2B2_CONFIG* ireg = blocks.get({"xio_gpio_ireg"}, "ireg_config");
    const U2B2_CONFIG* iddio = blocks.get({"xio_gpio_ireg", "xio_gpio_ddio_in"}, "iddio_config");
    const U2B2_CONFIG* hi0 = blocks.get({"xio_gpio_ireg", "xio_gpio_hrate_in0"}, "hi0_config");
    const U2B2_CONFIG* hi1 = blocks.get({"xio_gpio_ireg", "xio_gpio_hrate_in1"}, "hi1_config");
    const int mode = l_pad_mode(config, pad_id, k_ddio_in_mode);
    const TIMING t{db, device, config};
    if (mode == 2) {
        t.map(l_in(r, 7), "fr_in_clk", ireg);
        t.map(l_in(r, 20), "ireg_din0", ireg);
        t.map(l_out(r, 514), "ireg_cdatain[1]", ireg);
        t.map(l_out(r, 513), "ireg_cdatain[0]", ireg);
        t.place(r, "ddio_in_fr", "fr_in_clk", ireg);
        t.unmap_clock(r, "hrate_clk", hi0);
        t.unmap_clock(r, "hrate_clk", hi1);
    } else if (mode == 4) {
        CDB_ATOM_NODE* a = l_half_rate_partner_on_514(r);
        CDB_ATOM_NODE* b =
            CUT_ATOM_UTIL::get_atom_via_atom_oterm(r, DB_OPORT_DDIO_REG_OUT_LO, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
        if (a != nullptr && b != nullptr) {
            t.map(l_in(r, 7), "fr_in_clk", ireg);
            t.map(l_in(r, 20), "ireg_din0", ireg);
            // The two outputs stay inside the block in mode 4: 514 appears at "dout[1]" and goes
            // on to a in hi1, 513 appears at "dout[0]" for b in hi0.
            t.map(l_out(r, 514), "dout[1]", iddio);
            t.map(l_out(r, 513), "dout[0]", iddio);
            t.map(l_in(a, 7), "hr_in_clk", ireg);
            t.map(l_in(a, 20), "din", hi1);
            // Each partner fills every second bit: a gives bits 3 and 1 from its outputs 514 and
            // 513, b gives bits 2 and 0. In mode 2 bits 1 and 0 come straight from the first
            // register.
            t.map(l_out(a, 514), "ireg_cdatain[3]", ireg);
            t.map(l_out(a, 513), "ireg_cdatain[1]", ireg);
            t.map(l_in(b, 7), "hr_in_clk", ireg);
            t.map(l_in(b, 20), "din", hi0);
            t.map(l_out(b, 514), "ireg_cdatain[2]", ireg);
            t.map(l_out(b, 513), "ireg_cdatain[0]", ireg);
            t.place(r, "ddio_in_fr", "fr_in_clk", ireg);
            t.place(a, "ddio_in_hr", "hr_in_clk", ireg);
            t.place(b, "ddio_in_hr", "hr_in_clk", ireg);
            t.control_map(a, b);
        }
    }
    // Runs in every mode, also when the trio is incomplete and no other row was written.
    t.control_map(r);
}

unsigned get_pad_id_from_pseudo_diff_out(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE type)
{
    std::vector<const CDB_ATOM_ITERM*> iterm_vec;
    if (CDB_ATOM_OTERM* o = atom->get_output_term_by_type(type, 0))
        for (CDB_ATOM_FANOUT_ITERATOR<false> it(o, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it) {
            const CDB_ATOM_ITERM* i = *it;
            if (i->get_atom() != nullptr && i->is_connected(false) && i->get_atom()->is_io_obuf())
                iterm_vec.push_back(i);
        }
    // Exactly one connected output buffer must hang on the output. None or two ends in the
    // internal error, since the pad, and with it the mode, would not be determined.
    if (iterm_vec.size() != 1)
        l_internal_error("iterm_vec.size() == 1", __LINE__);
    const CDB_ATOM_NODE* pad_atom = CUT_ATOM_IO::get_pad_from_buffer(iterm_vec[0]->get_atom(), true);
    if (pad_atom == nullptr)
        l_internal_error("pad_atom", __LINE__);
    if (!pad_atom->is_io_pad())
        l_internal_error("pad_atom->is_io_pad()", __LINE__);
    return pad_atom->get_id();
}

void l_timing_port_map_pseudo_diff_out(unsigned atom_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db,
                                       const DBCM_DEVICE* device)
{
    CDB_ATOM_NODE* atom = nullptr;
    {
        const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node =
            config->get_atom_netlist()->get_node(atom_id);
        if (!node)
            return;
        // Only the atom pointer leaves this inner scope; the node's holder ends with it, before
        // any row is written.
        atom = const_cast<CDB_ATOM_NODE*>(node->get_atom());
    }
    const GPIO_BLOCKS blocks = l_gpio_blocks(atom, config, 1);
    const U2B2_CONFIG* oreg = blocks.get({"xio_gpio_oreg"}, "oreg_config");
    const U2B2_CONFIG* ereg = blocks.get({"xio_gpio_ereg"}, "ereg_config");
    // The atom is not the pad, so the pad has to be found through the output buffer first; the
    // modes read below belong to the pad.
    const unsigned pad_id = get_pad_id_from_pseudo_diff_out(atom, DB_OPORT_BUF_OUT);
    const TIMING t{db, device, config};
    const int out_mode = l_pad_mode(config, pad_id, k_ddio_out_mode);
    const int oe_mode = l_pad_mode(config, pad_id, k_oe_ff_mode);
    // Data and output enable are decided separately. With an output mode of 1 and an enable mode
    // of 3, input 10 goes to "iodout[0]" while input 850 is unmapped, because in that case it does
    // not enter the block directly.
    if (out_mode == 1)
        t.map(l_in(atom, 10), "iodout[0]", oreg);
    else
        l_unmap_term(db, atom_id, l_in(atom, 10), k_timing);
    if (oe_mode == 1 || oe_mode == 2)
        t.map(l_in(atom, 850), "noe[0]", ereg);
    else
        l_unmap_term(db, atom_id, l_in(atom, 850), k_timing);
    unmap_all_oterms(db, atom, k_timing);
}

// ---- the pad

void l_map_pad_to_ddio_ff(unsigned pad_id, const U2B2_CONFIG* config, U2B2_PORT_MAP_DB* db, const DBCM_DEVICE* device,
                          U2B2_PORT_MAP_TYPE_ENUM type)
{
    // The configuration must have an atom netlist. A pad that the netlist does not know gets no
    // rows.
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = config->get_atom_netlist()->get_node(pad_id);
    if (!node)
        return;
    const CDB_ATOM_NODE* pad = node->get_atom();
    // Any type other than the top-level one is handled as timing.
    const bool top = type == U2B2_PORT_MAP_TYPE_TOP_LEVEL;
    if (CDB_ATOM_NODE* r = get_atom_on_input_path_of_pad(pad)) {
        if (r->is_ddio_in())
            top ? l_port_map_ddio_in(r, config, db, type, device, pad_id)
                : l_timing_port_map_ddio_in(r, config, db, device, pad_id);
        else if (r->is_ff())
            top ? l_port_map_ff_in(r, config, db, type, device, pad_id)
                : l_timing_port_map_ff_in(r, config, db, device, pad_id);
    }
    // Independent of the input path above, so a pad used in both directions gets the rows of both
    // registers.
    if (CDB_ATOM_NODE* r = get_atom_on_output_path_of_pad(pad)) {
        if (r->is_ddio_out())
            top ? l_port_map_ddio_out(r, config, db, type, device, pad_id)
                : l_timing_port_map_ddio_out(r, config, db, device, pad_id);
        else if (r->is_ff())
            top ? l_port_map_ff_out(r, config, db, type, device, pad_id)
                : l_timing_port_map_ff_out(r, config, db, device, pad_id);
    }
    CDB_ATOM_NODE* e = get_atom_on_output_enable_path_of_pad(pad);
    // This return ends the whole function, so whatever does not depend on the output-enable path
    // has to come before it.
    if (e == nullptr || !e->is_ff())
        return;
    CDB_ATOM_NODE* d =
        CUT_ATOM_UTIL::get_atom_via_atom_iterm(e, DB_IPORT_REG_DATA_IN, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
    // The driving DDIO_OUT is mapped whatever the modal kind of the flip-flop is; the flip-flop
    // itself only when it is an output-enable register.
    if (d != nullptr && d->is_ddio_out())
        top ? l_port_map_ddio_oe(d, config, db, type, device, pad_id)
            : l_timing_port_map_ddio_oe(d, config, db, device, pad_id);
    if (e->get_modal_kind() == CDB_ATOM_MODAL_KIND_OE_REGISTER)
        top ? l_port_map_ff_oe(e, config, db, type, device, pad_id)
            : l_timing_port_map_ff_oe(e, config, db, device, pad_id);
}

} // namespace TB_IO96_GPIO_REGISTERS

namespace {
// Pads reach their registers in both passes; the pseudo-differential output's timing row.
const PORT_MAP_ENTRY s_pad("l_map_pad_to_ddio_ff", [](const PORT_MAP_ARGS& a) {
    // The pass is handed on from the arguments, so this one entry serves both passes.
    l_map_pad_to_ddio_ff(a.atom_id, a.config, a.db, a.device, a.type);
});
// No type is passed on because the function behind it writes timing rows only.
const PORT_MAP_ENTRY s_pseudo_diff_out_timing("l_timing_port_map_pseudo_diff_out", [](const PORT_MAP_ARGS& a) {
    l_timing_port_map_pseudo_diff_out(a.atom_id, a.config, a.db, a.device);
});
} // namespace

} // namespace U2B2_IOSS_UTILS
