/*
 * Checks the atom iterator over nested netlists: what it yields in each traversal mode, how copies
 * behave, how filters see it and how it fails on damaged state. Netlists are built from short
 * shape strings, and walks are turned back into strings of leaf names, so order and content are
 * checked together. An iterator keeps a current position and a stack of saved positions, one for
 * each netlist it has descended from. The last tests alter that state, or lock the netlist
 * mid-walk, and expect an internal error rather than a wrong atom. The saved state of the fan-out
 * iterator is tested the same way.
 */
#include "test_netlist.h"

#include <cdb/cdb_atom_netlist_sys.h>
#include <msg/msg_internal_error.h>

#include <boost/range/adaptor/filtered.hpp>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <type_traits>

namespace {

using cdb_test::build_shape;
using cdb_test::leaf;
using cdb_test::walk_atoms;
using ITERATOR = CDB_ATOM_ITERATOR<false>;

// In a shape, [ ] encloses a child netlist, ! marks a blackbox without one, @ a port atom, ~ a
// hidden atom, ^ an atom of the alternative list and # a locked child netlist.
struct ATOM_WALK_CASE {
    const char* what;
    const char* shape;
    // A netlist's alternative list is walked only when the flag is set and that netlist is not
    // modifiable. Each netlist is judged by itself, so a locked child can use its alternative list
    // under a modifiable top.
    bool top_modifiable;
    bool alternative_flag;
    // What modes 0, 1, 2 and 3 yield.
    const char* expected[4];
};

TEST(AtomIterator, EachShapeYieldsTheAtomsOfEachModeInOrder)
{
    // For A B[C @P D] E, mode 1 replaces B by its contents without port atoms: A C D E. Mode 2
    // keeps the ports and adds B after its contents: A C P D B E. A blackbox whose child holds no
    // atoms is yielded itself in mode 1, but one with only port or hidden atoms vanishes there,
    // because it was entered and gave nothing.
    const ATOM_WALK_CASE cases[] = {
        {"empty netlist", "", true, false, {"", "", "", ""}},
        {"blackbox without child netlist", "B!", true, false, {"B", "B", "B", "B"}},
        {"blackbox whose child holds no atoms", "B[]", true, false, {"B", "B", "B", "B"}},
        {"child with a port atom", "A B[C @P D] E", true, false, {"A B E", "A C D E", "A C P D B E", "A B E"}},
        {"nested blackboxes entered in one step", "B[C[X Y] Z] W", true, false,
         {"B W", "X Y Z W", "X Y C Z B W", "B W"}},
        {"two child netlists end together", "A B[C[X]] D", true, false, {"A B D", "A X D", "A X C B D", "A B D"}},
        {"three levels, siblings at each", "A B[C D[E F] G] H", true, false,
         {"A B H", "A C E F G H", "A C E F D G B H", "A B H"}},
        {"blackboxes side by side", "B1[X] B2[Y]", true, false, {"B1 B2", "X Y", "X B1 Y B2", "B1 B2"}},
        {"child netlist of port atoms only", "A B[@P @Q] E", true, false, {"A B E", "A E", "A P Q B E", "A B E"}},
        {"port atoms of the top netlist", "@P A @Q", true, false, {"P A Q", "P A Q", "P A Q", "P A Q"}},
        {"empty blackbox inside a child", "A B[C[] D]", true, false, {"A B", "A C D", "A C D B", "A B"}},
        {"blackbox without child inside a child", "B[C! D]", true, false, {"B", "C D", "C D B", "B"}},
        {"hidden atoms", "~H A B[~X Y] ~Z", true, false, {"A B", "A Y", "A Y B", "H A B Z"}},
        {"hidden port atom of the top", "~@P A", true, false, {"A", "A", "A", "P A"}},
        {"hidden blackbox is still entered", "A ~B[X] C", true, false, {"A C", "A X C", "A X C", "A B C"}},
        {"child of hidden atoms only", "A B[~X] C", true, false, {"A B C", "A C", "A B C", "A B C"}},
        {"alternative list: flag set, netlist locked", "A ^X B ^Y", false, true, {"X Y", "X Y", "X Y", "X Y"}},
        {"alternative list: flag set, netlist modifiable", "A ^X B ^Y", true, true, {"A B", "A B", "A B", "A B"}},
        {"alternative list: flag clear, netlist locked", "A ^X B ^Y", false, false, {"A B", "A B", "A B", "A B"}},
        {"alternative list of a locked child", "A B#[C ^D] E", true, true, {"A B E", "A D E", "A D B E", "A B E"}},
        {"locked child whose alternative list is empty", "A B#[C] E", true, true,
         {"A B E", "A E", "A B E", "A B E"}},
        {"locked child, flag clear", "A B#[C] E", true, false, {"A B E", "A C E", "A C B E", "A B E"}},
    };
    for (const ATOM_WALK_CASE& c : cases) {
        SCOPED_TRACE(c.what);
        auto top = build_shape(c.shape);
        // This locks or unlocks the top netlist only; a child's state comes from # in the shape.
        cdb_set_modifiable(top.get(), c.top_modifiable);
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            EXPECT_EQ(walk_atoms(top.get(), CDB_TRAVERSE(mode), c.alternative_flag), c.expected[mode]);
            // nodes() has no parameter for the alternative flag, so its range can be compared only
            // with walks that leave the flag clear.
            if (!c.alternative_flag) {
                const auto range = top->nodes(CDB_TRAVERSE(mode));
                EXPECT_EQ(walk_atoms(range.begin(), range.end()), c.expected[mode]);
            }
        }
    }
}

