// The IO96B translator's compensation block (step 5): the OCT compensation block of a bank at
// "x0/xiocompblock" calibrates on-chip termination against the bank's RZQ resistor. Without an
// RZQ buffer it is powered down; with one it is powered up and told, for each RZQ id and
// calibration cycle, the I/O standard and terminations that the bank's buffers calibrated in
// that cycle use.
#include "u2b2_ioss_io96b_translator_module_steps.h"

#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cdb_atom_dynamic.h>
#include <cut/cut_atom_io.h>
#include <cut/cut_atom_util.h>
#include <dsym/dsym.h>
#include <u2b2/u2b2_netlist.h>

#include <optional>
#include <string>

namespace {

// These steps belong to the translator's source: its memory tag and its name in internal errors.
constexpr const char* k_source = "db/u2b2_ioss/u2b2_ioss_io96b_translator_module";

[[noreturn]] void l_internal_error(const std::string& text, int line)
{
    u2b2_ioss_internal_error(text.c_str(), k_source, line);
}

using BCM_SYMBOL = ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE>;
using U2B2_IO96B_TRANSLATOR_STEPS::COMPENSATION_SETTINGS;
namespace IO96B_BCM = U2B2_IOSS_SYMBOLS::IO96B__BCM;

constexpr const char* k_compblock = "x0/xiocompblock";
constexpr DB_OUTPUT_PORT_TYPE k_ibuf_data_out = DB_OUTPUT_PORT_TYPE(114);
constexpr DB_INPUT_PORT_TYPE k_obuf_data_in = DB_INPUT_PORT_TYPE(9);

// A parameter name of the generic-atom parameter namespace.
ZSYM l_parameter(const char* name) { return ZSYM::use(ZSYM::use_namespace(zsym_get_debug_string(7)), name); }

// The text of an enumerated parameter's value; "" when the atom holds none (the null symbol's
// text).
std::string l_enum_text(const CDB_ATOM_NODE* atom, const char* name)
{
    const CDB_ATOM_DYNAMIC* dynamic = CDB_ATOM_DYNAMIC::of(atom);
    return dynamic == nullptr ? std::string() : std::string(dynamic->get_enum_parameter_value(l_parameter(name)).cname());
}

// The parameter's value text into text, when the atom holds a value.
void l_enum_text_if_set(const CDB_ATOM_NODE* atom, const char* name, std::string& text)
{
    const std::string value = l_enum_text(atom, name);
    if (!value.empty())
        text = value;
}

// Whether the atom stands on a location of that element kind (a symbol text of namespace 12).
bool l_is_element(const CDB_ATOM_NODE* atom, const char* element)
{
    const std::optional<DEV_ELEMENT_ENUM> kind =
        dsym_symbol_to_enum<DEV_ELEMENT_ENUM>(ZSYM::use(ZSYM_NS_LOCATION_ELEMENT, element));
    return atom != nullptr && kind && atom->get_location_element() == unsigned(*kind);
}

// The configuration's netlist view; a configuration with atoms has one.
const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* l_atom_netlist(const U2B2_CONFIG* config)
{
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = config->get_atom_netlist();
    if (atoms == nullptr)
        l_internal_error("atom_netlist != nullptr", __LINE__);
    return atoms;
}

const CDB_ATOM_NODE* l_atom_of(const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms, unsigned id)
{
    const U2B2_NETLIST::U2B2_AUTO_PTR<U2B2_NETLIST::ATOM_NODE_ABSTRACTION> node = atoms->get_node(id);
    return node ? node->get_atom() : nullptr;
}

BCM_SYMBOL l_bcm(const std::string& text) { return BCM_SYMBOL(ZSYM::use(ZSYM_NS_CONFIG_MODEL, text)); }

} // namespace

