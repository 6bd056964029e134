#include "device_test_support.h"

#include <gen/host_header_tag.h>

// Header code of the host compiled into this program reports under the program's own tag.
const char* host_header_error_tag() { return k_test_tag; }
