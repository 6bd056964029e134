// The device database's translator of names: an object a library may hold for its lifetime. Our
// plug-ins only construct and destroy it; the simulation counts them (sim/load_state.h).
#pragma once

class DBS_TRANSLATOR {
public:
    DBS_TRANSLATOR();
    ~DBS_TRANSLATOR();
    DBS_TRANSLATOR(const DBS_TRANSLATOR&) = delete;
    DBS_TRANSLATOR& operator=(const DBS_TRANSLATOR&) = delete;
};
