// The UFI reset entries of the I/O subsystem manager's parameter table: the packed word, the
// entries a bank's PHY clocks and CPAs give, through a table that records every entry written,
// the internal errors, the entries' place in our table layout, and the design's rows kept across
// the banks of a run.
#include "test_support.h"
#include "tb_translator_bench.h"

#include <u2b2_ioss_tb_io96_translator_ufi_reset.h>

#include <cga/cga_interface.h>
#include <ioss/ioss_param_table.h>
#include <msg/msg_internal_error.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace UFI = U2B2_IOSS_TB_IO96_TRANSLATOR_UFI_RESET;
namespace BLC = sim::tb_io96_blc;

// Binds the subsystem name once, so each error check below passes only the call and compares the
// text that comes back.
std::string l_internal_error_text(const std::function<void()>& f) { return internal_error_text(f, "U2B2_IOSS"); }

// A table of our layout that records every section entry set, in order.
class RECORDING_TABLE : public IOSS_PARAM_TABLE {
public:
    // One call of set(), kept whole so that a wrong section shows up as well as a wrong index or
    // value.
    struct ENTRY {
        int section;
        int index;
        uint32_t value;
        // The defaulted comparison covers all three fields; written() relies on it to compare a
        // cleared entry in one check.
        friend bool operator==(const ENTRY&, const ENTRY&) = default;
    };
    // The real layout comes from the factory as a raw pointer, and m_table takes ownership of it.
    // Offset, size and set() are forwarded there, so the recorder accepts and refuses the same
    // entries as the real table.
    RECORDING_TABLE() : IOSS_PARAM_TABLE(128), m_table(create_ioss_param_table(DEV_FAMILY_ENUM(29))) {}
    int get_offset_in_bytes() const override { return m_table->get_offset_in_bytes(); }
    int get_size_in_bytes() const override { return m_table->get_size_in_bytes(); }
    bool set(int section, int index, uint32_t value) override
    {
        // Recorded before forwarding, so an entry the real table refuses is in the list too. The
        // tests that expect an empty list therefore prove that set() was never called, not merely
        // that it never succeeded.
        entries.push_back({section, index, value});
        return m_table->set(section, index, value);
    }
    // The entries after the sixteen cleared ones, as (index, value); the cleared ones checked.
    std::vector<std::pair<int, uint32_t>> written() const
    {
        // The result holds only what follows the clearing of section 4. Indices stay in call order
        // and duplicates are kept, so an entry written twice would fail the comparison with an
        // expected list.
        std::vector<std::pair<int, uint32_t>> out;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].section, 4);
            if (i < 16)
                EXPECT_EQ(entries[i], (ENTRY{4, int(i), 0u}));
            else
                out.emplace_back(entries[i].index, entries[i].value);
        }
        // Without this check a run that cleared too few entries, or none, would return the same
        // empty list as a bank that has no PHY clocks.
        EXPECT_GE(entries.size(), 16u);
        return out;
    }
    // Public, because the error tests look at the raw calls: written() would report a failure when
    // the sixteen cleared entries are absent.
    std::vector<ENTRY> entries;

private:
    std::unique_ptr<IOSS_PARAM_TABLE> m_table;
};

using WRITTEN = std::vector<std::pair<int, uint32_t>>;

// Device 341: bank pio_1_2 has tiles 5 (top) and 4 (bottom), pio_1_0 tiles 1 and 0; pio_0_0 is in
// no tile map.
struct UFI_BENCH : TB_TRANSLATOR_BENCH {
    UFI_BENCH() : TB_TRANSLATOR_BENCH({.device = 341, .traits = {sim::tb_trait_revision_b}}) {}

