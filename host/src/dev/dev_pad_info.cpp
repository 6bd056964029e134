/*
 * Presents the pads and I/O standards of a simulation device. DEV_PAD_INFO builds its pad list,
 * index and standard descriptions once, in its constructor, and each DEV_PAD answers from the
 * simulation pad behind it.
 */
#include "sim/device.h"

#include <dev/dev_pad_info.h>

unsigned DEV_PAD::get_global_id() const { return m_pad->gid; }

bool DEV_PAD::is_valid_bool_enum(int id) const { return m_pad->bools.count(id) != 0; }

// An absent id reads as false; is_valid_bool_enum tells that apart from a stored false.
bool DEV_PAD::get_bool_data(int id) const
{
    const auto it = m_pad->bools.find(id);
    return it != m_pad->bools.end() && it->second;
}

const char* DEV_PAD::get_string_data(int id) const { return id == DEV_PAD_STRING_NAME ? m_pad->name.c_str() : ""; }

DEV_PAD_INFO::DEV_PAD_INFO(const sim::device& device)
{
    m_pads.reserve(device.pads().size());
    for (const sim::pad& pad : device.pads()) {
        // The size before the append is the index of the pad added next. If a gid repeats, emplace
        // keeps the first pad.
        m_by_gid.emplace(pad.gid, m_pads.size());
        m_pads.emplace_back(pad);
    }
    for (const auto& [standard, bools] : device.facts.io_standard_descs)
        if (standard != DEV_IO_STANDARD_NONE)
            m_io_standard_descs.emplace(standard, DEV_IO_STANDARD_DESC(DEV_IO_STANDARD_ENUM(standard), bools));
}

DEV_PAD_INFO::~DEV_PAD_INFO() = default;

const DEV_PAD* DEV_PAD_INFO::get_pad_by_global_id(unsigned gid) const
{
    const auto it = m_by_gid.find(gid);
    return it == m_by_gid.end() ? nullptr : &m_pads[it->second];
}

const DEV_IO_STANDARD_DESC* DEV_PAD_INFO::get_default_desc_for_io_standard(DEV_IO_STANDARD_ENUM standard) const
{
    const auto it = m_io_standard_descs.find(standard);
    return it == m_io_standard_descs.end() ? nullptr : &it->second;
}
