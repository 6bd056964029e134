// The logical LVDS I/O module of devices with 48-pin LVDS I/O tiles ("io48tilelvds"): its
// registrar and its translator. One registrar object is built when the library is loaded (the
// base constructor makes it known to the host).
//
// register_module makes the module only on a device with trait 41 (the family is not looked at):
// this translator with the group IO_48_LVDS_TILE and a U2B2_LOGICAL_IO_CONFIG_CREATOR_MODULE.
//
// group_atoms files every atom of the translator's location group into the configuration of the
// intent instance at its location; an atom at a location of no instance is passed over with a
// level-2 debug text. translate writes nothing: the tile's settings are all port maps and
// inversion bits, which the creator makes.
//
// Assumes: the creator made a configuration for every tile instance before group_atoms.
// Checks:  "instance.get_instance_id() != DBCM_TREE::INVALID" and "config != nullptr" (an
//          instance without its configuration) in group_atoms.
#pragma once

#include <dbcm/dbcm_namespace.h>
#include <u2b2/u2b2_module.h>
#include <zsym/zsym.h>

#include <cstdint>

class U2B2_LOGICAL_IO_REGISTRAR : public U2B2_MODULE_REGISTRAR {
public:
    U2B2_MODULE* register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device) override;
};

class U2B2_LOGICAL_IO_TRANSLATOR_MODULE : public U2B2_TRANSLATOR_MODULE {
public:
    // The group IO_48_LVDS_TILE (namespace 12).
    U2B2_LOGICAL_IO_TRANSLATOR_MODULE();
    // The translator of the atoms of that location group (a symbol of namespace 12).
    explicit U2B2_LOGICAL_IO_TRANSLATOR_MODULE(ZSYM group);
    ~U2B2_LOGICAL_IO_TRANSLATOR_MODULE() override = default;

    void group_atoms(ZTL_INT_SET_T<unsigned, std::map<unsigned, unsigned long long>>* atoms,
                     U2B2_NETLIST::NETLIST* netlist, const DBCM_DEVICE* device, const U2B2_CFG_DB* db) override;
    bool translate(U2B2_CONFIG* config, DBCM_CHIP* chip) override;

    ZSYM get_group_symbol() const { return m_group_symbol; }

private:
    ZSYM m_group_symbol;
    uint32_t m_reserved = 0;
};