    // Returns void because ASSERT_TRUE needs a void function. A refused value marks the test
    // failed and leaves this helper only; the caller carries on building its atom.
    void enum_param(const CDB_ATOM_NODE* a, int field, int value)
    {
        ASSERT_TRUE(cga_current_interface()->set_enum_data(a, CGA_ENUM_DATA_ENUM(field), value));
    }
    CDB_ATOM_NODE* fifo_ufi()
    {
        // Every call adds a new atom. The number comes from the counter shared with cpa() and
        // tile_ctrl(), so a bench can hold many atoms without two of them getting the same
        // generated name.
        CDB_ATOM_NODE* u = design.add_atom(CDB_ATOM_UFI_ENUM, "ufi" + std::to_string(m_ufis++));
        enum_param(u, 1812, 4);
        return u;
    }
    // A PHY clock of the bank's tile: UFI PHY-clock select, flipped, own and source IO96 numbers,
    // source tile (0 top, 1 bottom), reset selector; reaches_ufi: its output 14802 drives a UFI.
    CDB_ATOM_NODE* phyclk(const std::string& bank, bool top, int sel, int flipped, int curr, int src, int src_tile,
                          int reset_sel, bool reaches_ufi = true, const std::string& name = "phyclk")
    {
        // Unlike the other atoms this one gets no number, since the expected error texts contain
        // its name. A test with two PHY clocks passes names of its own.
        CDB_ATOM_NODE* p = design.add_atom(CDB_ATOM_IO48_PHYCLK_ENUM, name);
        device.place_atom(p->get_id(), bank, BLC::phyclk(top));
        enum_param(p, 1470, sel);
        enum_param(p, 1454, flipped);
        enum_param(p, 1458, curr);
        enum_param(p, 1463, src);
        enum_param(p, 1460, src_tile);
        // EXPECT rather than ASSERT, because this function returns a value and a fatal assertion
        // would not compile here.
        EXPECT_TRUE(cga_current_interface()->set_int_data(p, CGA_INT_DATA_ENUM(435), reset_sel));
        if (reaches_ufi)
            design.connect(p, DB_OUTPUT_PORT_TYPE(14802), 0, fifo_ufi(), DB_IPORT_CLKIN, 0);
        return p;
    }
    // A CPA of the bank's tile; fifo: its output 689 drives a FIFO UFI (else it has no 689).
    CDB_ATOM_NODE* cpa(const std::string& bank, bool top, bool fifo)
    {
        CDB_ATOM_NODE* c = design.add_atom(CDB_ATOM_CPA_ENUM, "cpa" + std::to_string(m_ufis++));
        device.place_atom(c->get_id(), bank, BLC::cpa(top));
        if (fifo)
            design.connect(c, DB_OUTPUT_PORT_TYPE(689), 0, fifo_ufi(), DB_IPORT_UFI_DATA_IN, 0);
        return c;
    }
    // A tile controller of the bank's tile with its core clock input driven (by itself), of that
    // mode (0: the hard processor's).
    CDB_ATOM_NODE* tile_ctrl(const std::string& bank, bool top, int mode)
    {
        CDB_ATOM_NODE* t = design.add_atom(CDB_ATOM_TILE_CTRL_ENUM, "tile_ctrl" + std::to_string(m_ufis++));
        device.place_atom(t->get_id(), bank, BLC::tile_ctrl(top));
        // The atom drives its own input, which makes the input connected without a second atom in
        // the design. No other output is connected, so a controller of a mode other than 0 is seen
        // without feedback and ends in bypass.
        design.connect(t, DB_OUTPUT_PORT_TYPE(15210), 0, t, DB_INPUT_PORT_TYPE(14543), 0);
        enum_param(t, 1691, mode);
        return t;
    }
    WRITTEN update(const std::string& bank)
    {
        // A new recorder for each call, so the result holds the writes of this update alone. This
        // goes through the overload without an index; the last test passes one explicitly.
        RECORDING_TABLE table;
        UFI::l_update_param_table_for_ufi_reset(&table, config(bank), &chip);
        return table.written();
    }

private:
    unsigned m_ufis = 0;
};

class TbIo96UfiResetTest : public TB_TRANSLATOR_TEST {};

TEST_F(TbIo96UfiResetTest, TheWordPacksTheFieldsWithoutMaskingTheIds)
{
    // The expected words show the layout: bit 15 valid, bit 14 bypass, bit 11 valid_is_io48top,
    // bit 10 is_io48top, cpa_id from bit 5 and pll_id from bit 0. With both ids 4 that is 0x8000 +
    // 0x0800 + 0x0400 + 0x80 + 4 = 0x8C84, and bypass adds 0x4000. The id is not packed: it names
    // the entry the word goes to.
    struct CASE {
        UFI::UFI_RESET reset;
        uint16_t word;
    };
    const CASE cases[] = {
        {{.id = 5, .valid = true, .valid_is_io48top = true, .is_io48top = true, .cpa_id = 4, .pll_id = 4}, 0x8C84},
        {{.valid = true, .bypass = true, .valid_is_io48top = true, .is_io48top = true, .cpa_id = 4, .pll_id = 4}, 0xCC84},
        {{.valid_is_io48top = true}, 0x0800},
        {{.valid_is_io48top = true, .is_io48top = true}, 0x0C00},
        {{.cpa_id = 31, .pll_id = 31}, 0x03FF},
        // An id above 31 spills into the next field: cpa_id 33 sets bit 10, pll_id 40 bit 5.
        {{.cpa_id = 33}, 0x0420},
        {{.pll_id = 40}, 0x0028},
        // Bits above 15 are dropped.
        {{.cpa_id = 0x7FF}, 0xFFE0},
    };
    for (const CASE& c : cases) {
        // The trace prints the word in decimal, so 0x8C84 appears as 35972.
        SCOPED_TRACE(c.word);
        EXPECT_EQ(UFI::l_get_ufi_clock_source_data_from_ufi_reset(c.reset), c.word);
    }
}

