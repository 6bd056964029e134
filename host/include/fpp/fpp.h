// The periphery placer's models in one include: symbols and values, resources and requirements,
// the device model, the design model and the failure report.
#pragma once

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_failure.h>
#include <fpp/fpp_region.h>
#include <fpp/fpp_resource.h>
#include <fpp/fpp_symbol.h>
