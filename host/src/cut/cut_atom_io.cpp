/*
 * Answers questions about I/O atoms and banks: which buffer belongs to a pad and the reverse,
 * which I/O parameters an atom carries, and which bank a uid names. The answers come from the
 * netlist's terms and fanouts, from the parameter store through cga_current_interface, and from
 * the facts of the current simulated device. A lookup that finds nothing returns null, false, -1
 * or a none value. The utility objects are counted and registered on creation, so they can be
 * deleted by their holder or released together.
 */
#include <cut/cut_atom_io.h>

#include "sim/device.h"

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cga_interface.h>
#include <dev/dev_pkg_info.h>

#include <unordered_set>

namespace {

// Changed only by the constructor and destructor of CUT_ATOM_IO, so it counts the living objects
// whoever deletes them.
unsigned s_live_utilities = 0;

// The utilities handed out on a segment and not deleted yet. A holder may leave its utility to
// the segment (the TB IO96 translator does); the segment frees what is left when it is released,
// at the latest when the process ends.
class SEGMENT_UTILITIES {
public:
    ~SEGMENT_UTILITIES() { release(); }
    void add(CUT_ATOM_IO* util) { m_utilities.insert(util); }
    void forget(CUT_ATOM_IO* util) { m_utilities.erase(util); }
    void release()
    {
        // Each delete calls forget(), which erases from m_utilities. Walking that set directly
        // would remove the element under the iterator; after the swap, the erase finds an empty
        // set and does nothing.
        std::unordered_set<CUT_ATOM_IO*> left;
        left.swap(m_utilities);
        for (CUT_ATOM_IO* util : left)
            delete util;
    }

private:
    std::unordered_set<CUT_ATOM_IO*> m_utilities;
};

// One set serves all segments, since create_util only tests its segment for null.
// release_segment_utilities therefore frees what is left on every one of them.
SEGMENT_UTILITIES& l_segment_utilities()
{
    static SEGMENT_UTILITIES utilities;
    return utilities;
}

// The result points into the facts of the current device. Without a current device, or for an
// unknown uid, it is null.
const sim::io_bank* l_find_bank(const std::string& uid)
{
    const sim::device* device = sim::current_device();
    if (device == nullptr)
        return nullptr;
    for (const sim::io_bank& bank : device->facts.io_banks)
        if (bank.uid == uid)
            return &bank;
    return nullptr;
}

} // namespace

unsigned sim::live_io_utilities() { return s_live_utilities; }

void sim::release_segment_utilities() { l_segment_utilities().release(); }

CUT_ATOM_IO::CUT_ATOM_IO(DEV_FAMILY_ENUM family, bool flag) : m_family(family), m_flag(flag) { ++s_live_utilities; }

CUT_ATOM_IO::~CUT_ATOM_IO()
{
    // A utility deleted by its holder has to leave the set, or release() would delete it a second
    // time.
    l_segment_utilities().forget(this);
    --s_live_utilities;
}

CUT_ATOM_IO* CUT_ATOM_IO::create_util(MEM_SEGMENT* segment, DEV_FAMILY_ENUM family, bool flag)
{
    if (segment == nullptr || family == DEV_FAMILY_INVALID)
        return nullptr;
    auto* util = new CUT_ATOM_IO(family, flag);
    l_segment_utilities().add(util);
    return util;
}

DEV_IO_STANDARD_ENUM CUT_ATOM_IO::get_atom_io_std_using_cga(const CDB_ATOM_NODE* atom)
{
    // Must precede the read, because get_enum_data treats a null atom as an internal error. The
    // result does not tell a null atom from one whose standard was never set.
    if (atom == nullptr)
        return DEV_IO_STANDARD_NONE;
    ZTL_ENUM_BASE standard;
    if (!cga_current_interface()->get_enum_data(atom, CGA_ENUM_IO_STANDARD, &standard))
        return DEV_IO_STANDARD_NONE;
    return DEV_IO_STANDARD_ENUM(standard.get_int_value());
}

// Returns the first input buffer in fanout order and sets *flag if there is more than one. For a
// fanout of buffer A, some other atom and buffer B, the result is A and *flag is true. A null atom
// or one that is not a pad gives null and false.
const CDB_ATOM_NODE* CUT_ATOM_IO::get_input_buffer(const CDB_ATOM_NODE* pad, bool* flag)
{
    const CDB_ATOM_NODE* first = nullptr;
    unsigned buffers = 0;
    const CDB_ATOM_OTERM* out =
        pad != nullptr && pad->is_io_pad() ? pad->get_output_term_by_type(DB_OPORT_PAD_OUT, 0) : nullptr;
    if (out != nullptr)
        for (const CDB_ATOM_ITERM* sink = out->get_first_fanout(CDB_TRAVERSE_RAW); sink != nullptr;
             sink = sink->get_next_fanout(CDB_TRAVERSE_RAW))
            if (sink->get_atom()->is_io_ibuf() && buffers++ == 0)
                first = sink->get_atom();
    if (flag != nullptr)
        *flag = buffers > 1;
    return first;
}