TEST_F(TbIo96UfiResetTest, PhyClocksAndTheirCpasGiveTheEntriesOfTheirTiles)
{
    // Each case builds its design on an empty bench and lists the entries expected for pio_1_2.
    // Two passes show in the lists: the first gives a valid word to a PHY clock that has a select
    // and reaches a UFI, the second fills the entry of the clock's own tile if it is still free.
    // For an unflipped clock of tile 4, the first gives entry 5 = 0x8C84 and the second entry 4 =
    // 0x0800.
    struct CASE {
        const char* name;
        void (*make)(UFI_BENCH&);
        WRITTEN expected;
    };
    const CASE cases[] = {
        {"bottom PHY clock, select 4, its tile's CPA drives a FIFO UFI",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0);
             b.cpa("pio_1_2", false, true);
         },
         {{4, 0x0800}, {5, 0x8C84}}},
        {"the same flipped: id even, top bit set, PLL of the other tile",
         [](UFI_BENCH& b) {
             // Flipping moves the first pass from entry 5 to entry 4, which is also the clock's
             // own tile, so the second pass adds nothing. The PLL field changes from 4 to 5, hence
             // 0x8C85, while the CPA field stays 4.
             b.phyclk("pio_1_2", false, 4, 1, 0, 0, 1, 0);
             b.cpa("pio_1_2", false, true);
         },
         {{4, 0x8C85}}},
        {"a CPA without output 689 runs in bypass",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0);
             b.cpa("pio_1_2", false, false);
         },
         {{4, 0x0800}, {5, 0xCC84}}},
        {"select 0: the second pass only",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_2", false, 0, 0, 0, 0, 1, 0);
             b.cpa("pio_1_2", false, true);
         },
         {{4, 0x0800}}},
        {"no UFI reached: the second pass only",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0, false);
             b.cpa("pio_1_2", false, true);
         },
         {{4, 0x0800}}},
        {"a flipped PHY clock of the top tile with no UFI: top bit of its odd tile is 0",
         [](UFI_BENCH& b) { b.phyclk("pio_1_2", true, 4, 1, 0, 0, 1, 0, false); },
         {{5, 0x0800}}},
        {"reset selector 1: id even(t), which the second pass finds taken",
         [](UFI_BENCH& b) {
             // Selector 1 moves the unflipped clock from entry 5 to entry 4 and clears bit 10, so
             // the word is 0x8884 instead of 0x8C84.
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 1);
             b.cpa("pio_1_2", false, true);
         },
         {{4, 0x8884}}},
        {"an HPS tile controller as source: bypass 0 and selector 0 whatever 435 says",
         [](UFI_BENCH& b) {
             // The selector is 1 here as well, yet the entry stays 5: with a mode 0 controller as
             // the source the selector counts as 0. No FIFO UFI is connected and bypass is still
             // off.
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 1);
             b.tile_ctrl("pio_1_2", false, 0);
         },
         {{4, 0x0800}, {5, 0x8C84}}},
        {"a tile controller of another mode: its feedback output decides bypass",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0);
             b.tile_ctrl("pio_1_2", false, 2);
         },
         {{4, 0x0800}, {5, 0xCC84}}},
        {"source in the top tile: the top tile's CPA, select 1 picks the top PLL",
         [](UFI_BENCH& b) {
             // Source tile 0 asks for the CPA of tile 5, giving 5 << 5 = 0xA0, and select 1 gives
             // PLL 5, so the low byte is 0xA5. The bottom CPA is there to show that it is not
             // taken.
             b.phyclk("pio_1_2", false, 1, 0, 0, 0, 0, 0);
             b.cpa("pio_1_2", false, true);
             b.cpa("pio_1_2", true, true);
         },
         {{4, 0x0800}, {5, 0x8CA5}}},
        {"the first of two CPAs of one tile answers",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0);
             b.cpa("pio_1_2", false, false);
             b.cpa("pio_1_2", false, true);
         },
         {{4, 0x0800}, {5, 0xCC84}}},
        {"source IO96 one further up: the CPA of pio_1_3 (tiles 7, 6)",
         [](UFI_BENCH& b) {
             // The source is one IO96 above the own one, so the CPA's base tile is 4 + 2 = 6 and
             // its field is 6 << 5 = 0xC0. The PLL stays with the clock's own bank, so the low
             // five bits are still 4.
             b.phyclk("pio_1_2", false, 4, 0, 0, 1, 1, 0);
             b.cpa("pio_1_3", false, true);
         },
         {{4, 0x0800}, {5, 0x8CC4}}},
        {"a later PHY clock of the same id replaces the earlier record",
         [](UFI_BENCH& b) {
             // Both clocks lead to entry 5. Only the word of the second is written, with select 1
             // giving PLL 5; the recorder would show two writes if the first had reached the
             // table.
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0, true, "first");
             b.phyclk("pio_1_2", false, 1, 0, 0, 0, 1, 0, true, "second");
             b.cpa("pio_1_2", false, true);
         },
         {{4, 0x0800}, {5, 0x8C85}}},
        {"no PHY clock: only the cleared entries", [](UFI_BENCH& b) { b.cpa("pio_1_2", false, true); }, {}},
        {"a PHY clock of another row is not the bank's",
         [](UFI_BENCH& b) {
             b.phyclk("pio_0_2", false, 4, 0, 0, 0, 1, 0);
             b.cpa("pio_0_2", false, true);
         },
         {}},
        {"a PHY clock of another bank of the row is",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_0", false, 4, 0, 0, 0, 1, 0);
             b.cpa("pio_1_0", false, true);
         },
         {{0, 0x0800}, {1, 0x8C00}}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // A bench for each case keeps the atoms of one design out of the next.
        UFI_BENCH b;
        c.make(b);
        EXPECT_EQ(b.update("pio_1_2"), c.expected);
    }
}

