// The netlist legality checker and its plug-ins and rules.
//
// Plug-ins. A plug-in claims atom types (a heap array of 16-bit types it fills in its constructor,
// freed by the base destructor) and checks atoms of those types in check_atom. add_plugin keeps
// plug-ins process-wide, in the order given, and owns every plug-in handed to it from then on,
// refused or kept.
//
// A check run. CUT_ATOM_LEGALITY::check_atom(atom) hands the atom to every kept plug-in that claims
// its type, in the order they were added. The legality state (is_legal) is scoped to one
// plug-in's check_atom call: it is true when the call starts and a failing rule makes it false, so
// a rule's "is_legal() after processing" means "nothing failed on this atom so far in this call".
// The checker's answer for the atom is the AND over the plug-ins of (their answer AND is_legal()
// after their call); an atom no plug-in claims is legal.
//
// Rules. A rule object checks one atom when processed. A failing rule makes the checker illegal
// and posts either its own message(s) (one per offending terminal, ids of the host's own below) or,
// when one was given, the override message instead, once. A rule whose message kind is a warning
// posts its warning and does not make the checker illegal. Every processing is journalled
// (category "legality_rule": "<RULE NAME> <atom path> <what it checks> = pass|fail", what it
// checks being the port and index range, "DB_IPORT_REFCLK[0..0]", or the parameter), so tests
// see which rules ran.
// Terminals are read across hierarchy boundaries (CDB_TRAVERSE 1).
//
// Index ranges are (first, last) port indices, both included; (0, 65535) is every index.
//
// Checks: set_override_msg with a null message is the internal error "msg"; the time rule's
// constructor checks its units and range (texts below); both are header code and report under the
// including library's tag (source "periph/h/cut_atom_legality_rule_sys").
#pragma once

#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_type.h>
#include <cdb/db_port_type.h>
#include <cga/cga_data_enums.h>
#include <gen/host_header_tag.h>
#include <msg/msg.h>
#include <msg/msg_internal_error.h>
#include <ztl/big_time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CUT_ATOM_LEGALITY;

// The host's own rule messages (no plug-in registers them).
enum CUT_ATOM_LEGALITY_MSG_ID : unsigned {
    CUT_LEGALITY_MSG_IPORT_NOT_DRIVEN = 90001,      // "Input port "%1!s!" must be driven"
    CUT_LEGALITY_MSG_IPORT_WRONG_SOURCE = 90002,    // "Input port "%1!s!" is driven by "%2!s!", which may not drive it"
    CUT_LEGALITY_MSG_NO_FANOUT = 90003,             // "Atom "%1!s!" drives nothing"
    CUT_LEGALITY_MSG_OPORT_CONNECTED = 90004,       // "Output port "%1!s!" must not be connected"
    CUT_LEGALITY_MSG_OPORT_WRONG_DESTINATION = 90005,  // "Output port "%1!s!" drives "%2!s!", which it may not drive"
    CUT_LEGALITY_MSG_TIME_OUT_OF_RANGE = 90006,     // "Parameter "%1!s!" of atom "%2!s!" is %3!s!; legal values are %4!s! to %5!s!"
    CUT_LEGALITY_MSG_SEQ_BUS_NOT_DRIVEN = 90007,    // sequencer calibration bus (igb/igb_legality_util.h)
};

using CUT_PORT_INDEX_RANGE = std::pair<uint16_t, uint16_t>;

class CUT_ATOM_LEGALITY_PLUGIN {
public:
    CUT_ATOM_LEGALITY_PLUGIN() = default;
    virtual ~CUT_ATOM_LEGALITY_PLUGIN() { delete[] m_types; }
    CUT_ATOM_LEGALITY_PLUGIN(const CUT_ATOM_LEGALITY_PLUGIN&) = delete;
    CUT_ATOM_LEGALITY_PLUGIN& operator=(const CUT_ATOM_LEGALITY_PLUGIN&) = delete;

    // True when the atom passed. Called only for atoms of a claimed type.
    virtual bool check_atom(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom) = 0;

    uint32_t get_num_types() const { return m_num_types; }
    const uint16_t* get_types() const { return m_types; }
    bool claims(CDB_ATOM_TYPE type) const;

protected:
    uint16_t* m_types = nullptr;   // new[]; freed by the base destructor
    uint32_t m_num_types = 0;
    uint32_t m_reserved = 0;
};

class CUT_ATOM_LEGALITY {
public:
    CUT_ATOM_LEGALITY() = default;

    // Keeps the plug-in (process-wide, owned from then on); false for null and for a plug-in kept
    // already (nothing changes then). The host owns every plug-in handed to it, whatever it
    // answers: a caller never frees one (sim::refuse_legality_plugins makes it refuse new ones).
    static bool add_plugin(CUT_ATOM_LEGALITY_PLUGIN* plugin);
    static const std::vector<CUT_ATOM_LEGALITY_PLUGIN*>& get_plugins();
    // Deletes every plug-in handed over, kept or refused (end of a run, tests).
    static void clear_plugins();

