// Boxes of device coordinates and the region a cell is constrained to.
//
// FPP_BBOX is an inclusive box [x_min, x_max] x [y_min, y_max]. FPP_REGION_CONSTRAINT is the
// location constraint of one cell or atom: a fixed location (null when none) and a list of boxes
// its placement must lie in (empty when none).
#pragma once

#include <vector>

class FPP_LOCATION;

struct FPP_BBOX {
    int x_min = 0;
    int y_min = 0;
    int x_max = 0;
    int y_max = 0;

    constexpr FPP_BBOX() = default;
    constexpr FPP_BBOX(int x0, int y0, int x1, int y1) : x_min(x0), y_min(y0), x_max(x1), y_max(y1) {}

    constexpr bool contains(const FPP_BBOX& box) const
    {
        return x_min <= box.x_min && box.x_max <= x_max && y_min <= box.y_min && box.y_max <= y_max;
    }
    // Whether one of the boxes contains box (not their union: a box that straddles two
    // neighbouring boxes is not contained).
    static bool contains(const std::vector<FPP_BBOX>& boxes, const FPP_BBOX& box)
    {
        for (const FPP_BBOX& b : boxes)
            if (b.contains(box))
                return true;
        return false;
    }

    friend constexpr bool operator==(const FPP_BBOX&, const FPP_BBOX&) = default;
};

class FPP_REGION_CONSTRAINT {
public:
    FPP_REGION_CONSTRAINT() = default;
    explicit FPP_REGION_CONSTRAINT(FPP_LOCATION* location) : m_location(location) {}

    // The fixed location, or null.
    FPP_LOCATION* location() const { return m_location; }
    void set_location(FPP_LOCATION* location) { m_location = location; }
    const std::vector<FPP_BBOX>& boxes() const { return m_boxes; }
    void add_box(const FPP_BBOX& box) { m_boxes.push_back(box); }
    // Neither a location nor a box.
    bool is_empty() const { return m_location == nullptr && m_boxes.empty(); }
    void clear() { m_location = nullptr; m_boxes.clear(); }

private:
    FPP_LOCATION* m_location = nullptr;
    std::vector<FPP_BBOX> m_boxes;
};
