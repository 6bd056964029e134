// The periphery modules of the host's other libraries that no placement module of the product
// relies on: each factory makes a module named after it (the namespace and the factory's kind,
// "EMIF_GPIO_GEN6", "PMB" for PMB::create_module) whose stages all answer true. Creation and every
// stage call are journalled (category "periph": "create <NS>::<factory>", "<NAME> <stage>"); so
// is each legality loader ("load <NS>::<loader> plugins=<n>", n the plug-ins kept when it is
// called, so that the order against the product's own loader shows).
// hssi_fpp_create_module journals its family argument ("create hssi_fpp_create_module
// family=<n>") and answers null while sim::set_hssi_module_absent(true) holds.
#pragma once

namespace sim {

void set_hssi_module_absent(bool absent);

} // namespace sim