    // Runs the claiming plug-ins on the atom (see above); true when it passed. A null atom is the
    // internal error "atom != nullptr" (tag "CUT").
    bool check_atom(CDB_ATOM_NODE* atom);

    bool is_legal() const { return m_legal; }
    // The state a plug-in's call starts from; rules make it false.
    void reset() { m_legal = true; }
    void set_illegal() { m_legal = false; }

private:
    bool m_legal = true;
};

class CUT_ATOM_LEGALITY_RULE {
public:
    virtual ~CUT_ATOM_LEGALITY_RULE() = default;
    CUT_ATOM_LEGALITY_RULE(const CUT_ATOM_LEGALITY_RULE&) = delete;
    CUT_ATOM_LEGALITY_RULE& operator=(const CUT_ATOM_LEGALITY_RULE&) = delete;

    // The message posted instead of the rule's own when it fails; the rule owns it (a second call
    // replaces and frees the first).
    void set_override_msg(MSG_POST* msg)
    {
        if (msg == nullptr)
            MSG_INTERNAL_ERROR::report("msg", host_header_error_tag(), "periph/h/cut_atom_legality_rule_sys", 227);
        m_override.reset(msg);
    }

    // Checks the atom; a failure posts and makes the checker illegal (see above). The rule's own
    // outcome.
    bool process(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom);

    virtual const char* name() const = 0;
    // What the rule checks, as the journal shows it.
    virtual std::string describe() const = 0;

protected:
    explicit CUT_ATOM_LEGALITY_RULE(MSG_POST_TYPE kind = MSG_POST_TYPE_ERROR) : m_kind(kind) {}

    // Appends one message per offence (of m_kind); legal when none.
    virtual void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const = 0;
    std::unique_ptr<MSG_POST> make_message(unsigned id, const char* text, const std::vector<std::string>& args) const;

private:
    MSG_POST_TYPE m_kind;
    std::unique_ptr<MSG_POST> m_override;
};

// What the rules on the terminals of one port kind in an index range share: the kind and the
// range, which terminals they cover, and how the journal shows them ("<PORT>[first..last]").
// PORT is DB_INPUT_PORT_TYPE or DB_OUTPUT_PORT_TYPE.
template <typename PORT>
class CUT_ATOM_PORT_RANGE_LEGALITY_RULE : public CUT_ATOM_LEGALITY_RULE {
public:
    std::string describe() const override;

protected:
    CUT_ATOM_PORT_RANGE_LEGALITY_RULE(PORT port, CUT_PORT_INDEX_RANGE range, MSG_POST_TYPE kind = MSG_POST_TYPE_ERROR)
        : CUT_ATOM_LEGALITY_RULE(kind), m_port(port), m_range(range) {}

    // Whether the terminal is of the rule's kind with an index in its range.
    template <typename TERM>
    bool covers(const TERM* term) const
    {
        return term->get_port_type() == m_port && term->get_port_index() >= m_range.first &&
               term->get_port_index() <= m_range.second;
    }

    PORT m_port;
    CUT_PORT_INDEX_RANGE m_range;
};

extern template class CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_INPUT_PORT_TYPE>;
extern template class CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_OUTPUT_PORT_TYPE>;

// Every input terminal of the kind in the range must be driven; an atom with none there fails.
class CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE : public CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_INPUT_PORT_TYPE> {
public:
    CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE(DB_INPUT_PORT_TYPE port, MSG_POST_TYPE kind, CUT_PORT_INDEX_RANGE range)
        : CUT_ATOM_PORT_RANGE_LEGALITY_RULE(port, range, kind) {}
    const char* name() const override { return "CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE"; }

protected:
    void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const override;
};

// At least one input terminal of the kind in the range must be driven, and every driven one by an
// output of kind oport of an atom of the basic type. The two unsigned arguments are kept and not
// used.
class CUT_ATOM_IPORT_MUST_BE_DRIVEN_BY_LEGALITY_RULE : public CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_INPUT_PORT_TYPE> {
public:
    CUT_ATOM_IPORT_MUST_BE_DRIVEN_BY_LEGALITY_RULE(DB_INPUT_PORT_TYPE port, CDB_ATOM_BASIC_TYPE source_type,
                                                   DB_OUTPUT_PORT_TYPE source_port, unsigned, unsigned,
                                                   CUT_PORT_INDEX_RANGE range)
        : CUT_ATOM_PORT_RANGE_LEGALITY_RULE(port, range), m_source_type(source_type), m_source_port(source_port) {}
    const char* name() const override { return "CUT_ATOM_IPORT_MUST_BE_DRIVEN_BY_LEGALITY_RULE"; }

protected:
    void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const override;

private:
    CDB_ATOM_BASIC_TYPE m_source_type;
    DB_OUTPUT_PORT_TYPE m_source_port;
};

// At least one output terminal of the atom must drive something.
class CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE : public CUT_ATOM_LEGALITY_RULE {
public:
    CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE() = default;
    const char* name() const override { return "CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE"; }
    std::string describe() const override;

protected:
    void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const override;
};

