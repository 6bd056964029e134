// The translator of the six TB-family IO96 modules ("tbio96fs_wr", "tbio96fs_lt_wr",
// "tbio96pls_lt_wr", "tbio96tb5fs_rt_wr", "tbciopio_top", "tbesram_bf"). Each TB registrar pairs
// one translator with one U2B2_TB_IO96_CONFIG_CREATOR_MODULE in a U2B2_MODULE; the host owns both.
//
// group_atoms files the placed atoms of the module's location group into the configurations of
// their intent instances and raises the "MPFE_RELATION" of the PIO configurations above an MPFE
// whose tile the design uses. translate writes the block-configuration-model attributes of one
// IO96 bank instance in a fixed order of steps, hands the configuration to the host's generic
// translation with the partner creator's atom-database accessor, runs the host's constraint
// pass and, when asked, dumps the bank's attributes to a file of the current directory.
//
// Assumes: the creator made a configuration for every instance of the module's block before
//          group_atoms; the creator's serial data is initialised before translate (the accessor
//          handed on is the creator's, as it is); a current device for the constructor.
// Checks:  "m_cut_io != nullptr" (constructor); "atom_cache", "instance.get_instance_id() !=
//          DBCM_TREE::INVALID", "config != nullptr" (an instance without its configuration),
//          "valid_tileab_setting", "valid_tilec_setting",
//          "config->properties().has_symbol(MPFE_RELATION)" (group_atoms); "config_creator"
//          (translate); "descendant != nullptr" (a path the configuration tree lacks) and
//          "start_idx < size()" (a width of 0, from the bit vector) in the path setters;
//          "atom_netlist != nullptr" and "Cannot find phyclk atom while has_phyclk == true" (ADC
//          base address). A tile-id key the device's map lacks is a level-2 debug text
//          "Could not find '<key>' in the tile_id_map", and that path is left unwritten.
//          The calibration master (step 2 and the parameter table's header word 3): "device !=
//          nullptr" without a current device; a PHY-clock route that branches ("valid_fanouts.size()
//          < 2") or ends at an IO48 PHY-clock input without block-level identifiers (the failed
//          get_blc_identifiers query); the host's "is_route_loaded()" when the die's routing graph
//          is not loaded and the row has blocks.
//          The pad steps: "atom_netlist != nullptr" for a configuration with atoms and no netlist
//          view; "bank_id >= 0" for an unused bank whose instance names no I/O bank;
//          "ibuf && ibuf->is_io_ibuf()" for a bidirectional pad of the DQS receiver standard
//          without its input buffer; "pad <id> has an I/O buffer index in '<path>'" for an RZQ
//          candidate whose path names no register group (the host sees no exception of the
//          integer conversion).
#pragma once

#include "u2b2_ioss_tb_io96_translator_cpa_fb_dly_chn.h"

#include <cga/cga_param_enums.h>
#include <dbcm/dbcm_namespace.h>
#include <u2b2/u2b2_module.h>
#include <zsym/zsym.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

class CDB_ATOM_NODE;
class CUT_ATOM_IO;
namespace U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET { class COLUMN_INDEX; }
class DBCM_CHIP;

class U2B2_TB_IO96_TRANSLATOR_MODULE : public U2B2_TRANSLATOR_MODULE {
public:
    using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;

    // The translator of the module whose atoms lie in the location group group (a symbol of
    // namespace 12; for "tbciopio_top" the registrar passes the block symbol itself). Makes the
    // atom I/O utility of the current device's family on the host's default segment. The utility
    // stays the segment's: deleting the translator leaves it there.
    explicit U2B2_TB_IO96_TRANSLATOR_MODULE(ZSYM group);
    // Not used: internal error "Unimplemented - constructor missing a type".
    U2B2_TB_IO96_TRANSLATOR_MODULE();
    ~U2B2_TB_IO96_TRANSLATOR_MODULE() override;

