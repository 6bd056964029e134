// The host's other periphery libraries, as the periphery roster calls them: the factories of their
// placement modules and the loaders of their atom-legality plug-ins.
//
// Each factory returns a new module that the caller hands to the placement environment, which
// owns it from then on; only hssi_fpp_create_module may answer null (no module for the family).
// The loaders take no arguments and answer nothing; each registers its library's atom-legality
// plug-ins with the legality checker.
#pragma once

#include <dev/dev_family.h>

class PCC_MODULE;

namespace CIO {
PCC_MODULE* create_gen6_module();
PCC_MODULE* create_gen8_module();
PCC_MODULE* create_gen9_module();
PCC_MODULE* create_logical_module();
void load_cut_atom_legality_plugin();
} // namespace CIO

namespace EMIF {
PCC_MODULE* create_gpio_gen6_module();
PCC_MODULE* create_gpio_gen7_module();
PCC_MODULE* create_emif_gen6_module();
PCC_MODULE* create_emif_gen8_module();
void load_cut_atom_legality_plugins();
} // namespace EMIF

namespace CCLK {
PCC_MODULE* create_module();
PCC_MODULE* create_gen7_module();
void load_cut_atom_legality_plugin();
} // namespace CCLK

namespace PMB {
PCC_MODULE* create_module();
PCC_MODULE* create_gen7_module();
PCC_MODULE* create_gen9_module();
} // namespace PMB

namespace LVDS {
PCC_MODULE* create_gen6_module();
PCC_MODULE* create_gen7_module();
void velcora_load_cut_atom_legality_plugins();
} // namespace LVDS

namespace HPS {
PCC_MODULE* create_gen6_module();
PCC_MODULE* create_gen7_module();
void load_cut_atom_legality_plugin();
} // namespace HPS

namespace OCT {
PCC_MODULE* create_gen6_module();
PCC_MODULE* create_gen7_module();
PCC_MODULE* create_io96b_module();
void load_cut_atom_legality_plugin();
} // namespace OCT

namespace PDP {
PCC_MODULE* create_module();
} // namespace PDP

namespace P2X {
PCC_MODULE* create_gen9_module();
} // namespace P2X

namespace IODLY {
PCC_MODULE* create_io96b_module();
} // namespace IODLY

namespace IGB {
PCC_MODULE* create_common_module();
PCC_MODULE* create_io96b_module();
PCC_MODULE* create_hvio_module();
void load_cut_atom_legality_plugin();
void igb_hvio_load_cut_atom_legality_plugin();
} // namespace IGB

namespace CPA {
PCC_MODULE* create_gen6_module();
PCC_MODULE* create_gen7_module();
void velcora_load_cut_atom_legality_plugins();
} // namespace CPA

namespace PHYCLK {
PCC_MODULE* create_gen7_module();
} // namespace PHYCLK

namespace UIB {
PCC_MODULE* create_gen7_module();
PCC_MODULE* create_gen9_module();
PCC_MODULE* create_uibfbrpll_module();
void load_cut_atom_legality_plugin();
} // namespace UIB

namespace ESRAM {
PCC_MODULE* create_gen7_module();
PCC_MODULE* create_gen8_module();
} // namespace ESRAM

namespace UFI {
PCC_MODULE* create_gen8_module();
} // namespace UFI

namespace NOC {
PCC_MODULE* create_gen9_module();
PCC_MODULE* create_fake_io_module();
void load_cut_atom_legality_plugin();
} // namespace NOC

namespace MAIBO {
PCC_MODULE* create_maibo_gh4_module();
} // namespace MAIBO

// The transceiver module of the family; null when the family has none.
PCC_MODULE* hssi_fpp_create_module(DEV_FAMILY_ENUM family);