TEST(AtomIterator, IsAForwardIterator)
{
    // The traits serve older algorithms and Boost, the concept below serves C++20 code; a type can
    // meet one and fail the other.
    static_assert(std::is_same_v<std::iterator_traits<ITERATOR>::iterator_category, std::forward_iterator_tag>);
    static_assert(std::is_same_v<std::iterator_traits<ITERATOR>::value_type, CDB_ATOM_NODE*>);
    static_assert(std::forward_iterator<ITERATOR>);
    auto top = build_shape("A B[C D] E");
    auto range = top->nodes(CDB_TRAVERSE_HIERARCHY);
    // A, C, D and E: in this mode B is replaced by its two atoms.
    EXPECT_EQ(std::distance(range.begin(), range.end()), 4);
    // Two iterators on one atom are equal and their references are the same.
    ITERATOR a = range.begin(), b = range.begin();
    ++a;
    ++b;
    EXPECT_TRUE(a == b);
    // A forward iterator must refer to the stored pointer itself, so both addresses are equal, not
    // only the values.
    EXPECT_EQ(&*a, &*b);
    // The postfix step returns a copy still on C while a itself moves to D.
    EXPECT_EQ(leaf(*a++), "C");
    EXPECT_EQ(leaf(*a), "D");
    EXPECT_TRUE(ITERATOR::end(top.get()).at_end());
    EXPECT_FALSE(a.at_end());
}

// Walks it itself (not a copy) to end.
std::string l_drain(ITERATOR& it, const ITERATOR& end)
{
    std::string out;
    for (int n = 0; it != end && n < 1000; ++it, ++n)
        out += (out.empty() ? "" : " ") + leaf(*it);
    return out;
}

TEST(AtomIterator, ACopyWalksOnByItself)
{
    auto top = build_shape("A B[C D[X] E] F");
    ITERATOR it(top.get(), CDB_TRAVERSE_HIERARCHY, false);
    const ITERATOR end = ITERATOR::end(top.get());
    // The full walk is A C X E F, so one step from A passes over B and lands on C, with one saved
    // position.
    ++it;
    ASSERT_EQ(leaf(*it), "C");   // inside B's child netlist
    ITERATOR copy(it);
    EXPECT_EQ(l_drain(it, end), "C X E F");
    EXPECT_TRUE(it.at_end());
    // The original has climbed out of every child netlist; the copy still stands on C.
    ASSERT_EQ(leaf(*copy), "C");
    ++copy;
    ASSERT_EQ(leaf(*copy), "X");   // two levels down
    // Copied while two netlists deep, so two saved positions have to be carried over for it to
    // climb back through E to F.
    ITERATOR deeper(copy);
    EXPECT_EQ(l_drain(copy, end), "X E F");
    EXPECT_TRUE(copy.at_end());
    EXPECT_EQ(leaf(*deeper), "X");
    EXPECT_EQ(l_drain(deeper, end), "X E F");
}

