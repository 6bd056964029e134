// The UFI reset entries of the I/O subsystem manager's parameter table: section 4 holds one 16-bit
// entry per IO48 tile with the clock source of the UFI reset (the PLL and the CPA or tile
// controller that clock the UFIs of the bank's core interface, bypass, top or bottom tile).
//
// The entries of a bank come from the design's atoms in the bank's row of the device (same y),
// not only those grouped into its configuration. One walk over the design sorts those atoms by
// row (COLUMN_INDEX); a translator keeps the index for all the banks it translates, so a run walks
// the design once, whatever the number of banks.
//
// Assumes: the design does not change while one index serves it (the index is rebuilt when the
//          netlist view, the chip or the number of atoms changes).
// Checks (internal errors, nothing written to the table before them): "Cannot find tile ID for
//          PHYCLK atom <path>" (a PHY clock whose tile the device's map does not know, in either
//          pass), "Cannot find CPA / TILE_CTRL atom for this PHYCLK <path>", "CPA base tile ID
//          cannot be negative: <n>", "Unsupported PHYCLK_CURR_IO96_TNUM mode",
//          "Unsupported PHYCLK_SRC_IO96_TNUM mode", "Unsupported IO48_SRC_TILE_TOP_BTM mode",
//          "Unsupported UFI_PHY_CLK_SEL mode"; and "table->set(4, <id>, <word>)" when the table
//          refuses an entry whose id its section 4 does not hold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class DBCM_CHIP;
class IOSS_PARAM_TABLE;
class U2B2_CONFIG;

namespace U2B2_NETLIST { class NETLIST; }

namespace U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET {

// One entry of section 4.
struct UFI_RESET {
    uint16_t id = 0;
    bool valid = false;
    bool bypass = false;
    bool valid_is_io48top = false;
    bool is_io48top = false;
    uint16_t cpa_id = 0;
    uint16_t pll_id = 0;
};

// The entry's word: bit 15 valid, 14 bypass, 11 valid_is_io48top, 10 is_io48top, cpa_id from bit
// 5, pll_id from bit 0, OR-ed without masking the ids and kept to 16 bits.
uint16_t l_get_ufi_clock_source_data_from_ufi_reset(UFI_RESET reset);

// The atoms of one row of the device that the entries read, in the design's walk order: the CPAs
// and the tile controllers with a connected core clock input 14543 (the CPA list), and the IO48
// PHY clocks.
struct COLUMN {
    std::vector<CDB_ATOM_NODE*> cpas;
    std::vector<CDB_ATOM_NODE*> phyclks;
};

// The design's rows, from one walk; see the header comment.
class COLUMN_INDEX {
public:
    // The row y of the design that config's netlist view wraps (walked when the index does not
    // hold that design yet).
    const COLUMN& column(U2B2_CONFIG* config, DBCM_CHIP* chip, int y);

private:
    const U2B2_NETLIST::NETLIST* m_bridge = nullptr;
    const CDB_ATOM_NETLIST* m_netlist = nullptr;
    const DBCM_CHIP* m_chip = nullptr;
    unsigned m_atom_count = 0;
    bool m_built = false;
    std::map<int, COLUMN> m_rows;
};

// Enters the UFI reset entries of the bank's configuration into section 4 of the table: entries 0
// to 15 cleared, then each entry at its id. Without an index, the call walks the design itself.
void l_update_param_table_for_ufi_reset(IOSS_PARAM_TABLE* table, U2B2_CONFIG* config, DBCM_CHIP* chip);
void l_update_param_table_for_ufi_reset(IOSS_PARAM_TABLE* table, U2B2_CONFIG* config, DBCM_CHIP* chip,
                                        COLUMN_INDEX& index);

} // namespace U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET
