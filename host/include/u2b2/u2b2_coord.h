// Coordinates of a block instance on the die.
#pragma once

struct U2B2_COORD {
    int x = -1;
    int y = -1;
    friend bool operator==(const U2B2_COORD& a, const U2B2_COORD& b) { return a.x == b.x && a.y == b.y; }
};
