// The translator of the IO96B bank module ("io96"): it files the design's atoms into the io96
// configurations through the host's generic grouping and translates each configuration in six
// steps, each behind a settings key read at every call (default on):
//   1 "u2b2_ioss_gh_io96_translate_atoms"    the host's atom translation, then the I/O flip-flop
//                                             registers (powerdown_mode, mode, asclr_ena, sclr_ena);
//   2 "u2b2_ioss_gh_io96_translate_ip_root"  the bank's IP-level attributes: powerdown_mode (under
//                                             "u2b2_ioss_enable_io96_powerdown_setting") and, unless
//                                             it reads TRUE, x0_family, x0_speedgrade, x0_is_flipped,
//                                             x0_vccnl and x0_vccnr where a value exists and the
//                                             attribute is unset;
//   3 "u2b2_ioss_gh_io96_powerdown"          the host's power-down step, then the PHY blocks of used
//                                             buffers powered up;
//   4 "u2b2_ioss_gh_io96_translate_muxes"    the host's multiplexer step with the module's skip
//                                             predicate, its corrections, the shared multiplexer group;
//   5 "u2b2_ioss_gh_io96_translate_compblk"  the compensation block;
//   6 "u2b2_ioss_gh_io96_run_constra"        the host's constraint run, whose answer translate gives
//                                             back (true when the key is off).
// The translator keeps no state of its own between calls: everything comes from the
// configuration, the chip, the current device and the partner creator's atom cache.
//
// Assumes: the module's creator has run initialize_serial_data (its accessor is what every
//          generic step receives); a current device for steps 1 to 4.
// Checks:  "config_creator" when the module has no creator or one of another class (group_atoms
//          and translate, before any work); the I/O register and PHY paths come from the atoms'
//          block-level paths, and a path that has too few levels for its rule, or that names no
//          block of the configuration, is an internal error naming it.
#pragma once

#include <u2b2/u2b2_module.h>
#include <zsym/zsym.h>

class U2B2_IO96B_CONFIG_CREATOR_MODULE;

class U2B2_IO96B_TRANSLATOR_MODULE : public U2B2_TRANSLATOR_MODULE {
public:
    // The registrar passes the null group: the host's grouping files the atoms.
    explicit U2B2_IO96B_TRANSLATOR_MODULE(ZSYM group = ZSYM());
    ~U2B2_IO96B_TRANSLATOR_MODULE() override;

    // The host's generic grouping with the creator's accessor, unchanged.
    void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms,
                     U2B2_NETLIST::NETLIST* netlist, const DBCM_DEVICE* device, const U2B2_CFG_DB* db) override;
    // The six steps above for one io96 configuration.
    bool translate(U2B2_CONFIG* config, DBCM_CHIP* chip) override;

    ZSYM get_group() const { return m_group; }

private:
    const U2B2_IO96B_CONFIG_CREATOR_MODULE& config_creator() const;

    ZSYM m_group;
    unsigned m_reserved = 0;
};
