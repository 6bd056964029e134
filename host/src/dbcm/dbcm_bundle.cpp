/*
 * Holds one shared bundle pointer, null until set and never deleted here.
 */
#include <dbcm/dbcm_bundle.h>

namespace {
DBCM_BUNDLE* s_bundle = nullptr;
}

DBCM_BUNDLE* DBCM_BUNDLE_SINGLETON::get_bundle() { return s_bundle; }

void DBCM_BUNDLE_SINGLETON::set_bundle(DBCM_BUNDLE* bundle) { s_bundle = bundle; }
