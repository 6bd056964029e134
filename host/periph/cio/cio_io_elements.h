// The I/O elements of reference-clock sites (element kind DIFF_IO_PAD, 649, directly below their
// site block), as the I/O module places them: one location per element (typed after its kind),
// below every I/O cluster location of its site, so that the reference-clock module reaches the
// site's pads from it.
#pragma once

class PCC_MODULE;

namespace CIO {

// For every I/O element block of the die whose site has cluster locations already; an element
// that has a location is left alone. Answers how many locations it made.
unsigned create_site_io_element_locations(PCC_MODULE& module);

} // namespace CIO
