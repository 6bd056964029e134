// The base model of generation-9 devices: what the host's own placement framework and I/O module
// have made of the device and the design before the generation-9 PLL modules run their device and
// design stages. The PLL modules only look these objects up.
//
// create_device: loads the die's route part when it is not loaded, then
// - the I/O side as CIO::create_gen6_module makes it: I/O bank, cluster, pad and buffer locations,
//   the buffers below their IO_CLUSTER location; each buffer location has its output port node
//   ("OPORT_BUFFEROUT") feeding the node of its output routing element;
// - one "IOPLL" location per I/O PLL site (element 1381) that is a placement block, in the place
//   information's order; its output pins have their port nodes (each feeding the node of the pin's
//   routing element), and each input pin with a routing element gets its port node (the
//   translator's symbol: "IPORT_REF_CLK0", ...), fed by the node of that routing element;
// - a routing node for every routing element of the die (payload its gid, name its name) and an
//   edge for every edge of the die, so that the placer can route a buffer's output to a PLL input.
// create_design: the I/O cells as CIO::create_gen6_module makes them (every buffer inside an
// IO_CLUSTER cell), then one cell per I/O PLL atom (hierarchical walk), of the cell type of its
// basic type ("IOPLL"), payload its atom id.
// Every other stage is the default. Counts are journalled (category "module").
#pragma once

class PCC_MODULE;

namespace CIO {

// A new base-model module ("CIO_GEN9"); every call makes another.
PCC_MODULE* create_gen9_module();

} // namespace CIO