bool l_is_port(CDB_ATOM_NODE* atom) { return atom->is_port(); }
bool l_name_has_p(CDB_ATOM_NODE* atom) { return leaf(atom).find('P') != std::string::npos; }
bool l_never(CDB_ATOM_NODE*) { return false; }

// The filter sees only what the hierarchy walk yields: it can narrow that walk but not bring back
// atoms the mode leaves out.
std::string l_walk_filtered(CDB_ATOM_NETLIST* netlist, bool (*predicate)(CDB_ATOM_NODE*))
{
    const boost::iterator_range<ITERATOR> range = netlist->nodes(CDB_TRAVERSE_HIERARCHY);
    const auto filtered = range | boost::adaptors::filtered(predicate);
    std::string out;
    for (CDB_ATOM_NODE* atom : filtered)
        out += (out.empty() ? "" : " ") + leaf(atom);
    return out;
}

TEST(AtomIterator, AFilteredRangeSelectsInWalkOrder)
{
    auto top = build_shape("P1 A B[P2 C D[P3] @Q] P4 @R");
    // Q and R contain no P, so only the four named atoms pass, taken from three levels in walk
    // order.
    EXPECT_EQ(l_walk_filtered(top.get(), l_name_has_p), "P1 P2 P3 P4");
    // Port atoms of child netlists are not in the mode-1 walk, so not in the filtered one either.
    EXPECT_EQ(l_walk_filtered(top.get(), l_is_port), "R");
    EXPECT_EQ(l_walk_filtered(top.get(), l_never), "");

    // The range type the callers name, made from a plain predicate.
    const boost::iterator_range<ITERATOR> range = top->nodes(CDB_TRAVERSE_HIERARCHY);
    // The predicate comes first and the range second. Since l_never refuses everything, the first
    // position already runs through to the end.
    boost::range_detail::filtered_range<bool (*)(CDB_ATOM_NODE*), const boost::iterator_range<ITERATOR>> never(
        l_never, range);
    EXPECT_TRUE(never.begin() == never.end());
    EXPECT_TRUE(never.empty());
}

TEST(AtomIterator, StaysValidWhileAtomsAreAdded)
{
    auto top = build_shape("A B[C] D");
    // B is the second atom of the top list, hence one step from the start. A netlist-mode walk is
    // needed, since the hierarchy walk would not yield B.
    CDB_ATOM_NETLIST* child = (*std::next(top->nodes(CDB_TRAVERSE_NETLIST).begin()))->as_blackbox()->get_child_netlist();
    ASSERT_NE(child, nullptr);
    std::string out;
    // The end is computed once, before atoms are added, and must remain the end while both lists
    // grow.
    for (ITERATOR it(top.get(), CDB_TRAVERSE_HIERARCHY, false), end = ITERATOR::end(top.get()); it != end; ++it) {
        const std::string name = leaf(*it);
        out += (out.empty() ? "" : " ") + name;
        // On C the child becomes C E, and F joins the top list behind H, which was added on A. The
        // order ahead is therefore E, D, I, F.
        if (name == "C") {
            cdb_test::make_atom(child, CDB_ATOM_GENERIC_ENUM, "E");   // after the current atom
            cdb_test::make_atom(top.get(), CDB_ATOM_GENERIC_ENUM, "F");
        }
        // G is added before the step, so the walk must look for its successor when it moves and
        // not when it arrives.
        if (name == "F")   // standing on the last atom
            cdb_test::make_atom(top.get(), CDB_ATOM_GENERIC_ENUM, "G");
        if (name == "A") {   // a new blackbox with contents, ahead of the walk
            CDB_ATOM_NODE* bb = cdb_test::make_atom(top.get(), CDB_ATOM_BLACKBOX_ENUM, "H");
            cdb_test::make_atom(cdb_create_child_netlist(bb->as_blackbox()), CDB_ATOM_GENERIC_ENUM, "I");
        }
    }
    EXPECT_EQ(out, "A C E D I F G");
}

// Reaches the iterators' saved state, to break it the way only a damaged netlist would.
class OPEN_ATOM_ITERATOR : public ITERATOR {
public:
    using ITERATOR::ITERATOR;
    using ITERATOR::m_current;
    using ITERATOR::m_stack;
};

