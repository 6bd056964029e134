// The UFI reset entries of the I/O subsystem manager's parameter table.
#include "u2b2_ioss_tb_io96_translator_ufi_reset.h"

#include "u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h"
#include "u2b2_ioss_tb_io96_translator_module.h"
#include "u2b2_ioss_tb_utils.h"

#include <kestavon_fmt.h>
#include <msg_vdebug.h>

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cfg/cfg.h>
#include <cga/cga_interface.h>
#include <dbcm/dbcm_chip.h>
#include <dev/dev_device.h>
#include <dev/dev_die_info.h>
#include <dygr/dygr_place_info.h>
#include <gen/mem_initializer.h>
#include <ioss/ioss_param_table.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_netlist.h>

#include <string>
#include <utility>

namespace {

constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_tb_io96_translator_ufi_reset";

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// "U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE", default off: one debug line per UFI reset entry written.
const bool l_verbose = cfg_is_on("U2B2_IOSS_UFI_RESET_DEBUG_VERBOSE", false);

// Marked noreturn, so the checks below can go on to use a pointer or value right after a failed
// test without a return of their own.
[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

using namespace U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET;

constexpr int k_section = 4;
constexpr int k_cleared_entries = 16;

constexpr CGA_ENUM_DATA_ENUM k_ufi_phy_clk_sel = CGA_ENUM_DATA_ENUM(1470);
constexpr CGA_ENUM_DATA_ENUM k_phyclk_flipped = CGA_ENUM_DATA_ENUM(1454);
constexpr CGA_ENUM_DATA_ENUM k_phyclk_curr_io96_tnum = CGA_ENUM_DATA_ENUM(1458);
constexpr CGA_ENUM_DATA_ENUM k_phyclk_src_io96_tnum = CGA_ENUM_DATA_ENUM(1463);
constexpr CGA_ENUM_DATA_ENUM k_io48_src_tile_top_btm = CGA_ENUM_DATA_ENUM(1460);
constexpr CGA_ENUM_DATA_ENUM k_tile_ctrl_mode = CGA_ENUM_DATA_ENUM(1691);
constexpr CGA_INT_DATA_ENUM k_ufi_reset_sel = CGA_INT_DATA_ENUM(435);

constexpr DB_OUTPUT_PORT_TYPE k_phyclk_ufi_outputs[] = {DB_OUTPUT_PORT_TYPE(14801), DB_OUTPUT_PORT_TYPE(14802),
                                                        DB_OUTPUT_PORT_TYPE(14803)};
constexpr DB_OUTPUT_PORT_TYPE k_cpa_feedback = DB_OUTPUT_PORT_TYPE(689);
constexpr DB_OUTPUT_PORT_TYPE k_tile_ctrl_feedback = DB_OUTPUT_PORT_TYPE(15210);
constexpr DB_INPUT_PORT_TYPE k_tile_ctrl_core_clk = DB_INPUT_PORT_TYPE(14543);

// Enumeration fields are read into a holder that starts at 0: a field the atom lacks reads 0.
int l_enum(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field)
{
    ZTL_ENUM_BASE holder;
    cga_current_interface()->get_enum_data(atom, field, &holder);
    return holder.get_int_value();
}

// Starts from 0, so a call that leaves the value alone answers 0, in line with l_enum.
int l_int(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field)
{
    int value = 0;
    cga_current_interface()->get_int_data(atom, field, &value);
    return value;
}

// The even tile id of an IO96's two IO48 tiles, the remainder taken toward zero (even(-1) = 0).
int l_even(int t) { return t - t % 2; }

bool l_phyclk_is_flipped(const CDB_ATOM_NODE* phyclk) { return l_enum(phyclk, k_phyclk_flipped) == 1; }
// Mode 0 marks this kind. A tile controller without the mode field also reads 0 and is counted
// here. A CPA never is, whatever its fields hold, because is_tile_ctrl is tested first.
bool l_is_hps_tile_ctrl_atom(const CDB_ATOM_NODE* atom)
{
    return atom->is_tile_ctrl() && l_enum(atom, k_tile_ctrl_mode) == 0;
}

// Maps field values 0 to 2 to the IO96 numbers 1 to 3. Only the difference to
// l_get_phyclk_src_io96_tnum is used, so both functions must keep the same offset of 1.
int l_get_phyclk_curr_io96_tnum(const CDB_ATOM_NODE* phyclk)
{
    const int value = l_enum(phyclk, k_phyclk_curr_io96_tnum);
    if (value < 0 || value > 2)
        l_internal_error("Unsupported PHYCLK_CURR_IO96_TNUM mode", __LINE__);
    return value + 1;
}

int l_get_phyclk_src_io96_tnum(const CDB_ATOM_NODE* phyclk)
{
    const int value = l_enum(phyclk, k_phyclk_src_io96_tnum);
    if (value < 0 || value > 2)
        l_internal_error("Unsupported PHYCLK_SRC_IO96_TNUM mode", __LINE__);
    return value + 1;
}

// Value 0 is the top tile and 1 the bottom one, so a PHY clock that lacks the field counts as top.
bool l_phyclk_src_io48_is_top(const CDB_ATOM_NODE* phyclk)
{
    const int value = l_enum(phyclk, k_io48_src_tile_top_btm);
    if (value != 0 && value != 1)
        l_internal_error("Unsupported IO48_SRC_TILE_TOP_BTM mode", __LINE__);
    return value == 0;
}

bool l_phyclk_has_clk_sel(const CDB_ATOM_NODE* phyclk) { return l_enum(phyclk, k_ufi_phy_clk_sel) != 0; }

// Values 1 to 3 mean top and 4 to 6 bottom. Value 0 is an error here, so callers must first drop
// such PHY clocks with l_phyclk_has_clk_sel, as the first pass of the table update does.
bool l_phyclk_ufi_phy_clk_sel_is_top(const CDB_ATOM_NODE* phyclk)
{
    const int value = l_enum(phyclk, k_ufi_phy_clk_sel);
    if (value == 0)
        l_internal_error("PHYCLK atom cannot have UFI_PHY_CLK_SEL to be DISABLED", __LINE__);
    if (value < 0 || value > 6)
        l_internal_error("Unsupported UFI_PHY_CLK_SEL mode", __LINE__);
    return value <= 3;
}

// Decided by the text of the block's path alone: a path without "io48tile_top" counts as bottom,
// with no error for a path that names neither tile.
bool l_node_is_top(const CDB_ATOM_NODE* atom)
{
    return U2B2_IOSS_UTILS::get_bcm_path(atom).find("io48tile_top") != std::string::npos;
}

// A missing or unconnected output drives nothing. Otherwise the fanouts are followed through the
// hierarchy until the first UFI; fanout terminals with no atom are passed over.
bool l_oport_drives_ufi(CDB_ATOM_OTERM* out)
{
    if (out == nullptr || !cdb_is_connected(out, CDB_TRAVERSE_HIERARCHY))
        return false;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(out, CDB_TRAVERSE_HIERARCHY), end; it != end; ++it)
        if ((*it)->get_atom() != nullptr && (*it)->get_atom()->is_ufi())
            return true;
    return false;
}

bool l_phyclk_drives_ufi(const CDB_ATOM_NODE* phyclk)
{
    for (DB_OUTPUT_PORT_TYPE port : k_phyclk_ufi_outputs)
        if (l_oport_drives_ufi(phyclk->get_output_term_by_type(port, 0)))
            return true;
    return false;
}

// Decides which atoms enter a column's CPA list. A CPA always does; a tile controller does only
// when its core clock input exists and is connected, so an unused one cannot answer a search for a
// clock source.
bool l_is_cpa_or_tile_ctrl(const CDB_ATOM_NODE* atom)
{
    if (atom->is_cpa())
        return true;
    if (!atom->is_tile_ctrl())
        return false;
    const CDB_ATOM_ITERM* core_clk = atom->get_input_term_by_type(k_tile_ctrl_core_clk, 0);
    return core_clk != nullptr && core_clk->is_connected(false);
}

// The caller passes its own __LINE__, so the internal error points at the calling step and not at
// this shared helper. The result is never negative, which the even-tile arithmetic of the callers
// needs.
int l_phyclk_tile_id(const CDB_ATOM_NODE* phyclk, U2B2_CONFIG* config, DBCM_CHIP* chip, int line)
{
    const int t = U2B2_IOSS_UTILS::get_tile_id_from_atom(phyclk, config, chip);
    if (t < 0)
        l_internal_error(KESTAVON::fmt_sprintf("Cannot find tile ID for PHYCLK atom %s", phyclk->get_string_hpath()),
                         line);
    return t;
}

// The CPA list of a column, each with its tile id and tile, searched by (even tile id, top): the
// first CPA of the list in each place answers, as a search of the list in order would.
struct CPA_PLACES {
    std::map<std::pair<int, bool>, std::pair<const CDB_ATOM_NODE*, int>> first;
};

CPA_PLACES l_cpa_places(const COLUMN& column, U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    CPA_PLACES places;
    for (const CDB_ATOM_NODE* cpa : column.cpas) {
        const int tc = U2B2_IOSS_UTILS::get_tile_id_from_atom(cpa, config, chip);
        // try_emplace leaves an occupied place alone, which keeps the first CPA in walk order. A
        // CPA on tile 5 with a top path is filed under {4, true} and keeps 5 as its own tile id.
        // One with the unknown id -1 falls under even tile 0 and still takes that place; the
        // search then reports it instead of going on to a later CPA.
        places.first.try_emplace({l_even(tc), l_node_is_top(cpa)}, cpa, tc);
    }
    return places;
}

// Finds the clock source by moving from the PHY clock's own IO96 to the source IO96, two tile ids
// per IO96, then picking the top or bottom tile there. For a PHY clock on tile 5 with current
// number 2 and source number 3, the base is 4 + 2 * (3 - 2) = 6, and the search key is {6, top}.
std::pair<const CDB_ATOM_NODE*, uint16_t> l_get_cpa_atom_and_id(const CDB_ATOM_NODE* phyclk, U2B2_CONFIG* config,
                                                                DBCM_CHIP* chip, const CPA_PLACES& cpas)
{
    const int t = l_phyclk_tile_id(phyclk, config, chip, __LINE__);
    const int curr = l_get_phyclk_curr_io96_tnum(phyclk);
    const int src = l_get_phyclk_src_io96_tnum(phyclk);
    const bool top = l_phyclk_src_io48_is_top(phyclk);
    const int base = l_even(t) + 2 * (src - curr);
    // A source number below the current one can step past tile 0: tile 1 with current 2 and source
    // 1 gives 0 - 2 = -2. This must be caught before the cast to uint16_t below, which would turn
    // it into 65534.
    if (base < 0)
        l_internal_error(KESTAVON::fmt_sprintf("CPA base tile ID cannot be negative: %d", base), __LINE__);
    const auto it = cpas.first.find({int(uint16_t(base)), top});
    // An id of -1 is a CPA whose tile the map does not know. It counts as not found, since the
    // cast on return would make it 65535.
    if (it == cpas.first.end() || it->second.second == -1)
        l_internal_error(
            KESTAVON::fmt_sprintf("Cannot find CPA / TILE_CTRL atom for this PHYCLK %s", phyclk->get_string_hpath()),
            __LINE__);
    return {it->second.first, uint16_t(it->second.second)};
}

// Picks one of the two tile ids of the PHY clock's IO96. On tile 5 with a select of 1, the id is 4
// + (1 - 1) = 4 unflipped and 4 + 1 = 5 flipped. When the clock source is a mode 0 tile
// controller, the select is taken as 0 whatever the PHY clock holds, giving 5 unflipped and 4
// flipped.
uint16_t l_get_ufi_reset_id(const CDB_ATOM_NODE* phyclk, const CDB_ATOM_NODE* cpa, U2B2_CONFIG* config,
                            DBCM_CHIP* chip)
{
    const int t = l_phyclk_tile_id(phyclk, config, chip, __LINE__);
    const int s = l_is_hps_tile_ctrl_atom(cpa) ? 0 : l_int(phyclk, k_ufi_reset_sel);
    return uint16_t(l_even(t) + (l_phyclk_is_flipped(phyclk) ? s : 1 - s));
}

// The PLL id is also one of the IO96's two tile ids, and flipping swaps them. On tile 4 with clock
// select 2 (top), it is 5 unflipped and 4 flipped; with select 5 (bottom), it is 4 and 5.
uint16_t l_get_pll_id(const CDB_ATOM_NODE* phyclk, U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const int t = l_phyclk_tile_id(phyclk, config, chip, __LINE__);
    const int v = l_phyclk_ufi_phy_clk_sel_is_top(phyclk) ? 1 : 0;
    return uint16_t(l_even(t) + (l_phyclk_is_flipped(phyclk) ? 1 - v : v));
}

// Bypass is set when the feedback output is absent or reaches no FIFO or UFI. A mode 0 tile
// controller is never bypassed and its feedback is not looked at. The feedback port differs
// between the two atom kinds, hence the choice by is_cpa.
bool l_get_bypass_bit(const CDB_ATOM_NODE* cpa)
{
    if (l_is_hps_tile_ctrl_atom(cpa))
        return false;
    CDB_ATOM_OTERM* out = cpa->get_output_term_by_type(cpa->is_cpa() ? k_cpa_feedback : k_tile_ctrl_feedback, 0);
    if (out == nullptr)
        return true;
    return !U2B2_IOSS_BLOCK_DLY_CHN::oterm_drives_fifo_ufi(out);
}

// Bit 0 of the id, inverted for a flipped PHY clock.
bool l_ufi_reset_knob_reside_at_top(uint16_t id, const CDB_ATOM_NODE* phyclk)
{
    const bool odd = (id & 1u) != 0;
    return l_phyclk_is_flipped(phyclk) ? !odd : odd;
}

// The clock source comes first because both the reset id and the bypass bit depend on its kind,
// and the id must be set before is_io48top is derived from it. The caller must have checked that
// the clock select is not 0, or the PLL step raises an internal error.
UFI_RESET l_get_ufi_reset_data_from_phyclk(const CDB_ATOM_NODE* phyclk, U2B2_CONFIG* config, DBCM_CHIP* chip,
                                           const CPA_PLACES& cpas)
{
    const auto [cpa, cpa_id] = l_get_cpa_atom_and_id(phyclk, config, chip, cpas);
    UFI_RESET reset;
    reset.id = l_get_ufi_reset_id(phyclk, cpa, config, chip);
    reset.valid = true;
    reset.bypass = l_get_bypass_bit(cpa);
    reset.valid_is_io48top = true;
    reset.is_io48top = l_ufi_reset_knob_reside_at_top(reset.id, phyclk);
    reset.cpa_id = cpa_id;
    reset.pll_id = l_get_pll_id(phyclk, config, chip);
    return reset;
}

// Puts 0 in the entries of tiles without a PHY clock in this column, which would otherwise keep
// what the table held before.
void l_reset_ufi_info(IOSS_PARAM_TABLE* table)
{
    for (int i = 0; i < k_cleared_entries; ++i)
        table->set(k_section, i, 0);
}

const char* l_bool(bool b) { return b ? "true" : "false"; }

// The row of the device a configuration's block lies in.
int l_config_row(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    const U2B2_TB_IO96_TRANSLATOR_MODULE::BCM_SYMBOL instance(chip->get_instance(config->get_bcm_block_id()).get_symbol());
    return chip->get_device()->get_instance_coords(instance).y;
}

const DYGR_PLACE_INFO* l_place_info()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        l_internal_error("device != nullptr", __LINE__);
    return device->get_die_info()->get_place_info();
}

} // namespace

