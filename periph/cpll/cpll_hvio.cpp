// The HVIO I/O PLL module: present in the run, changing nothing.
#include "cpll_hvio.h"

#include <gen/gen_profile_bins.h>
#include <gen/mem_initializer.h>

namespace {

// Supplies a placement module whose stages report success and leave the models alone; most of them
// do nothing but open a profiling bin, a scope object that lasts until the stage returns.
const MEM_INITIALIZER s_mem_initializer("CPLL");

constexpr const char* k_tag = "CPLL";

} // namespace

PCC_MODULE* CPLL::create_hvio_module()
{
    // A constructor that throws frees the object again (new-expression semantics).
    return new CPLL_HVIO();
}

CPLL_HVIO::CPLL_HVIO() = default;

// The string is a function-local static, shared by all modules of this class, so the returned
// reference outlives the module it was asked from.
const std::string& CPLL_HVIO::name() const
{
    static const std::string s_name("CPLL_HVIO");
    return s_name;
}

bool CPLL_HVIO::create_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_HVIO::create_device");
    return true;
}

bool CPLL_HVIO::alter_device()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_HVIO::alter_device");
    return true;
}

bool CPLL_HVIO::create_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_HVIO::create_design");
    return true;
}

bool CPLL_HVIO::alter_design()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_HVIO::alter_design");
    return true;
}

bool CPLL_HVIO::netlist_read_assignments()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_HVIO::netlist_read_assignments");
    return true;
}

// Opens no bin, so this stage does not show up under the module's profiling names.
bool CPLL_HVIO::netlist_legalize_without_design() { return true; }

bool CPLL_HVIO::post_process_legal_placement()
{
    const PROFILE_BIN_SCOPE bin(k_tag, "CPLL_HVIO::post_process_legal_placement");
    return true;
}
