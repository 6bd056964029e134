#include <gen/host_header_tag.h>

// Header code compiled into this test program reports under this tag.
const char* host_header_error_tag() { return "PCC_TEST"; }
