// The I/O module of generation-6 devices, as far as the PLL and reference-clock modules rely on
// it: the I/O locations of the device model and the I/O cells of the design model.
//
// create_device, for every pad block of the die (element kind IO_PAD, in the place information's
// order) whose parent block is a cluster:
// - one "IO_BANK" location per bank block (the cluster's parent), one "IO_CLUSTER" location per
//   cluster block (a child of its bank's location; exactly one type), made when the first pad of
//   the cluster is met;
// - below each cluster, in child order, the locations of its pad blocks (type "IO_PAD") and of its
//   input and output buffers (types "IO_IBUF", "IO_OBUF"), each found by its block's gid;
// - a cluster with a bonded pad (one the pad information knows) carries the constant resource
//   "BONDED_IO_PAD" (any value, count 1).
// - the I/O element of each reference-clock site below every cluster location of its site
//   (cio/cio_io_elements.h).
// create_design, for every I/O atom of the netlist (pads, input and output buffers; hierarchical
// walk): its cell (the translator's type of its basic type), placed under an "IO_CLUSTER" cell of
// no atom. A pad and the buffers it drives or is driven by share one cluster cell, named after the
// pad ("<pad path>|IO_CLUSTER", unique) and known to the user by the pad's path, the pin as the
// user wrote it (its user name, which messages show); a buffer without a pad has a cluster cell of
// its own, named and user-named after the buffer.
// The constructor interns "IO_BANK", "IO_CLUSTER", "IO_PAD", "BONDED_IO_PAD" and
// "IO_BANK_TYPE_HSSI", symbols other modules look up.
// Every other stage is the default. The module journals what it made (category "module").
#pragma once

class PCC_MODULE;

namespace CIO {

// A new I/O module ("CIO_GEN6"); every call makes another.
PCC_MODULE* create_gen6_module();

} // namespace CIO
