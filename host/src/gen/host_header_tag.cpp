/*
 * Supplies the fixed tag text for errors from the host headers.
 */
#include <gen/host_header_tag.h>

const char* host_header_error_tag() { return "HOST"; }