TEST_F(TbIo96UfiResetTest, BrokenPhyClocksAreInternalErrorsBeforeAnyEntryIsWritten)
{
    // The bank is part of the case because some errors depend on its tiles. The negative base
    // needs pio_1_0: its lower tile is 0, and a source one IO96 below the own one gives 0 - 2 =
    // -2. The same distance from pio_1_2 would give 2.
    struct CASE {
        const char* bank;
        void (*make)(UFI_BENCH&);
        const char* error;
    };
    const CASE cases[] = {
        {"pio_0_0", [](UFI_BENCH& b) { b.phyclk("pio_0_0", false, 4, 0, 0, 0, 1, 0); },
         "Cannot find tile ID for PHYCLK atom phyclk"},
        // The second pass asks every PHY clock's tile: the key 0xFFFF would be no entry.
        {"pio_0_0", [](UFI_BENCH& b) { b.phyclk("pio_0_0", false, 0, 0, 0, 0, 1, 0, false); },
         "Cannot find tile ID for PHYCLK atom phyclk"},
        {"pio_1_2", [](UFI_BENCH& b) { b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0); },
         "Cannot find CPA / TILE_CTRL atom for this PHYCLK phyclk"},
        {"pio_1_2",
         [](UFI_BENCH& b) {
             b.phyclk("pio_1_2", false, 4, 0, 0, 0, 0, 0);
             b.cpa("pio_1_2", false, true);   // the wrong tile
         },
         "Cannot find CPA / TILE_CTRL atom for this PHYCLK phyclk"},
        {"pio_1_2", [](UFI_BENCH& b) { b.phyclk("pio_1_2", false, 4, 0, 3, 0, 1, 0); },
         "Unsupported PHYCLK_CURR_IO96_TNUM mode"},
        {"pio_1_2", [](UFI_BENCH& b) { b.phyclk("pio_1_2", false, 4, 0, 0, 3, 1, 0); },
         "Unsupported PHYCLK_SRC_IO96_TNUM mode"},
        {"pio_1_2", [](UFI_BENCH& b) { b.phyclk("pio_1_2", false, 4, 0, 0, 0, 2, 0); },
         "Unsupported IO48_SRC_TILE_TOP_BTM mode"},
        // A select above 6 is no value our host's enumeration stores, so its error cannot be shown here.
        {"pio_1_0", [](UFI_BENCH& b) { b.phyclk("pio_1_0", false, 4, 0, 1, 0, 1, 0); },
         "CPA base tile ID cannot be negative: -2"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.error);
        UFI_BENCH b;
        c.make(b);
        // Declared outside the lambda so that its entries can be examined after the update has
        // failed.
        RECORDING_TABLE table;
        EXPECT_EQ(l_internal_error_text([&] { UFI::l_update_param_table_for_ufi_reset(&table, b.config(c.bank), &b.chip); }),
                  c.error);
        // Even the sixteen clearing writes are missing, so the records are complete before the
        // table is first touched and a broken design leaves it as it was.
        EXPECT_TRUE(table.entries.empty());
    }
}