uint16_t U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::l_get_ufi_clock_source_data_from_ufi_reset(UFI_RESET reset)
{
    // A valid entry without bypass, on the top tile, with cpa_id 6 and pll_id 5, gives 0x8000 |
    // 0x0800 | 0x0400 | 0x00C0 | 0x0005 = 0x8CC5. Both ids must stay below 32 to keep to their own
    // bits: a pll_id of 32 would set the lowest bit of cpa_id, and a cpa_id of 32 would set bit
    // 10.
    const unsigned word = (unsigned(reset.valid) << 15) | (unsigned(reset.bypass) << 14) |
                          (unsigned(reset.valid_is_io48top) << 11) | (unsigned(reset.is_io48top) << 10) |
                          (unsigned(reset.cpa_id) << 5) | unsigned(reset.pll_id);
    return uint16_t(word & 0xFFFFu);
}

// The returned reference points into the index, or at a shared empty column, and holds until a
// later call rebuilds the rows. Callers should not keep it across a call for another design or
// chip.
const COLUMN& COLUMN_INDEX::column(U2B2_CONFIG* config, DBCM_CHIP* chip, int y)
{
    const U2B2_NETLIST::NETLIST* bridge = config->get_netlist();
    if (bridge == nullptr)
        l_internal_error("bridge != nullptr", __LINE__);
    CDB_ATOM_NETLIST* netlist = bridge->get_cdb_netlist();
    if (netlist == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    // The atom count is a cheap sign of a changed netlist. An edit that leaves the count as it was
    // goes unnoticed and the old rows are served.
    if (!m_built || m_bridge != bridge || m_netlist != netlist || m_chip != chip ||
        m_atom_count != netlist->get_atom_count()) {
        m_rows.clear();
        const DYGR_PLACE_INFO* place_info = l_place_info();
        // One walk in the design's order; each atom is filed under the row of its placed block.
        for (CDB_ATOM_ITERATOR<false> it(netlist, CDB_TRAVERSE_HIERARCHY, false); !it.at_end(); ++it) {
            CDB_ATOM_NODE* atom = *it;
            const bool cpa = l_is_cpa_or_tile_ctrl(atom);
            const bool phyclk = atom->is_io48_phyclk();
            if (!cpa && !phyclk)
                continue;
            // An unplaced atom lies in no row of the device.
            const DYGR_PLACE_BLOCK* block = place_info->get_place_block(bridge->get_location(atom->get_id(), true).gid);
            if (block == nullptr)
                continue;
            // The subscript creates the row at its first atom. Appending in walk order matters,
            // since the first CPA wins a place and the last PHY clock wins an id.
            COLUMN& row = m_rows[block->get_y()];
            if (cpa)
                row.cpas.push_back(atom);
            if (phyclk)
                row.phyclks.push_back(atom);
        }
        m_bridge = bridge;
        m_netlist = netlist;
        m_chip = chip;
        m_atom_count = netlist->get_atom_count();
        m_built = true;
    }
    static const COLUMN empty;
    // Looked up with find, so asking for a row without atoms adds none. The caller then gets empty
    // lists and merely clears its entries.
    const auto row = m_rows.find(y);
    return row == m_rows.end() ? empty : row->second;
}

void U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::l_update_param_table_for_ufi_reset(IOSS_PARAM_TABLE* table,
                                                                                U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    // This index lives for one call only; callers with several banks should share one through the
    // other overload.
    COLUMN_INDEX index;
    l_update_param_table_for_ufi_reset(table, config, chip, index);
}

// Works in two passes over the column's PHY clocks, then writes. The first pass builds full
// entries for those that clock a UFI; the second gives the tile of each PHY clock its top or
// bottom flag. Entries are gathered in a map first, so an error found in either pass leaves the
// table as it was.
void U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::l_update_param_table_for_ufi_reset(IOSS_PARAM_TABLE* table,
                                                                                U2B2_CONFIG* config, DBCM_CHIP* chip,
                                                                                COLUMN_INDEX& index)
{
    const COLUMN& column = index.column(config, chip, l_config_row(config, chip));
    const CPA_PLACES cpas = l_cpa_places(column, config, chip);

    std::map<uint16_t, UFI_RESET> entries;
    for (const CDB_ATOM_NODE* phyclk : column.phyclks) {
        // The select test also protects the next step, where a select of 0 is an internal error.
        if (!l_phyclk_has_clk_sel(phyclk) || !l_phyclk_drives_ufi(phyclk))
            continue;
        const UFI_RESET reset = l_get_ufi_reset_data_from_phyclk(phyclk, config, chip, cpas);
        // Two PHY clocks may yield the same id; the later one in walk order replaces the whole
        // entry.
        entries[reset.id] = reset;
    }
    for (const CDB_ATOM_NODE* phyclk : column.phyclks) {
        // A tile the map does not know would give the key 0xFFFF, an entry no section holds.
        const uint16_t t = uint16_t(l_phyclk_tile_id(phyclk, config, chip, __LINE__));
        const bool top = l_ufi_reset_knob_reside_at_top(t, phyclk);
        // Keeps an entry of the first pass with its valid, bypass, CPA and PLL values; only the
        // two flags below are overwritten. A fresh entry holds nothing but those flags: an
        // unflipped PHY clock on tile 6 gives the word 0x0800, a flipped one 0x0C00.
        const auto [entry, fresh] = entries.try_emplace(t);
        if (fresh)
            entry->second.id = t;
        entry->second.valid_is_io48top = true;
        entry->second.is_io48top = top;
    }

    l_reset_ufi_info(table);
    // The map is ordered, so entries are written by rising id.
    for (const auto& [id, reset] : entries) {
        const uint16_t word = l_get_ufi_clock_source_data_from_ufi_reset(reset);
        // An entry the table's section does not hold would be lost while the run went on.
        if (!table->set(k_section, id, word))
            l_internal_error(KESTAVON::fmt_sprintf("table->set(4, %u, 0x%X)", unsigned(id), unsigned(word)), __LINE__);
        // Needs both the configuration setting, read once when the library is loaded, and message
        // level 2. The line is printed after the entry was accepted, so it shows what the table
        // took.
        if (l_verbose && msg_vdebug_is_enabled(2))
            msg_vdebug_impl(2, "%s",
                            KESTAVON::fmt_sprintf(
                                "UFI_RESET: %s id:%d,valid:%s,bypass:%s,valid_is_io48top:%s,is_io48top:%s,cpa_id:%d,"
                                "pll_id:%d,data:%x",
                                U2B2_IOSS_UTILS::get_top_level_ip_instance_name_from_config(config, chip), int(id),
                                l_bool(reset.valid), l_bool(reset.bypass), l_bool(reset.valid_is_io48top),
                                l_bool(reset.is_io48top), int(reset.cpa_id), int(reset.pll_id), unsigned(word))
                                .c_str());
    }
}