// No output terminal of the kind in the range may drive anything.
class CUT_ATOM_OPORT_MUST_NOT_BE_CONNECTED_LEGALITY_RULE : public CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_OUTPUT_PORT_TYPE> {
public:
    CUT_ATOM_OPORT_MUST_NOT_BE_CONNECTED_LEGALITY_RULE(DB_OUTPUT_PORT_TYPE port, MSG_POST_TYPE kind,
                                                       CUT_PORT_INDEX_RANGE range)
        : CUT_ATOM_PORT_RANGE_LEGALITY_RULE(port, range, kind) {}
    const char* name() const override { return "CUT_ATOM_OPORT_MUST_NOT_BE_CONNECTED_LEGALITY_RULE"; }

protected:
    void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const override;
};

// Every sink of the output terminals of the kind in the range must be one of the legal
// destinations: an input of a given kind of an atom of a given basic type.
class CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE : public CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_OUTPUT_PORT_TYPE> {
public:
    // The unsigned argument is kept and not used.
    CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE(DB_OUTPUT_PORT_TYPE port, unsigned, CUT_PORT_INDEX_RANGE range)
        : CUT_ATOM_PORT_RANGE_LEGALITY_RULE(port, range) {}
    void add_legal_destination(CDB_ATOM_BASIC_TYPE type, DB_INPUT_PORT_TYPE port) { m_legal.push_back({type, port}); }
    const char* name() const override { return "CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE"; }

protected:
    void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const override;

private:
    std::vector<std::pair<CDB_ATOM_BASIC_TYPE, DB_INPUT_PORT_TYPE>> m_legal;
};

// The composite rule with one legal destination.
class CUT_ATOM_OPORT_CAN_ONLY_DRIVE_LEGALITY_RULE : public CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE {
public:
    CUT_ATOM_OPORT_CAN_ONLY_DRIVE_LEGALITY_RULE(DB_OUTPUT_PORT_TYPE port, CDB_ATOM_BASIC_TYPE type,
                                                DB_INPUT_PORT_TYPE destination, unsigned flags,
                                                CUT_PORT_INDEX_RANGE range)
        : CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE(port, flags, range)
    {
        add_legal_destination(type, destination);
    }
    const char* name() const override { return "CUT_ATOM_OPORT_CAN_ONLY_DRIVE_LEGALITY_RULE"; }
};

// Every input terminal of the kind must be driven, by one of the legal sources: an output of a
// given kind, with an index in a given range, of an atom of a given basic type. The unsigned
// arguments are kept and not used.
class CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE : public CUT_ATOM_LEGALITY_RULE {
public:
    CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE(DB_INPUT_PORT_TYPE port, unsigned, unsigned) : m_port(port) {}
    void add_legal_source(CDB_ATOM_BASIC_TYPE type, DB_OUTPUT_PORT_TYPE port, CUT_PORT_INDEX_RANGE range)
    {
        m_legal.push_back({type, port, range});
    }
    const char* name() const override { return "CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE"; }
    std::string describe() const override;

protected:
    void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const override;
    // Whether an undriven input is an offence.
    virtual bool undriven_fails() const { return true; }

private:
    struct SOURCE {
        CDB_ATOM_BASIC_TYPE type;
        DB_OUTPUT_PORT_TYPE port;
        CUT_PORT_INDEX_RANGE range;
    };
    DB_INPUT_PORT_TYPE m_port;
    std::vector<SOURCE> m_legal;
};

// The same, except that an undriven input is legal.
class CUT_ATOM_CAN_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE : public CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE {
public:
    using CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE::CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE;
    const char* name() const override { return "CUT_ATOM_CAN_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE"; }

protected:
    bool undriven_fails() const override { return false; }
};

// The time parameter must lie in [min, max] (both in the given unit). An atom without a value of
// the parameter is not checked (passes); a value of another unit fails.
class CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE : public CUT_ATOM_LEGALITY_RULE {
public:
    CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE(CGA_TIME_DATA_ENUM field, BIG_TIME::TIME_UNIT unit, BIG_TIME min,
                                            BIG_TIME max)
        : m_field(field), m_unit(unit), m_min(min), m_max(max)
    {
        if (m_min.get_unit() != m_unit)
            MSG_INTERNAL_ERROR::report("Time unit of range_min != specified time unit", host_header_error_tag(),
                                       "periph/h/cut_atom_legality_rule_sys", 1465);
        if (m_max.get_unit() != m_unit)
            MSG_INTERNAL_ERROR::report("Time unit of range_man != specified time unit", host_header_error_tag(),
                                       "periph/h/cut_atom_legality_rule_sys", 1466);
        if (m_min > m_max)
            MSG_INTERNAL_ERROR::report("range_min > range_max", host_header_error_tag(),
                                       "periph/h/cut_atom_legality_rule_sys", 1467);
    }
    const char* name() const override { return "CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE"; }
    std::string describe() const override;

protected:
    void evaluate(const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const override;

private:
    CGA_TIME_DATA_ENUM m_field;
    BIG_TIME::TIME_UNIT m_unit;
    BIG_TIME m_min;
    BIG_TIME m_max;
};
