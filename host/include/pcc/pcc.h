// The periphery placement framework: modules, environments, translator and port rotators.
#pragma once

#include <pcc/fpp_module.h>
#include <pcc/pcc_env.h>
#include <pcc/pcc_export.h>
#include <pcc/pcc_module.h>
#include <pcc/pcc_port_rotation_util.h>
#include <pcc/pcc_translator.h>
#include <pcc/pflow_location_constraints.h>
