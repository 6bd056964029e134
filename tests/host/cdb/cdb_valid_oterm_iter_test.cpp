// The walk over an atom's output terminals that skips empty slots.
#include "test_netlist.h"

#include <cdb/cdb_atom_valid_oterm_iter.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<CDB_ATOM_OTERM*> l_walk(const CDB_ATOM_NODE* atom)
{
    std::vector<CDB_ATOM_OTERM*> out;
    for (CDB_ATOM_VALID_OTERM_ITER it(atom), end; it != end; ++it)
        out.push_back(*it);
    return out;
}

TEST(CdbValidOtermIter, EveryTerminalOnceInSlotOrder)
{
    auto top = std::make_unique<CDB_ATOM_NETLIST>();
    // A reference-clock atom has the clock output, two chain outputs of four lines and more.
    const CDB_ATOM_NODE* refclk = cdb_test::make_atom(top.get(), CDB_ATOM_REFCLK_INPUT_ENUM, "refclk");
    ASSERT_GT(refclk->oterms().size(), 9u);
    EXPECT_EQ(l_walk(refclk), refclk->oterms());
}

TEST(CdbValidOtermIter, NoAtomAndNoTerminalsAreTheEnd)
{
    EXPECT_TRUE(l_walk(nullptr).empty());
    EXPECT_TRUE(CDB_ATOM_VALID_OTERM_ITER(nullptr) == CDB_ATOM_VALID_OTERM_ITER());
    auto top = std::make_unique<CDB_ATOM_NETLIST>();
    const CDB_ATOM_NODE* buffer = cdb_test::make_atom(top.get(), CDB_ATOM_CLKBUF_ENUM, "b");
    CDB_ATOM_VALID_OTERM_ITER it(buffer);
    ASSERT_FALSE(it.at_end());
    ++it;
    EXPECT_TRUE(it == CDB_ATOM_VALID_OTERM_ITER());
}

} // namespace
