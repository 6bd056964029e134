// Port-map keys of atom terminals: which terminals are mapped, under which key, onto which block
// port, and how their entries are removed per map type, on a netlist with one level of hierarchy.
#include <u2b2_ioss_tb_utils.h>

#include <cdb/cdb_atom_netlist_edit.h>
#include <dbcm/dbcm_device.h>
#include <u2b2/u2b2_config.h>
#include <u2b2/u2b2_port_map.h>
#include <zsym/zsym.h>

#include <sim/configuration_run.h>
#include <sim/journal.h>
#include <sim/netlist_builder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace U = U2B2_IOSS_TB_UTILS;

using VALUES = std::vector<std::pair<DBCM_PORT_HANDLE, U2B2_PORT_MAP_TYPE_ENUM>>;

ZSYM iport(const char* name) { return ZSYM::use(8, name); }
ZSYM oport(const char* name) { return ZSYM::use(9, name); }

// top:  drv.COMBOUT[0] -> buf.OBUF_IN[0]      drv.COMBOUT[1] -> buf.OBUF_IN[1]
//       drv.BUF_OUT[0] -> wrap.DATAA[0] == (inside wrap) pin.BOUNDARY_OUT -> inner.DATAA[0]
//       drv.PAD_OUT[0] -> dead.DATAA[0] == (inside dead) stub, which drives nothing
//       buf.BUF_IN[0] unconnected, buf.DATAA[0] tied to 1, idle.COMBOUT[0] drives nothing
// and a bank block "pio_1_0" whose configuration the entries point into.
// The table cases reach into the fixture, so it is open.
class PortMapKeysTest : public ::testing::Test {
public:
    PortMapKeysTest() : m_device(ZSYM::use(1, "die"))
    {
        drv = b.add_atom(CDB_ATOM_GENERIC_ENUM, "drv");
        buf = b.add_atom(CDB_ATOM_GENERIC_ENUM, "buf");
        idle = b.add_atom(CDB_ATOM_GENERIC_ENUM, "idle");
        // Atoms and ports made with wrap or dead as the last argument live inside that child
        // netlist, while drv, buf and idle sit at the top level.
        CDB_ATOM_BLACKBOX* wrap = b.add_blackbox("wrap");
        inner = b.add_atom(CDB_ATOM_GENERIC_ENUM, "inner", wrap);
        CDB_ATOM_NODE* pin = b.add_port("pin", wrap);
        CDB_ATOM_BLACKBOX* dead = b.add_blackbox("dead");
        CDB_ATOM_NODE* stub = b.add_port("stub", dead);

        buf_in0 = b.connect(drv, DB_OPORT_COMBOUT, 0, buf, DB_IPORT_OBUF_IN, 0);
        buf_in1 = b.connect(drv, DB_OPORT_COMBOUT, 1, buf, DB_IPORT_OBUF_IN, 1);
        // Binding wrap's DATAA[0] to pin is what carries the path down a level: drv.BUF_OUT[0]
        // reaches wrap, continues as pin.BOUNDARY_OUT[0] and ends at inner.DATAA[0].
        b.bind_input(wrap, DB_IPORT_DATAA, 0, pin);
        b.connect(drv, DB_OPORT_BUF_OUT, 0, wrap, DB_IPORT_DATAA, 0);
        inner_in = b.connect(pin, DB_OPORT_BOUNDARY_OUT, 0, inner, DB_IPORT_DATAA, 0);
        // stub is bound like pin but gets no connection of its own, so drv.PAD_OUT[0] has a
        // fan-out at the top level and still reaches no atom input. That separates it from
        // idle_out, which has no fan-out at all.
        b.bind_input(dead, DB_IPORT_DATAA, 0, stub);
        b.connect(drv, DB_OPORT_PAD_OUT, 0, dead, DB_IPORT_DATAA, 0);
        // An input left open is a case of its own next to the null pointer that other cases pass.
        // The VCC tie on the next line does count as a connection, and that terminal is mapped.
        buf_unconnected = b.tie_off(buf, DB_IPORT_BUF_IN, 0, CDB_TIE_OFF_NONE);
        buf_tied = b.tie_off(buf, DB_IPORT_DATAA, 0, CDB_TIE_OFF_VCC);
        idle_out = cdb_add_output_term(idle, DB_OPORT_COMBOUT, 0);

        drv_out0 = drv->get_output_term_by_type(DB_OPORT_COMBOUT, 0);
        drv_to_child = drv->get_output_term_by_type(DB_OPORT_BUF_OUT, 0);
        drv_to_dead_end = drv->get_output_term_by_type(DB_OPORT_PAD_OUT, 0);

        // The block has to be in the device before the configuration is built, as
        // create_hier_config takes the tree branch of m_bank, and handle() resolves port names on
        // that same block.
        m_bank = sim::dbcm_add_block(m_device, 0, "tbio96fs_wr", "pio_1_0");
        m_config = std::make_unique<U2B2_CONFIG>(U::BCM_SYMBOL("tbio96fs_wr"), ZSYM::use(1, "tbio96fs_wr"), &m_device);
        m_config->create_hier_config(m_device.get_tree().get_branch(m_bank));
        // The journal is reached through a free function and is not owned by the fixture, so
        // events from building the device and configuration are dropped here, and the destructor
        // drops those of the test itself.
        sim::journal().reset();
    }
    ~PortMapKeysTest() override { sim::journal().reset(); }

