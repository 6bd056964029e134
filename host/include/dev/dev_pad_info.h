// The pads of the current device, by the gid of their pad block.
//
// Bool data ids are the device database's (14: the pad flag the external-clock paths test). A
// pad answers is_valid_bool_enum(id) false for an id it has no value of, and then
// get_bool_data(id) false.
#pragma once

#include <dev/dev_io_standard.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace sim { class device; struct pad; }

// String data id of the pad's name ("P22X1Y10").
inline constexpr int DEV_PAD_STRING_NAME = 6;

class DEV_PAD {
public:
    explicit DEV_PAD(const sim::pad& pad) : m_pad(&pad) {}
    unsigned get_global_id() const;
    bool is_valid_bool_enum(int id) const;
    bool get_bool_data(int id) const;
    // 6 (DEV_PAD_STRING_NAME) is the pad's name; other ids give "". Never null.
    const char* get_string_data(int id) const;

private:
    const sim::pad* m_pad;
};

class DEV_PAD_INFO {
public:
    explicit DEV_PAD_INFO(const sim::device& device);
    ~DEV_PAD_INFO();
    DEV_PAD_INFO(const DEV_PAD_INFO&) = delete;
    DEV_PAD_INFO& operator=(const DEV_PAD_INFO&) = delete;

    // Null when the gid is no pad block.
    const DEV_PAD* get_pad_by_global_id(unsigned gid) const;
    // The device's default descriptor of the I/O standard; null when the device has none for it
    // (DEV_IO_STANDARD_NONE never has one).
    const DEV_IO_STANDARD_DESC* get_default_desc_for_io_standard(DEV_IO_STANDARD_ENUM standard) const;

private:
    std::vector<DEV_PAD> m_pads;
    std::unordered_map<unsigned, size_t> m_by_gid;
    std::unordered_map<int, DEV_IO_STANDARD_DESC> m_io_standard_descs;
};