TEST_F(TbIo96UfiResetTest, AnEntryTheTableRefusesIsAnInternalError)
{
    // A flipped PHY clock with selector 16 names entry 4 + 16 = 20, beyond section 4 of our table.
    UFI_BENCH b;
    // Flipped with selector 0 this clock would have entry 4. The selector is not limited to the
    // bank's two tiles, so 16 carries the entry past the sixteen that section 4 holds, and the
    // refusal comes from the table.
    b.phyclk("pio_1_2", false, 4, 1, 0, 0, 1, 16);
    b.cpa("pio_1_2", false, true);
    RECORDING_TABLE table;
    EXPECT_EQ(l_internal_error_text([&] { UFI::l_update_param_table_for_ufi_reset(&table, b.config("pio_1_2"), &b.chip); }),
              "table->set(4, 20, 0x8C85)");
}

TEST_F(TbIo96UfiResetTest, TheEntriesAreWordsOfSectionFourOfOurLayout)
{
    UFI_BENCH b;
    b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0);
    b.cpa("pio_1_2", false, true);
    std::unique_ptr<IOSS_PARAM_TABLE> table(create_ioss_param_table(DEV_FAMILY_ENUM(29)));
    // Filled with ones first, so that a word cleared by the update can be told from one it never
    // touched.
    for (int i = 0; i < table->get_num_words(); ++i)
        table->set_word(i, 0xFFFFFFFFu);
    UFI::l_update_param_table_for_ufi_reset(table.get(), b.config("pio_1_2"), &b.chip);
    for (int i = 0; i < table->get_num_words(); ++i) {
        SCOPED_TRACE(i);
        // Section 4 starts at word 72 and takes sixteen words, 72 to 87. Entries 4 and 5 are
        // therefore words 76 and 77, the other fourteen are zero, and every word outside keeps its
        // ones.
        const uint32_t expected = i == 72 + 4 ? 0x0800u : i == 72 + 5 ? 0x8C84u : i >= 72 && i < 88 ? 0u : 0xFFFFFFFFu;
        EXPECT_EQ(table->get_word(i), expected);
    }
}

TEST_F(TbIo96UfiResetTest, OneIndexServesEveryBankAndFollowsTheDesign)
{
    UFI_BENCH b;
    b.phyclk("pio_1_2", false, 4, 0, 0, 0, 1, 0);
    b.cpa("pio_1_2", false, true);
    // One index is handed to all the updates below, while the table is new each time. What carries
    // over from bank to bank is therefore only what the index keeps.
    UFI::COLUMN_INDEX index;
    const auto update = [&](const std::string& bank) {
        RECORDING_TABLE table;
        UFI::l_update_param_table_for_ufi_reset(&table, b.config(bank), &b.chip, index);
        return table.written();
    };
    EXPECT_EQ(update("pio_1_2"), (WRITTEN{{4, 0x0800}, {5, 0x8C84}}));
    // Every bank of the row sees the row's atoms; another row none.
    EXPECT_EQ(update("pio_1_4"), (WRITTEN{{4, 0x0800}, {5, 0x8C84}}));
    // This also makes the index look at row 0 while that row is empty, which the last check needs:
    // an answer kept from here would hide the atom added afterwards.
    EXPECT_EQ(update("pio_0_2"), WRITTEN{});
    // An atom added since is seen.
    b.phyclk("pio_0_3", true, 4, 0, 0, 0, 1, 0, false, "later");
    // The new clock sits in a top tile and reaches no UFI, so only the second pass writes: entry 5
    // with 0x0800 + 0x0400. Clocks of the other row still do not appear.
    EXPECT_EQ(update("pio_0_2"), (WRITTEN{{5, 0x0C00}}));
}

} // namespace
