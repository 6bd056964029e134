// The placer's view of a periphery placement module: what the periphery placer itself asks of the
// module that made a cell (FPP_CELL::add_module). PCC_MODULE (pcc/pcc_module.h) is the one kind of
// FPP_MODULE there is; the placement stages are its own.
#pragma once

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_failure.h>

#include <string>

class FPP_MODULE {
public:
    FPP_MODULE() = default;
    virtual ~FPP_MODULE() = default;
    FPP_MODULE(const FPP_MODULE&) = delete;
    FPP_MODULE& operator=(const FPP_MODULE&) = delete;

    // The module's name, as messages and the journal show it. The reference stays valid for the
    // life of the module.
    virtual const std::string& name() const = 0;

    // Called for every module when a placement fails, with the constraint that made a cell
    // unplaceable. A module that recognises the failure may give the message to post instead of
    // the placer's own (override = message) or only set the override's flag. Default: nothing.
    virtual void user_error(const FPP_FAILED_CONSTRAINT& constraint, FPP_MSG_OVERRIDE& override_message)
    {
        (void)constraint;
        (void)override_message;
    }

    // Whether the placer may rotate the ports of the pair of cells (either may be null). Default:
    // true.
    virtual bool restrict_rotation(const FPP_CELL* a, const FPP_CELL* b) const
    {
        (void)a;
        (void)b;
        return true;
    }

    // Called for each placed cell the module is responsible for, when the placement is kept.
    // Default: true, nothing else.
    virtual bool lock_placed_cells(FPP_CELL* cell)
    {
        (void)cell;
        return true;
    }
};
