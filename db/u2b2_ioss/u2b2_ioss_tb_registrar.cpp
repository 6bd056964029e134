#include "u2b2_ioss_tb_registrar.h"

#include "u2b2_ioss_tb_io96_config_creator_module.h"
#include "u2b2_ioss_tb_io96_translator_module.h"
#include "u2b2_ioss_tb_utils.h"
#include "u2b2_ioss_zsym_auto.h"

#include <cut/cut_atom_io.h>
#include <gen/mem_initializer.h>

#include <memory>

namespace {

const MEM_INITIALIZER s_mem_initializer("U2B2_IOSS");

// Made known to the host in this order.
U2B2_IOSS_TB_IO96FS_REGISTRAR io96fs_registrar;
U2B2_IOSS_TB_IO96FSLT_REGISTRAR io96fslt_registrar;
U2B2_IOSS_TB_ESRAM_REGISTRAR esram_registrar;
U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR tbciopio_top_registrar;
U2B2_IOSS_TB_IO96PLSLT_REGISTRAR io96plslt_registrar;
U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR io96tb5fsrt_registrar;

namespace BLOCK = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_CONFIG_CREATOR_MODULE__create_configs;
namespace GROUP = U2B2_IOSS_SYMBOLS::U2B2_TB_IO96_TRANSLATOR_MODULE__group_atoms;

// When a registrar's block type exists on the device being compiled. The device argument of
// register_module is never read: the IO96 bank types are a question of the current device's
// tiles, the others of the family.
enum class CONDITION { io96_tile, tb_family, tb_family_not_gh };

struct REGISTRAR_ROW {
    const ZSYM* block;   // block type and module name (namespace 1)
    const ZSYM* group;   // the translator's location group (namespace 12, or the block itself)
    CONDITION condition;
};

const REGISTRAR_ROW k_io96fs{&BLOCK::TBIO96FS_WR, &GROUP::IO96FS_WR, CONDITION::io96_tile};
const REGISTRAR_ROW k_io96fslt{&BLOCK::TBIO96FS_LT_WR, &GROUP::IO96FS_LT_WR, CONDITION::io96_tile};
const REGISTRAR_ROW k_io96plslt{&BLOCK::TBIO96PLS_LT_WR, &GROUP::IO96PLS_LT_WR, CONDITION::io96_tile};
const REGISTRAR_ROW k_io96tb5fsrt{&BLOCK::TBIO96TB5FS_RT_WR, &GROUP::IO96TB5FS_RT_WR, CONDITION::io96_tile};
const REGISTRAR_ROW k_tbciopio_top{&BLOCK::TBCIOPIO_TOP, &BLOCK::TBCIOPIO_TOP, CONDITION::tb_family};
const REGISTRAR_ROW k_esram{&BLOCK::TBESRAM_BF, &GROUP::ESRAM, CONDITION::tb_family_not_gh};

bool l_condition_holds(CONDITION condition, DEV_FAMILY_ENUM family)
{
    switch (condition) {
    case CONDITION::io96_tile:
        return CUT_ATOM_IO::device_has_tile(CUT_ATOM_IO::TILE_IO96);
    case CONDITION::tb_family:
        return U2B2_IOSS_TB_UTILS::is_family_based_on_tb(family);
    case CONDITION::tb_family_not_gh:
        return U2B2_IOSS_TB_UTILS::is_family_based_on_tb(family) && !U2B2_IOSS_TB_UTILS::device_is_gh();
    }
    return false;
}

// The module of the row's block type: a translator and a creator, both the host's once the
// module is made.
U2B2_MODULE* l_register_module(const REGISTRAR_ROW& row, DEV_FAMILY_ENUM family)
{
    if (!l_condition_holds(row.condition, family))
        return nullptr;
    auto translator = std::make_unique<U2B2_TB_IO96_TRANSLATOR_MODULE>(*row.group);
    auto creator = std::make_unique<U2B2_TB_IO96_CONFIG_CREATOR_MODULE>(
        U2B2_TB_IO96_CONFIG_CREATOR_MODULE::BCM_SYMBOL(*row.block));
    const ZSYM name = ZSYM::use(ZSYM_NS_CONFIG_MODEL, row.block->cname());
    return U2B2_MODULE::create(name, creator.release(), translator.release());
}

} // namespace

U2B2_MODULE* U2B2_IOSS_TB_IO96FS_REGISTRAR::register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM)
{
    return l_register_module(k_io96fs, family);
}

U2B2_MODULE* U2B2_IOSS_TB_IO96FSLT_REGISTRAR::register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM)
{
    return l_register_module(k_io96fslt, family);
}

U2B2_MODULE* U2B2_IOSS_TB_IO96PLSLT_REGISTRAR::register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM)
{
    return l_register_module(k_io96plslt, family);
}

U2B2_MODULE* U2B2_IOSS_TB_IO96TB5FSRT_REGISTRAR::register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM)
{
    return l_register_module(k_io96tb5fsrt, family);
}

U2B2_MODULE* U2B2_IOSS_TB_TBCIOPIO_TOP_REGISTRAR::register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM)
{
    return l_register_module(k_tbciopio_top, family);
}

U2B2_MODULE* U2B2_IOSS_TB_ESRAM_REGISTRAR::register_module(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM)
{
    return l_register_module(k_esram, family);
}