    DBCM_PORT_HANDLE handle(const char* bcm_port) const
    {
        return m_device.get_port_handle(m_bank, ZSYM::use(1, bcm_port));
    }

    // T is deduced from the terminal, so buf_in0 selects the CDB_ATOM_ITERM* form and drv_out0 the
    // CDB_ATOM_OTERM* form. A case for the const form or for a null terminal has to name T, since
    // nullptr alone would deduce std::nullptr_t.
    template <typename T>
    void map(T term, unsigned atom_id, const char* bcm_port, U2B2_PORT_MAP_TYPE_ENUM type)
    {
        U::l_map_term<T>(&db, &m_device, m_config.get(), atom_id, term, U::BCM_SYMBOL(bcm_port), type);
    }

    sim::netlist_builder b;
    CDB_ATOM_NODE* drv;
    CDB_ATOM_NODE* buf;
    CDB_ATOM_NODE* idle;
    CDB_ATOM_NODE* inner;
    CDB_ATOM_ITERM* buf_in0;
    CDB_ATOM_ITERM* buf_in1;
    CDB_ATOM_ITERM* inner_in;
    CDB_ATOM_ITERM* buf_unconnected;
    CDB_ATOM_ITERM* buf_tied;
    CDB_ATOM_OTERM* drv_out0;
    CDB_ATOM_OTERM* drv_to_child;
    CDB_ATOM_OTERM* drv_to_dead_end;
    CDB_ATOM_OTERM* idle_out;
    U2B2_PORT_MAP_DB db;

private:
    // m_config is built with the address of m_device. Members are destroyed in reverse order of
    // declaration, so m_device must stay declared before m_config to outlive it.
    DBCM_DEVICE m_device;
    int m_bank;
    std::unique_ptr<U2B2_CONFIG> m_config;
};

// One terminal mapped into an empty database: the key it gets, or none.
struct MAP_CASE {
    const char* what;
    std::function<void(PortMapKeysTest&, U2B2_PORT_MAP_TYPE_ENUM)> map;
    std::function<U2B2_LOGICAL_PORT(PortMapKeysTest&)> key;   // null: nothing is mapped
    // Must be the name that the map function passes, because the test turns it into the expected
    // handle. Where key is null it is not read.
    const char* bcm_port;
};

