#include <gen/host_header_tag.h>

// Host header code compiled into the neighbouring modules reports under this tag.
const char* host_header_error_tag() { return "HOSTPERIPH"; }
