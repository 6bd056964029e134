// Device families are numbers of the host's device database; the ones the plug-ins switch on are
// named here.
#pragma once

enum DEV_FAMILY_ENUM : int {
    DEV_FAMILY_INVALID = 0,
};
