#include <dbs/dbs_translator.h>

DBS_TRANSLATOR::DBS_TRANSLATOR() = default;

DBS_TRANSLATOR::~DBS_TRANSLATOR() = default;
