// I/O utilities of the device database: which I/O tiles the current device has, the I/O banks
// behind configuration-model instance names, and the VCCIO supply of a bank.
//
// Bank ids are the device database's (sim::device_facts::io_banks): a whole bank has one, and
// each half of an IO96 bank has its own, which its supply is known by. Negative is no bank.
// Without a current device there are no tiles and no banks.
#pragma once

#include <dev/dev_family.h>
#include <dev/dev_io_standard.h>
#include <dev/dev_voltage.h>

#include <string>

class CDB_ATOM_NODE;
class DEV_PKG_INFO;
class HDB_NAMESPACE;
class MEM_SEGMENT;

// The two halves of an IO96 bank, each with its own supply.
enum IO96_SUB_BANK_POSITION : int {
    IO96_SUB_BANK_POSITION_LEFT = 0,
    IO96_SUB_BANK_POSITION_RIGHT = 1,
};

class CUT_ATOM_IO {
public:
    // I/O tile kinds.
    enum TILE : int {
        TILE_IO96B = 0,
        TILE_IO96 = 1,
        TILE_IO48 = 2,
        TILE_HVIO = 3,
    };

    // A new utility for the family, made on the segment. The segment keeps it: its holder may
    // delete it when done or leave it to the segment, which frees what is left when it is
    // released. Null without a segment or for DEV_FAMILY_INVALID. The flag is kept, not used.
    static CUT_ATOM_IO* create_util(MEM_SEGMENT* segment, DEV_FAMILY_ENUM family, bool flag);
    ~CUT_ATOM_IO();
    CUT_ATOM_IO(const CUT_ATOM_IO&) = delete;
    CUT_ATOM_IO& operator=(const CUT_ATOM_IO&) = delete;

    DEV_FAMILY_ENUM get_family() const { return m_family; }

    // Whether the current device has tiles of that kind.
    static bool device_has_tile(TILE tile);
    // Whether the atom is an output-enable delay chain (basic type OE_DELAY_CHAIN); false for null.
    static bool is_io_oe_delay_chain(const CDB_ATOM_NODE* atom);
    // The bank whose configuration-model instance has that name (exact text); -1 for none.
    static int get_bank_id_from_uid(const std::string& uid);
    // One half of that bank: the left at position 0, the right at any other position; -1 when the
    // name is no bank's or the bank has no such half.
    static int get_sub_bank_id_from_uid(const std::string& uid, IO96_SUB_BANK_POSITION position);

    // The I/O standard of an I/O atom, its generic-atom enum field 15 ("io_standard");
    // DEV_IO_STANDARD_NONE for an atom without one (and for a null atom).
    static DEV_IO_STANDARD_ENUM get_atom_io_std_using_cga(const CDB_ATOM_NODE* atom);

    // The RZQ id whose calibration an I/O buffer uses: its parameter "rzq_id"; -1 without one
    // (and for a null atom).
    static int get_rzq_id(const CDB_ATOM_NODE* atom);
    // The calibration cycle of a byte atom's port, on the receive ("RX") or the transmit ("TX")
    // side: the byte's parameter "rzq_rx_cycles" / "rzq_tx_cycles" ("port:cycle" pairs joined by
    // ","); -1 when the port has none there, for another side text, a null atom or a text that
    // is no such list.
    static int get_rzq_cycle(const CDB_ATOM_NODE* byte, int port_index, const char* side);

    // The input buffer of a pad: the first input buffer (in fan-out order) that the pad's output
    // DB_OPORT_PAD_OUT feeds; null for none (and for a null atom or an atom that is no pad). When
    // flag is not null it tells whether the answer is ambiguous: the pad feeds more than one
    // input buffer.
    static const CDB_ATOM_NODE* get_input_buffer(const CDB_ATOM_NODE* pad, bool* flag);
    // The output buffer of a pad: the output buffer that drives the pad's input DB_IPORT_PAD_IN
    // (its one driver); null for none (and for a null atom or an atom that is no pad). When flag
    // is not null it tells whether the answer is ambiguous: that buffer's output feeds more than
    // one pad.
    static const CDB_ATOM_NODE* get_output_buffer(const CDB_ATOM_NODE* pad, bool* flag);
    // The pad of a buffer: the first I/O pad (in fan-out order) that an output buffer's output
    // DB_OPORT_BUF_OUT feeds, or the I/O pad that drives an input buffer's input DB_IPORT_BUF_IN;
    // null for none (and for a null atom or an atom that is no buffer). through_hierarchy: follow
    // the connection across hierarchy boundaries (traversal 1), else within the netlist (3).
    static const CDB_ATOM_NODE* get_pad_from_buffer(const CDB_ATOM_NODE* buffer, bool through_hierarchy);

    // The VCCIO supply of a bank (or half) as the package gives it; DEV_VOLTAGE_INVALID without
    // package information or for a bank the package gives none. The hierarchy-database instance
    // is taken for the project's own supply assignments, of which this host has none: it is not
    // read.
    DEV_VOLTAGE_ENUM get_vccio_voltage_at_io_bank(int bank_id, const DEV_PKG_INFO* pkg_info,
                                                  HDB_NAMESPACE* hdb_instance) const;

private:
    CUT_ATOM_IO(DEV_FAMILY_ENUM family, bool flag);

    DEV_FAMILY_ENUM m_family;
    bool m_flag;
};