    void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms,
                     U2B2_NETLIST::NETLIST* netlist, const DBCM_DEVICE* device, const U2B2_CFG_DB* configs) override;
    // Always true.
    bool translate(U2B2_CONFIG* config, DBCM_CHIP* chip) override;

    // Sets a symbol attribute / a bit vector of width bits (from the low bits of value; bits 32
    // and up stay 0) on the chip instance of the descendant of config that path names. The path
    // is split at every "/", adjacent separators giving empty pieces (which name no level). The
    // steps pass only paths of the bank's fixed block tree, so a path it lacks is an internal
    // error.
    static void set_bcm_val_on_config_path(U2B2_CONFIG* config, DBCM_CHIP* chip, const std::string& path,
                                           BCM_SYMBOL attribute, BCM_SYMBOL value);
    static void set_bitvec_on_config_path(U2B2_CONFIG* config, DBCM_CHIP* chip, const std::string& path,
                                          BCM_SYMBOL attribute, int width, int value);

    // The parameter table's firmware section (step 1): the section name of a top-level instance
    // name ("IO_PARAM_TABLE_" and the name, or "IO_PARAM_TABLE_PIO_SR<row>_SC<column>" for a
    // name that begins with "pio"; a "pio" name without "_" is the internal error
    // "separator_pos != STL_STRING::npos"), the hex file's name (the instance name with every
    // "/" and backslash made "_", then "_hex_file.hex"), and the hex text as little-endian bytes
    // into a buffer sized first (at least half the text's length, a multiple of 4).
    static std::string param_table_section_name(const std::string& instance);
    static std::string param_table_hex_file_name(const std::string& instance);
    static void reformat_param_table_data(const std::string& hex_text, std::string& bytes);
    // The section bytes of a parameter table made from the I/O subsystem manager's calibration code;
    // the UFI reset entries read the design's rows from columns (walked for this call alone when null).
    static std::string param_table_bytes_from_calcode(
        U2B2_CONFIG* config, DBCM_CHIP* chip, const CDB_ATOM_NODE* iossm,
        U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::COLUMN_INDEX* columns = nullptr);

    ZSYM get_group_symbol() const { return m_group_symbol; }
    const CUT_ATOM_IO* get_cut_io() const { return m_cut_io; }

    // The attribute steps of translate, in its order. Each gates itself on the block type and
    // the settings its own description names.
    void load_iossm_data_into_vsections(U2B2_CONFIG* config, DBCM_CHIP* chip);                   // 1
    // Step 2: "a_iossm_is_calib_master" on "x0/tbio96_core_inst", "is_master" when the bank's
    // block is the calibration master of its row of IO96 core blocks (the leftmost zipper block,
    // else the leftmost block, by the die's placement and routing information), "not_master"
    // otherwise. A block without the PHY-clock output is no zipper block.
    void set_io96_calib_master_attribute(U2B2_CONFIG* config, DBCM_CHIP* chip);                  // 2
    void translate_32_to_1_clkmux(U2B2_CONFIG* config, DBCM_CHIP* chip);                         // 3
    void translate_cpa_in_clkmux(U2B2_CONFIG* config, DBCM_CHIP* chip);                          // 4
    void set_unset_tile_ctrl_cpa_bitvec(U2B2_CONFIG* config, DBCM_CHIP* chip);                   // 5
    void populate_oct_block_attribute(U2B2_CONFIG* config, DBCM_CHIP* chip);                     // 6
    void populate_vref_mode_attribute_from_ibufs(U2B2_CONFIG* config, DBCM_CHIP* chip);          // 7
    void populate_iocenter_avl_addr(U2B2_CONFIG* config, DBCM_CHIP* chip);                       // 8
    void populate_tile_addresses_for_all_lanes(U2B2_CONFIG* config, DBCM_CHIP* chip);            // 9
    void populate_tile_addresses_for_firmware(U2B2_CONFIG* config, DBCM_CHIP* chip);             // 10
    void set_unused_bank_iob_supply(U2B2_CONFIG* config, DBCM_CHIP* chip);                       // 11
    void set_xrxinbuf_dqs_attributes(U2B2_CONFIG* config, DBCM_CHIP* chip);                      // 12
    void set_ddr_lane_interface(U2B2_CONFIG* config, DBCM_CHIP* chip);                           // 13
    void set_io48_phyclk_ufi_sel_hack(U2B2_CONFIG* config, DBCM_CHIP* chip);                     // 14
    void set_io96_sharing_between_lvds_emif_and_hps_emif(U2B2_CONFIG* config, DBCM_CHIP* chip);  // 15
    void set_vio_sig_mux_p2c_sel(U2B2_CONFIG* config, DBCM_CHIP* chip);                          // 16
    void set_tile_ctrl_feedback_delay_chain(U2B2_CONFIG* config, DBCM_CHIP* chip);               // 17
    void set_cpa_feedback_delay_chain(U2B2_CONFIG* config, DBCM_CHIP* chip);                     // 18
    void populate_special_attribute_from_esram(U2B2_CONFIG* config, DBCM_CHIP* chip);            // 19
    void set_rzq_pin(U2B2_CONFIG* config, DBCM_CHIP* chip);                                      // 20
    void populate_hps_emif_pfden(U2B2_CONFIG* config, DBCM_CHIP* chip);                          // 23

    // Step 3 for one multiplexer: its "a_clksel" property, when the creator set one, becomes the
    // attribute of its chip instance (a value outside namespace 1 is the symbol conversion's
    // internal error). Steps 3 and 4 need the core interface's multiplexer sub-configurations: one
    // the tree lacks is the internal error "sub-configuration <path> != nullptr".
    void read_zsym_property_and_set_attribute_on_clkmux(U2B2_CONFIG* mux, DBCM_CHIP* chip);

    // The lanes of a bank (steps 6 and 7): the configuration path of each of its eight lanes'
    // sub-blocks (bottom tile's x1 to x4, then the top tile's, each followed by the suffix) with the
    // atoms of the configuration that belong to it.
    using LANE_PATH_MAP = std::unordered_map<std::string, std::unordered_set<unsigned>>;
    static LANE_PATH_MAP create_config_path_map_with_empty_set(const char* suffix);
    // The pads by their lane's "/u1_2/x0/xiodigi", the input buffers by their lane's
    // "/u1_2/x0/xiovref". An input buffer's block-level path may be the buffer's own
    // ("..._GPIO_WRAPPER_<k>") or its register's input below it ("...__GPIO_REG/IBUF"). An atom
    // outside the eight lanes is an internal error (the map's "find(blc_name) != end()").
    static LANE_PATH_MAP initialize_and_populate_dig_top_map(U2B2_CONFIG* config);
    static LANE_PATH_MAP initialize_and_populate_iobuffer_vref_map(U2B2_CONFIG* config);
    // A lane's value: A_IOB_OCT_BLOCK_NONE / A_VREF_EXT_VREF for a lane without atoms or whose
    // atoms all ask for none (OCT block field 311 at 0 or unset, Vref mode field 41 at 3 or
    // unset), else the one other value they hold. Two other values are an internal error ("Not
    // all pads in the lane are connected to the same OCT BLOCK", "Not all ibufs in the lane have
    // the same Vref Mode"), and so is a Vref mode outside 3, 7, 8, 9, 10 ("Illegal Vref type").
    static BCM_SYMBOL get_oct_block_bcm_value_from_pad_set(U2B2_CONFIG* config, std::unordered_set<unsigned> pads);
    static BCM_SYMBOL get_vref_mode_bcm_value_from_ibuf_set(U2B2_CONFIG* config, std::unordered_set<unsigned> ibufs);
    // NONE for 0, A_IOB_OCT_BLOCK_<k-1> for k = 1 to 16, the empty symbol otherwise (which step 6
    // refuses as the internal error "Illegal OCT block" rather than write an attribute without value).
    static BCM_SYMBOL get_bcm_symbol_from_cdb_oct_block(CDB_OCT_BLOCK_ENUM block);
    // The device database's I/O bank of a configuration-model instance name; negative for none.
    static int get_bank_id_from_pad_db(BCM_SYMBOL name);

    // The configuration-bus base address of the bank's ADC block: 448 on a device that is not
    // revision B; on revision B 1023 when the bank holds no IO48 PHY-clock atom, else 448 plus half
    // the tile id of its first PHY-clock atom (ascending atom id). A PHY clock whose tile the
    // device's map does not know gives 1023, as if the bank had none (with a level-2 debug text).
    // Internal error "Cannot find phyclk atom while has_phyclk == true" when the basic type says
    // there is a PHY clock and no atom answers is_io48_phyclk.
    static uint32_t get_adc_avl_base_address(U2B2_CONFIG* config, DBCM_CHIP* chip);

    // The UFI that serves a lane: the one that drives one of its core-to-periphery inputs (through
    // hierarchy), else the first its periphery-to-core outputs drive; null for none.
    static const CDB_ATOM_NODE* get_per_interface_ufi_atom_from_lane_atom(const CDB_ATOM_NODE* lane);
    // Whether the bank serves the hard processor's memory interface: some tile controller of the
    // configuration (basic type "TILE_CTRL") has mode 0 (enum field 1691). Every atom is visited;
    // a basic type outside the basic-type namespace is the internal error "Symbol <s> does not
    // belong to namespace <n>", a configuration with atoms and without its netlist view "bridge !=
    // NULL". A configuration without atoms is none.
    static bool is_hps_emif(U2B2_CONFIG* config);

    // The feedback delay chains of one kind of block (steps 17 and 18): nothing for eSRAM and
    // CIOPIO blocks, and only on revision-B devices unless
    // "u2b2_ioss_enable_cpa_delay_chain_setting_on_reva" was on at load.
    void set_block_feedback_delay_chain(U2B2_CONFIG* config, DBCM_CHIP* chip,
                                        const U2B2_IOSS_BLOCK_DLY_CHN::BLOCK_DELAY_CHAIN_INFO& info);