// The direction depends on the buffer: from an output buffer the search runs forward over its
// fanouts to the first pad, from an input buffer back to its single source. Other atoms give null.
const CDB_ATOM_NODE* CUT_ATOM_IO::get_pad_from_buffer(const CDB_ATOM_NODE* buffer, bool through_hierarchy)
{
    if (buffer == nullptr)
        return nullptr;
    const CDB_TRAVERSE mode = through_hierarchy ? CDB_TRAVERSE_HIERARCHY : CDB_TRAVERSE_RAW;
    if (buffer->is_io_obuf()) {
        const CDB_ATOM_OTERM* out = buffer->get_output_term_by_type(DB_OPORT_BUF_OUT, 0);
        if (out == nullptr)
            return nullptr;
        for (const CDB_ATOM_ITERM* sink = out->get_first_fanout(mode); sink != nullptr; sink = sink->get_next_fanout(mode))
            if (sink->get_atom()->is_io_pad())
                return sink->get_atom();
        return nullptr;
    }
    if (buffer->is_io_ibuf()) {
        const CDB_ATOM_ITERM* in = buffer->get_input_term_by_type(DB_IPORT_BUF_IN, 0);
        const CDB_ATOM_OTERM* source = in != nullptr ? in->get_source(mode) : nullptr;
        return source != nullptr && source->get_atom()->is_io_pad() ? source->get_atom() : nullptr;
    }
    return nullptr;
}

// Here *flag is about the buffer, not the pad: it is true when the output buffer found also drives
// further pads.
const CDB_ATOM_NODE* CUT_ATOM_IO::get_output_buffer(const CDB_ATOM_NODE* pad, bool* flag)
{
    const CDB_ATOM_NODE* buffer = nullptr;
    unsigned pads = 0;
    const CDB_ATOM_ITERM* in =
        pad != nullptr && pad->is_io_pad() ? pad->get_input_term_by_type(DB_IPORT_PAD_IN, 0) : nullptr;
    const CDB_ATOM_OTERM* source = in != nullptr ? in->get_source(CDB_TRAVERSE_RAW) : nullptr;
    if (source != nullptr && source->get_atom()->is_io_obuf()) {
        buffer = source->get_atom();
        for (const CDB_ATOM_ITERM* sink = source->get_first_fanout(CDB_TRAVERSE_RAW); sink != nullptr;
             sink = sink->get_next_fanout(CDB_TRAVERSE_RAW))
            if (sink->get_atom()->is_io_pad())
                ++pads;
    }
    if (flag != nullptr)
        *flag = pads > 1;
    return buffer;
}

bool CUT_ATOM_IO::is_io_oe_delay_chain(const CDB_ATOM_NODE* atom)
{
    return atom != nullptr && atom->get_basic_type() == CDB_ATOM_BASIC_TYPE_OE_DELAY_CHAIN;
}

bool CUT_ATOM_IO::device_has_tile(TILE tile)
{
    const sim::device* device = sim::current_device();
    return device != nullptr && device->facts.tiles.count(tile) != 0;
}

int CUT_ATOM_IO::get_bank_id_from_uid(const std::string& uid)
{
    const sim::io_bank* bank = l_find_bank(uid);
    return bank == nullptr || bank->id < 0 ? -1 : bank->id;
}

int CUT_ATOM_IO::get_sub_bank_id_from_uid(const std::string& uid, IO96_SUB_BANK_POSITION position)
{
    const sim::io_bank* bank = l_find_bank(uid);
    if (bank == nullptr)
        return -1;
    // Any position other than LEFT reads the right id. Negative ids come back as -1.
    const int id = position == IO96_SUB_BANK_POSITION_LEFT ? bank->left_id : bank->right_id;
    return id < 0 ? -1 : id;
}

DEV_VOLTAGE_ENUM CUT_ATOM_IO::get_vccio_voltage_at_io_bank(int bank_id, const DEV_PKG_INFO* pkg_info,
                                                           HDB_NAMESPACE* hdb_instance) const
{
    (void)hdb_instance;
    // A bank id of -1 from get_bank_id_from_uid can be passed straight in and yields
    // DEV_VOLTAGE_INVALID.
    if (pkg_info == nullptr || bank_id < 0)
        return DEV_VOLTAGE_INVALID;
    return pkg_info->get_vccio_voltage(bank_id);
}

int CUT_ATOM_IO::get_rzq_id(const CDB_ATOM_NODE* atom)
{
    int id = -1;
    if (atom == nullptr || !cga_current_interface()->get_int_data(atom, CGA_INT_RZQ_ID, &id))
        return -1;
    return id;
}

// side must be exactly "RX" or "TX". With the text "0:3,1:5" and port 1, the first pair does not
// match, at moves to 4, and "1:5" returns 5. Pairs behind the match are not examined.
int CUT_ATOM_IO::get_rzq_cycle(const CDB_ATOM_NODE* byte, int port_index, const char* side)
{
    if (byte == nullptr || side == nullptr)
        return -1;
    const std::string which(side);
    CGA_STRING_DATA_ENUM field;
    if (which == "RX")
        field = CGA_STRING_RZQ_RX_CYCLES;
    else if (which == "TX")
        field = CGA_STRING_RZQ_TX_CYCLES;
    else
        return -1;
    std::string text;
    if (!cga_current_interface()->get_string_data(byte, field, &text))
        return -1;
    // "port:cycle,port:cycle,...": every pair must be two decimal numbers.
    size_t at = 0;
    // An empty text or a trailing comma leaves an empty pair, which has no colon and gives -1.
    // After the last pair, at is one past the size and the loop ends.
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(at, end - at);
        const size_t colon = pair.find(':');
        // At most six digits on either side keep std::stoi within int, so it cannot throw. The
        // first conditions refuse a missing number, and the character test also keeps out signs
        // and blanks.
        if (colon == std::string::npos || colon == 0 || colon + 1 == pair.size() ||
            pair.find_first_not_of("0123456789:") != std::string::npos || pair.find(':', colon + 1) != std::string::npos ||
            colon > 6 || pair.size() - colon - 1 > 6)
            return -1;
        if (std::stoi(pair.substr(0, colon)) == port_index)
            return std::stoi(pair.substr(colon + 1));
        at = end + 1;
    }
    return -1;
}