TEST_F(PortMapKeysTest, ConnectedTerminalsAreMappedUnderTheirKey)
{
    const MAP_CASE cases[] = {
        {"connected input",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.buf_in0, t.buf->get_id(), "i_data", type); },
         [](PortMapKeysTest& t) { return U2B2_LOGICAL_PORT{t.buf->get_id(), iport("DB_IPORT_OBUF_IN"), 0, 0, 0}; },
         "i_data"},
        {"the same port, bus index 1",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.buf_in1, t.buf->get_id(), "i_data_1", type); },
         [](PortMapKeysTest& t) { return U2B2_LOGICAL_PORT{t.buf->get_id(), iport("DB_IPORT_OBUF_IN"), 1, 0, 0}; },
         "i_data_1"},
        {"const input inside the child netlist",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) {
             t.map<const CDB_ATOM_ITERM*>(t.inner_in, t.inner->get_id(), "i_inner", type);
         },
         [](PortMapKeysTest& t) { return U2B2_LOGICAL_PORT{t.inner->get_id(), iport("DB_IPORT_DATAA"), 0, 0, 0}; },
         "i_inner"},
        {"input tied to a constant",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.buf_tied, t.buf->get_id(), "i_tied", type); },
         [](PortMapKeysTest& t) { return U2B2_LOGICAL_PORT{t.buf->get_id(), iport("DB_IPORT_DATAA"), 0, 0, 0}; },
         "i_tied"},
        {"output",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.drv_out0, t.drv->get_id(), "o_data", type); },
         [](PortMapKeysTest& t) { return U2B2_LOGICAL_PORT{t.drv->get_id(), oport("DB_OPORT_COMBOUT"), 0, 0, 0}; },
         "o_data"},
        {"output whose only fan-out runs into a child netlist",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.drv_to_child, t.drv->get_id(), "o_child", type); },
         [](PortMapKeysTest& t) { return U2B2_LOGICAL_PORT{t.drv->get_id(), oport("DB_OPORT_BUF_OUT"), 0, 0, 0}; },
         "o_child"},
        {"the key takes the atom id it is given",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.buf_in0, 4711, "i_data", type); },
         [](PortMapKeysTest&) { return U2B2_LOGICAL_PORT{4711, iport("DB_IPORT_OBUF_IN"), 0, 0, 0}; },
         "i_data"},
        {"unconnected input",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.buf_unconnected, t.buf->get_id(), "i_x", type); },
         nullptr, "i_x"},
        {"null input",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) {
             t.map<CDB_ATOM_ITERM*>(nullptr, t.buf->get_id(), "i_x", type);
         },
         nullptr, "i_x"},
        {"null const input",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) {
             t.map<const CDB_ATOM_ITERM*>(nullptr, t.buf->get_id(), "i_x", type);
         },
         nullptr, "i_x"},
        {"output without fan-out",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.idle_out, t.idle->get_id(), "o_x", type); },
         nullptr, "o_x"},
        {"output into a child netlist that drives nothing",
         [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { t.map(t.drv_to_dead_end, t.drv->get_id(), "o_x", type); },
         nullptr, "o_x"},
    };
    for (const MAP_CASE& c : cases) {
        for (U2B2_PORT_MAP_TYPE_ENUM type : {U2B2_PORT_MAP_TYPE_TIMING, U2B2_PORT_MAP_TYPE_TOP_LEVEL, U2B2_PORT_MAP_TYPE_POWER}) {
            SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(type));
            // A fresh database for each round: c.map writes into this member through the fixture
            // reference, and the checks below rely on begin() being the entry just made.
            db = U2B2_PORT_MAP_DB();
            c.map(*this, type);
            if (!c.key) {
                EXPECT_TRUE(db.empty());
                continue;
            }
            // The size is asserted, not just expected, as begin() of an empty container must not
            // be dereferenced. A failure ends the whole test, including the remaining cases.
            ASSERT_EQ(db.entries().size(), 1u);
            // In the 4711 case the terminal belongs to buf, yet the key must start with 4711: the
            // caller's id is used, not the id of the terminal's atom.
            EXPECT_EQ(db.entries().begin()->first, c.key(*this));
            EXPECT_EQ(db.entries().begin()->second, (VALUES{{handle(c.bcm_port), type}}));
        }
    }
}

