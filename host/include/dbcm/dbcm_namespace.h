// The symbol namespace of the configuration-bit model (namespace 1): block types, instance names,
// block ports, attribute names and attribute values.
#pragma once

#include <zsym/zsym.h>

using BCM_NAMESPACE = ZSYM_NUMBERED_NAMESPACE<ZSYM_NS_CONFIG_MODEL>;