class OPEN_FANOUT_ITERATOR : public CDB_ATOM_FANOUT_ITERATOR<false> {
public:
    using CDB_ATOM_FANOUT_ITERATOR<false>::CDB_ATOM_FANOUT_ITERATOR;
    using CDB_ATOM_FANOUT_ITERATOR<false>::m_current;
    using CDB_ATOM_FANOUT_ITERATOR<false>::m_stack;
};

// Returns a copy of the caught exception so that callers can check text, tag and source. If
// nothing is thrown, the test is marked failed and a blank exception comes back, which lets the
// checks that follow run.
template <typename F>
MSG_INTERNAL_ERROR_EXCEPTION l_internal_error(F&& f)
{
    try {
        f();
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        return e;
    }
    ADD_FAILURE() << "no internal error";
    return MSG_INTERNAL_ERROR_EXCEPTION("", "", "", 0);
}

TEST(AtomIterator, ALockedNetlistUnderAnAlternativeWalkIsTheErrorAtom)
{
    // The walk began on the primary list (the netlist was modifiable); once the netlist is locked
    // the alternative list's end is the end, and the primary list's sentinel holds no atom.
    for (CDB_TRAVERSE mode : {CDB_TRAVERSE_NETLIST, CDB_TRAVERSE_HIERARCHY}) {
        SCOPED_TRACE(mode);
        auto top = build_shape("A");
        // The flag is already set, but the netlist is still modifiable, so the walk starts on the
        // primary list. Locking it changes which end the next step compares with.
        ITERATOR it(top.get(), mode, true);
        ASSERT_EQ(leaf(*it), "A");
        cdb_set_modifiable(top.get(), false);
        const auto e = l_internal_error([&] { ++it; });
        EXPECT_EQ(e.text(), "atom");
        EXPECT_EQ(e.tag(), "TEST_CDB");
        EXPECT_EQ(e.source(), "h/cdb_atom_netlist_sys");
    }
}

TEST(AtomIterator, ClimbingBackToAnEndPositionIsAnInternalError)
{
    auto top = build_shape("B[C]");
    OPEN_ATOM_ITERATOR it(top.get(), CDB_TRAVERSE_HIERARCHY, false);
    ASSERT_EQ(leaf(*it), "C");
    // The constructor went straight to C and saved B's place. The size is asserted because back()
    // on an empty stack is undefined.
    ASSERT_EQ(it.m_stack.size(), 1u);
    it.m_stack.back().it = top->get_atom_list(false).end();   // a saved position past the blackbox
    // C is the only atom in the child, so this step has to climb and meets the altered position.
    const auto e = l_internal_error([&] { ++it; });
    EXPECT_EQ(e.text(), "m_current.it != get_atom_iterator_end(m_current.netlist)");
    EXPECT_EQ(e.tag(), "TEST_CDB");
    EXPECT_EQ(e.source(), "h/cdb_atom_netlist_sys");
}

TEST(FanoutIterator, ClimbingBackToASavedPositionWithoutTerminalIsAnInternalError)
{
    auto top = build_shape("D");
    CDB_ATOM_NODE* d = *top->nodes(CDB_TRAVERSE_NETLIST).begin();
    CDB_ATOM_OTERM* out = cdb_add_output_term(d, DB_OPORT_CLKOUT, 0);
    OPEN_FANOUT_ITERATOR it(out, CDB_TRAVERSE_HIERARCHY);
    // out drives nothing, so the walk is at its end at once with nothing left to climb to.
    ASSERT_TRUE(it.at_end());
    // A null saved terminal equals the end of a raw fan-out chain. Climbing to it is the error,
    // since a saved position should name the boundary that was entered.
    it.m_stack.push_back({nullptr, out});
    // Called directly because there is no current terminal from which to step.
    const auto e = l_internal_error([&] { it.validate(); });
    EXPECT_EQ(e.text(), "m_current.it != m_current.oterm->end_raw_iterm_fanout()");
    EXPECT_EQ(e.tag(), "TEST_CDB");
    EXPECT_EQ(e.source(), "h/cdb_atom_oterm_sys");
}

} // namespace