TEST_F(PortMapKeysTest, MappingAgainAddsAValueToTheSameKey)
{
    // The type is part of the value and not of the key, so two timing ports and one top-level port
    // all land on one key, and a second port of the same type joins the first instead of replacing
    // it.
    map(buf_in0, buf->get_id(), "i_data", U2B2_PORT_MAP_TYPE_TIMING);
    map(buf_in0, buf->get_id(), "i_data_alt", U2B2_PORT_MAP_TYPE_TIMING);
    map(buf_in0, buf->get_id(), "i_top", U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    const U2B2_LOGICAL_PORT key{buf->get_id(), iport("DB_IPORT_OBUF_IN"), 0, 0, 0};
    ASSERT_EQ(db.entries().size(), 1u);
    // VALUES is a vector, so this also fixes the order: values stay in the order they were mapped.
    EXPECT_EQ(db.entries().at(key), (VALUES{{handle("i_data"), U2B2_PORT_MAP_TYPE_TIMING},
                                            {handle("i_data_alt"), U2B2_PORT_MAP_TYPE_TIMING},
                                            {handle("i_top"), U2B2_PORT_MAP_TYPE_TOP_LEVEL}}));
    EXPECT_EQ(U::get_term_key(buf->get_id(), buf_in0), key);
}

// A key that holds one value of each map type, and what removing the entry of one type leaves.
struct REMOVE_CASE {
    U2B2_PORT_MAP_TYPE_ENUM type;
    const char* call;   // the database operation the removal makes
    VALUES left;
};

// The database is filled with t (timing), l (top level) and p (power) on one key. Removing the top
// level takes out l alone and leaves {t, p}. Removing either timing or power takes out both t and
// p and leaves {l}, which is why the last two cases expect the same result.
TEST_F(PortMapKeysTest, RemovalIsUnmapForTheTopLevelAndTimingUnmapOtherwise)
{
    const REMOVE_CASE cases[] = {
        {U2B2_PORT_MAP_TYPE_TOP_LEVEL, "unmap", {{handle("t"), U2B2_PORT_MAP_TYPE_TIMING}, {handle("p"), U2B2_PORT_MAP_TYPE_POWER}}},
        {U2B2_PORT_MAP_TYPE_TIMING, "timing_unmap", {{handle("l"), U2B2_PORT_MAP_TYPE_TOP_LEVEL}}},
        {U2B2_PORT_MAP_TYPE_POWER, "timing_unmap", {{handle("l"), U2B2_PORT_MAP_TYPE_TOP_LEVEL}}},
    };
    const std::function<void(PortMapKeysTest&, U2B2_PORT_MAP_TYPE_ENUM)> removals[] = {
        [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) { U::unmap_term(&t.db, t.buf->get_id(), t.buf_in0, type); },
        [](PortMapKeysTest& t, U2B2_PORT_MAP_TYPE_ENUM type) {
            U::unmap_term<const CDB_ATOM_ITERM*>(&t.db, t.buf->get_id(), t.buf_in0, type);
        },
    };
    for (const REMOVE_CASE& c : cases) {
        for (const auto& remove : removals) {
            SCOPED_TRACE("type " + std::to_string(c.type));
            db = U2B2_PORT_MAP_DB();
            map(buf_in0, buf->get_id(), "t", U2B2_PORT_MAP_TYPE_TIMING);
            map(buf_in0, buf->get_id(), "l", U2B2_PORT_MAP_TYPE_TOP_LEVEL);
            map(buf_in0, buf->get_id(), "p", U2B2_PORT_MAP_TYPE_POWER);
            // Reset after the three map calls, so that the events counted below can come only from
            // the removal.
            sim::journal().reset();
            remove(*this, c.type);
            const U2B2_LOGICAL_PORT key{buf->get_id(), iport("DB_IPORT_OBUF_IN"), 0, 0, 0};
            // Each case leaves at least one value, so the key must survive. The next test shows
            // the other end: a key that loses its last value goes away.
            ASSERT_EQ(db.entries().size(), 1u);
            EXPECT_EQ(db.entries().at(key), c.left);
            const std::vector<std::string> calls = sim::journal().events_of("port_map");
            ASSERT_EQ(calls.size(), 1u);
            // An event starts with the name of the operation, and only the text up to the first
            // space is compared. With no space, find gives npos and substr keeps the whole text.
            EXPECT_EQ(calls[0].substr(0, calls[0].find(' ')), c.call);
        }
    }
}

TEST_F(PortMapKeysTest, AnOutputIsRemovedUnderItsKeyToo)
{
    map(drv_to_child, drv->get_id(), "o_child", U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    map(drv_to_child, drv->get_id(), "o_child_t", U2B2_PORT_MAP_TYPE_TIMING);
    U::unmap_term(&db, drv->get_id(), drv_to_child, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    const U2B2_LOGICAL_PORT key{drv->get_id(), oport("DB_OPORT_BUF_OUT"), 0, 0, 0};
    EXPECT_EQ(U::get_term_key(drv->get_id(), drv_to_child), key);
    ASSERT_EQ(db.entries().size(), 1u);
    EXPECT_EQ(db.entries().at(key), (VALUES{{handle("o_child_t"), U2B2_PORT_MAP_TYPE_TIMING}}));
    // The remaining value was mapped as timing, but removing power clears it too, as both go
    // through the timing unmap. With no value left, the key is dropped and the database is empty.
    U::unmap_term(&db, drv->get_id(), drv_to_child, U2B2_PORT_MAP_TYPE_POWER);
    EXPECT_TRUE(db.empty());
}

TEST_F(PortMapKeysTest, UnconnectedTerminalsAreNotRemoved)
{
    // Entries under the keys the unconnected terminals would have, made directly.
    const U2B2_LOGICAL_PORT in_key{buf->get_id(), iport("DB_IPORT_BUF_IN"), 0, 0, 0};
    const U2B2_LOGICAL_PORT idle_key{idle->get_id(), oport("DB_OPORT_COMBOUT"), 0, 0, 0};
    const U2B2_LOGICAL_PORT dead_key{drv->get_id(), oport("DB_OPORT_PAD_OUT"), 0, 0, 0};
    for (const U2B2_LOGICAL_PORT& key : {in_key, idle_key, dead_key}) {
        // 7 and 8 are handles written directly, not looked up on the device, since the test only
        // compares entries before and after. A timing and a top-level value per key mean that
        // either kind of removal would have something to take out.
        db.map(key, 7, U2B2_PORT_MAP_TYPE_TIMING);
        db.map(key, 8, U2B2_PORT_MAP_TYPE_TOP_LEVEL);
    }
    const auto before = db.entries();
    sim::journal().reset();
    for (U2B2_PORT_MAP_TYPE_ENUM type : {U2B2_PORT_MAP_TYPE_TIMING, U2B2_PORT_MAP_TYPE_TOP_LEVEL, U2B2_PORT_MAP_TYPE_POWER}) {
        U::unmap_term(&db, buf->get_id(), buf_unconnected, type);
        U::unmap_term<CDB_ATOM_ITERM*>(&db, buf->get_id(), nullptr, type);
        U::unmap_term(&db, idle->get_id(), idle_out, type);
        U::unmap_term(&db, drv->get_id(), drv_to_dead_end, type);
    }
    EXPECT_EQ(db.entries(), before);
    // Stronger than the comparison above: the terminal must be turned away before the database is
    // called, as an unmap that found nothing could leave the entries equal as well.
    EXPECT_TRUE(sim::journal().events_of("port_map").empty());
}

} // namespace
