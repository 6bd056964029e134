// The I/O module of devices whose I/O is modelled logically (device trait 41), as far as the
// logical PLL module relies on it: the I/O cluster, pad and buffer locations of the device model
// and the I/O cells of the design model, buffer cells inside "IO_CLUSTER" cells.
//
// The logical-I/O devices keep the clusters, pads and buffers of the generation-6 layout, so the
// module makes exactly what the generation-6 I/O module makes (cio/cio_gen6.h tells what): it
// hands its stages to one of those, attached to the same netlist, databases and models, and the
// journal lines of that work are the generation-6 module's. Its create_device also loads the
// die's route part, which the logical PLL module's searches need.
// Every other stage is the default.
#pragma once

class PCC_MODULE;

namespace CIO {

// A new logical I/O module ("CIO_LOGICAL"); every call makes another.
PCC_MODULE* create_logical_module();

} // namespace CIO