namespace U2B2_IO96B_TRANSLATOR_STEPS {

bool is_rzq_buf(const CDB_ATOM_NODE* ibuf)
{
    if (ibuf == nullptr)
        l_internal_error("ibuf", __LINE__);
    return l_enum_text(ibuf, "USAGE_MODE") == "USAGE_MODE_RZQ";
}

void modify_mipi_oct_type(const std::string& io_standard, std::string& rx_termination, std::string& tx_termination)
{
    if ((io_standard == "IO_STANDARD_IOSTD_SLVS" || io_standard == "IO_STANDARD_IOSTD_DPHY") &&
        rx_termination == "TERMINATION_RT_DIFF") {
        rx_termination = "TERMINATION_RT_OFF";
        tx_termination = "TERMINATION_SERIES_45_OHM_CAL";
    }
}

void set_comp_settings(COMPENSATION_SETTINGS& settings, const CDB_ATOM_NODE* buffer, int cycle)
{
    const int id = CUT_ATOM_IO::get_rzq_id(buffer);
    // A parameter the buffer holds no value for keeps its OFF start: an empty text would make a
    // value of no meaning ("RZQ0_CYC1_RX_").
    std::string standard = "IO_STANDARD_IOSTD_OFF";
    std::string rx = "TERMINATION_RT_OFF";
    std::string tx = "TERMINATION_SERIES_OFF";
    l_enum_text_if_set(buffer, "IO_STANDARD", standard);
    if (standard == "IO_STANDARD_IOSTD_DIFF_ASICPROTO")
        standard = "IO_STANDARD_IOSTD_ASICPROTO";
    if (buffer->is_io_ibuf()) {
        l_enum_text_if_set(buffer, "TERMINATION", rx);
        modify_mipi_oct_type(standard, rx, tx);
    } else if (buffer->is_io_obuf()) {
        l_enum_text_if_set(buffer, "TERMINATION", tx);
    }
    if (id < 0 || id > 1 || cycle < 0 || cycle > 1)
        return;
    settings.group(id, cycle).io_standard = standard;
    if (rx != "TERMINATION_RT_OFF") {
        settings.group(id, 0).rx_termination = rx;
        settings.group(id, 1).rx_termination = rx;
    }
    if (tx != "TERMINATION_SERIES_OFF")
        settings.group(id, cycle).tx_termination = tx;
}

void get_rzq_settings_from_byte(const CDB_ATOM_NODE* ibuf, COMPENSATION_SETTINGS& settings, DB_OUTPUT_PORT_TYPE port)
{
    const CDB_ATOM_NODE* byte = CUT_ATOM_UTIL::get_atom_via_atom_oterm(ibuf, port, 0, nullptr, CDB_TRAVERSE_HIERARCHY);
    if (byte == nullptr || !l_is_element(byte, "BYTE"))
        return;
    CDB_ATOM_OTERM* oterm = ibuf->get_output_term_by_type(port, 0);
    if (oterm == nullptr || !cdb_is_connected(oterm, CDB_TRAVERSE_HIERARCHY))
        l_internal_error("iterm", __LINE__);
    // The byte is the first atom the output drives through the hierarchy, so the first terminal
    // of that walk is the byte's own; a single-level walk could stop at a boundary terminal
    // whose port index is another atom's.
    const CDB_ATOM_FANOUT_ITERATOR<false> first(oterm, CDB_TRAVERSE_HIERARCHY);
    if (first == CDB_ATOM_FANOUT_ITERATOR<false>())
        l_internal_error("iterm", __LINE__);
    const int cycle = CUT_ATOM_IO::get_rzq_cycle(byte, (*first)->get_port_index(), "RX");
    if (cycle == -1)
        return;
    set_comp_settings(settings, ibuf, cycle);
}

void get_rzq_settings_from_byte(const CDB_ATOM_NODE* obuf, COMPENSATION_SETTINGS& settings, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_NODE* byte =
        CUT_ATOM_UTIL::get_atom_via_atom_iterm(obuf, port, 0, false, nullptr, CDB_TRAVERSE_HIERARCHY);
    if (byte == nullptr || !l_is_element(byte, "BYTE"))
        return;
    const CDB_ATOM_ITERM* iterm = obuf->get_input_term_by_type(port, 0);
    const CDB_ATOM_OTERM* source = iterm == nullptr ? nullptr : iterm->get_source(CDB_TRAVERSE_HIERARCHY);
    if (source == nullptr)
        l_internal_error("oterm", __LINE__);
    const int cycle = CUT_ATOM_IO::get_rzq_cycle(byte, source->get_port_index(), "TX");
    if (cycle == -1)
        return;
    set_comp_settings(settings, obuf, cycle);
}

void set_bcm_val_for_comp_block(U2B2_CONFIG* config, DBCM_CHIP* chip, int rzq_id, int cycle_number,
                                const std::string& io_standard, const std::string& rx_termination,
                                const std::string& tx_termination)
{
    const std::string prefix = "rzq" + std::to_string(rzq_id) + "_cyc" + std::to_string(cycle_number);
    const std::string value_prefix = "RZQ" + std::to_string(rzq_id) + "_CYC" + std::to_string(cycle_number);
    set_bcm_val_on_config_path(config, chip, k_compblock, l_bcm(prefix + "_io_standard"),
                               l_bcm(value_prefix + "_" + io_standard));
    set_bcm_val_on_config_path(config, chip, k_compblock, l_bcm(prefix + "_rx_termination"),
                               l_bcm(value_prefix + "_RX_" + rx_termination));
    set_bcm_val_on_config_path(config, chip, k_compblock, l_bcm(prefix + "_tx_termination"),
                               l_bcm(value_prefix + "_TX_" + tx_termination));
}

void set_compblock_internal_attributes(U2B2_CONFIG* config, DBCM_CHIP* chip)
{
    if (config->is_empty())
        return;
    COMPENSATION_SETTINGS settings;
    const U2B2_NETLIST::ATOM_NETLIST_ABSTRACTION* atoms = l_atom_netlist(config);

    bool has_rzq_buf = false;
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* atom = l_atom_of(atoms, id);
        if (atom != nullptr && atom->is_io_ibuf() && is_rzq_buf(atom)) {
            has_rzq_buf = true;
            break;
        }
    }
    bool has_compensation_block = false;
    for (unsigned id : config->get_atoms()) {
        if (l_is_element(l_atom_of(atoms, id), "COMPENSATION_BLOCK")) {
            has_compensation_block = true;
            break;
        }
    }
    for (unsigned id : config->get_atoms()) {
        const CDB_ATOM_NODE* atom = l_atom_of(atoms, id);
        if (atom == nullptr)
            continue;
        if (atom->is_io_ibuf())
            get_rzq_settings_from_byte(atom, settings, k_ibuf_data_out);
        else if (atom->is_io_obuf())
            get_rzq_settings_from_byte(atom, settings, k_obuf_data_in);
    }

    if (!has_rzq_buf) {
        set_bcm_val_on_config_path(config, chip, k_compblock, BCM_SYMBOL(IO96B_BCM::powerdown_mode), l_bcm("TRUE"));
        return;
    }
    if (!has_compensation_block)
        set_bitvec_on_config_path(config, chip, k_compblock, l_bcm("base_address"), 16, 0);
    set_bcm_val_on_config_path(config, chip, k_compblock, BCM_SYMBOL(IO96B_BCM::powerdown_mode), l_bcm("FALSE"));
    for (int rzq_id = 0; rzq_id < 2; ++rzq_id)
        for (int cycle = 0; cycle < 2; ++cycle) {
            const COMPENSATION_SETTINGS::GROUP& g = settings.group(rzq_id, cycle);
            set_bcm_val_for_comp_block(config, chip, rzq_id, cycle + 1, g.io_standard, g.rx_termination,
                                       g.tx_termination);
        }
}

} // namespace U2B2_IO96B_TRANSLATOR_STEPS
