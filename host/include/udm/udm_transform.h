// Where the unified device model puts an unfolded instance: its placement status and, for a
// placed instance, its transform (the orientation it is placed in).
#pragma once

#include <stdexcept>
#include <string>

// 1 is placed; every other value (0 included) is not. The device model may hold numbers this
// list does not name.
enum UDM_PLACEMENT_STATUS : int {
    UDM_PLACEMENT_STATUS_UNPLACED = 0,
    UDM_PLACEMENT_STATUS_PLACED = 1,
};

// The eight orientations: the four rotations (north, south, east, west) and their mirror images
// (flipped: FN, FS, FE, FW).
enum class UDM_ORIENTATION : int {
    N = 0,
    S = 1,
    E = 2,
    W = 3,
    FN = 4,
    FS = 5,
    FE = 6,
    FW = 7,
};

class UDM_TRANSFORM {
public:
    explicit UDM_TRANSFORM(UDM_ORIENTATION orientation) : m_orientation(orientation) {}
    UDM_ORIENTATION get_orientation() const { return m_orientation; }

private:
    UDM_ORIENTATION m_orientation;
};

// What the device model throws when asked for something an object does not have (the transform
// of an instance that is not placed).
class UDM_EXCEPTION : public std::runtime_error {
public:
    explicit UDM_EXCEPTION(const std::string& what) : std::runtime_error(what) {}
};
