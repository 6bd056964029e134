#include <gen/host_header_tag.h>

// The host header code compiled into this program reports under its own tag, as in a library.
const char* host_header_error_tag() { return "TEST_TBGEN"; }