private:
    ZSYM m_group_symbol;
    CUT_ATOM_IO* m_cut_io = nullptr;
    // The design's rows for the UFI reset entries of every bank this translator translates: one
    // walk of the design per run.
    std::unique_ptr<U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET::COLUMN_INDEX> m_ufi_columns;
};

namespace U2B2_IOSS_UTILS {

// Whether the configuration's block type is "tbesram_bf" or "tbciopio_top".
bool is_esram_or_ciopio(U2B2_CONFIG* config, DBCM_CHIP* chip);
// The name of the intent instance the chip's device gives for the configuration's block (text
// owned by the symbol table; "" when there is none).
const char* get_top_level_ip_instance_name_from_config(U2B2_CONFIG* config, DBCM_CHIP* chip);
// The file name of a block's post-translate dump: the block's instance name followed by
// ".post_translate.attr.dump". The name comes from the device model, so every "/" and backslash in
// it becomes "_": the file is always one name of the current directory, whatever the model says
// ("../x" gives ".._x.post_translate.attr.dump").
std::string get_post_translate_dump_file_name(const std::string& instance_name);

// A bank-to-tile-id map: "<intent instance>_top" / "<intent instance>_bot" to the tile id of that
// IO48 tile. The maps are built at library load and never change.
using TILE_ID_MAP = std::unordered_map<std::string, int32_t>;
extern const TILE_ID_MAP io96_bank_to_tile_id_tb5;
extern const TILE_ID_MAP io96_bank_to_tile_id_tb6_tb4;
extern const TILE_ID_MAP io96_bank_to_tile_id_tb7;
extern const TILE_ID_MAP io96_bank_to_tile_id_tb8;
extern const TILE_ID_MAP io96_bank_to_tile_id_tb9;
extern const TILE_ID_MAP empty_map;

// The map of the current device, chosen by its base device (its own enum when it has none); a
// device without a map gets empty_map and a level-2 debug text at every call. Internal error
// "device != nullptr" without a current device.
const TILE_ID_MAP& get_device_specific_tile_id_map();
// The configuration-model path of the atom's block-level instance: lower case, every "__" (left
// to right, without overlap) a "/".
std::string get_bcm_path(const CDB_ATOM_NODE* atom);
// The tile id of the IO48 tile that holds the atom: the key is the name of the intent instance at
// the atom's placed location followed by "_top" when its configuration-model path contains
// "io48tile_top", else "_bot"; -1 when the map has no such key. A configuration without its
// netlist view is the internal error "bridge != nullptr".
int32_t get_tile_id_from_atom(const CDB_ATOM_NODE* atom, U2B2_CONFIG* config, DBCM_CHIP* chip);

} // namespace U2B2_IOSS_UTILS
