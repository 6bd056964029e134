/*
 * Checks atoms of a netlist against legality rules and reports what breaks them. Plug-ins handed
 * to add_plugin go into static lists that own them; check_atom runs those whose type table holds
 * the atom's type and joins their answers with the checker's own legal flag. A rule's process
 * calls its evaluate, which does no more than gather messages, then journals the outcome, posts
 * the messages and, for an error rule, marks the checker illegal. clear_plugins deletes the
 * plug-ins, so pointers taken from get_plugins must not be used after it.
 */
#include <cut/cut_atom_legality.h>

#include "sim/atom_legality_run.h"
#include "sim/journal.h"

#include <cdb/cdb_atom_oterm_sys.h>
#include <cdb/cdb_atom_term.h>
#include <cga/cga_interface.h>
#include <dsym/dsym.h>
#include <msg/msg_internal_error.h>

#include <algorithm>

namespace {

// Built on the first call, so the list exists whenever a plug-in is added, even from another
// file's static initialiser. It owns the raw pointers until clear_plugins deletes them.
std::vector<CUT_ATOM_LEGALITY_PLUGIN*>& l_plugins()
{
    static std::vector<CUT_ATOM_LEGALITY_PLUGIN*> plugins;
    return plugins;
}

// Plug-ins add_plugin refused: the host took them all the same and frees them with the kept ones.
std::vector<CUT_ATOM_LEGALITY_PLUGIN*>& l_refused_plugins()
{
    static std::vector<CUT_ATOM_LEGALITY_PLUGIN*> plugins;
    return plugins;
}

// While true, add_plugin turns new plug-ins away. clear_plugins sets it back.
bool s_refuse_plugins = false;

// Both ends belong to the range: {2, 4} takes 2, 3 and 4. If first is above second, nothing
// matches.
bool l_in_range(uint16_t index, CUT_PORT_INDEX_RANGE range)
{
    return index >= range.first && index <= range.second;
}

// The sinks of an output terminal across the hierarchy.
std::vector<CDB_ATOM_ITERM*> l_sinks(CDB_ATOM_OTERM* term)
{
    std::vector<CDB_ATOM_ITERM*> sinks;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(term, CDB_TRAVERSE_HIERARCHY); !it.at_end(); ++it)
        sinks.push_back(*it);
    return sinks;
}

std::string l_atom_path(const CDB_ATOM_NODE* atom)
{
    return atom->get_string_hpath();
}

} // namespace

// ---- Plug-ins and the checker ----

bool CUT_ATOM_LEGALITY_PLUGIN::claims(CDB_ATOM_TYPE type) const
{
    // The type is compared as a 16-bit value. With m_num_types at 0 the search ends where it
    // starts, so the plug-in claims nothing.
    return std::find(m_types, m_types + m_num_types, static_cast<uint16_t>(type)) != m_types + m_num_types;
}

// The result tells whether the plug-in joined the active list, not who owns it. One turned away by
// the switch is still deleted by clear_plugins, so a caller must not delete its plug-in just
// because it got false. A null or repeated pointer changes neither list.
bool CUT_ATOM_LEGALITY::add_plugin(CUT_ATOM_LEGALITY_PLUGIN* plugin)
{
    auto& plugins = l_plugins();
    auto& refused = l_refused_plugins();
    // Both lists are searched because a pointer held twice would be deleted twice in
    // clear_plugins.
    if (plugin == nullptr || std::find(plugins.begin(), plugins.end(), plugin) != plugins.end() ||
        std::find(refused.begin(), refused.end(), plugin) != refused.end()) {
        sim::journal().note("legality", plugin == nullptr ? "add_plugin refused a null plug-in"
                                                          : "add_plugin refused a plug-in kept already");
        return false;
    }
    if (s_refuse_plugins) {
        // Refused, and owned all the same: the caller handed it over.
        refused.push_back(plugin);
        sim::journal().note("legality", "add_plugin refused a plug-in (refusal switched on)");
        return false;
    }
    plugins.push_back(plugin);
    std::string types;
    // The comma goes before each number but the first: types 12 and 40 give "12,40".
    for (uint32_t i = 0; i < plugin->get_num_types(); ++i)
        types += (i ? "," : "") + std::to_string(plugin->get_types()[i]);
    sim::journal().note("legality", "add_plugin types=" + types);
    return true;
}

// This is the live list, not a copy, so later additions show in it. Refused plug-ins are not in
// it.
const std::vector<CUT_ATOM_LEGALITY_PLUGIN*>& CUT_ATOM_LEGALITY::get_plugins()
{
    return l_plugins();
}

void CUT_ATOM_LEGALITY::clear_plugins()
{
    // The loop takes the addresses of the lists; copies would leave the deleted pointers behind in
    // the originals.
    for (auto* list : {&l_plugins(), &l_refused_plugins()}) {
        for (CUT_ATOM_LEGALITY_PLUGIN* p : *list)
            delete p;
        list->clear();
    }
    s_refuse_plugins = false;
}

namespace sim {

void refuse_legality_plugins(bool refuse) { s_refuse_plugins = refuse; }

const std::vector<CUT_ATOM_LEGALITY_PLUGIN*>& refused_legality_plugins() { return l_refused_plugins(); }

} // namespace sim

// An atom that no plug-in claims is legal.
bool CUT_ATOM_LEGALITY::check_atom(CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        MSG_INTERNAL_ERROR::report("atom != nullptr", "CUT", "cut_atom_legality", __LINE__);
    bool legal = true;
    for (CUT_ATOM_LEGALITY_PLUGIN* plugin : l_plugins()) {
        if (!plugin->claims(atom->get_atom_type()))
            continue;
        // Each plug-in starts from a reset checker, and its outcome goes into legal at once
        // because the next reset would discard it. Callers need the return value: after the loop
        // the checker's state speaks for the last plug-in run, not for all of them.
        reset();
        const bool answer = plugin->check_atom(this, atom);
        // The plug-in has already run by now, so one failure doesn't stop later plug-ins from
        // reporting theirs. A plug-in fails the atom either by answering false or by leaving the
        // checker marked illegal.
        legal = legal && answer && is_legal();
    }
    return legal;
}

// ---- Rules ----

template <typename PORT>
std::string CUT_ATOM_PORT_RANGE_LEGALITY_RULE<PORT>::describe() const
{
    // A range of {0, 3} prints as the port name followed by "[0..3]".
    return dsym_enum_to_string(m_port) + "[" + std::to_string(m_range.first) + ".." + std::to_string(m_range.second) +
           "]";
}

// The template's describe is defined in this source file, so it has to be instantiated here for
// each port enum that other files link against.
template class CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_INPUT_PORT_TYPE>;
template class CUT_ATOM_PORT_RANGE_LEGALITY_RULE<DB_OUTPUT_PORT_TYPE>;

std::string CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE::describe() const { return "fan-out"; }
std::string CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE::describe() const { return dsym_enum_to_string(m_port); }
std::string CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE::describe() const
{
    // Falls back to the field's number when the translator has no name for it.
    const char* field = ztl_get_translator<CGA_TIME_DATA_ENUM>().to_string(m_field);
    return field ? field : std::to_string(m_field);
}

// The rule's kind picks the message class, so evaluate needn't know its severity. A kind that is
// neither warning nor info gives an error message.
std::unique_ptr<MSG_POST> CUT_ATOM_LEGALITY_RULE::make_message(unsigned id, const char* text,
                                                               const std::vector<std::string>& args) const
{
    std::unique_ptr<MSG_POST> msg;
    switch (m_kind) {
    case MSG_POST_TYPE_WARNING: msg = std::make_unique<MSG_W>(); break;
    case MSG_POST_TYPE_INFO: msg = std::make_unique<MSG_I>(); break;
    default: msg = std::make_unique<MSG_E>(); break;
    }
    msg->set_id(id);
    // fill_args is passed five arguments each time: missing ones become empty strings, and entries
    // of args past the fifth are ignored.
    const auto a = [&](size_t i) { return i < args.size() ? args[i].c_str() : ""; };
    msg->fill_args(text, a(0), a(1), a(2), a(3), a(4));
    return msg;
}

// Returns false just for a failed error rule. The journal gets one line per call, pass or fail.
bool CUT_ATOM_LEGALITY_RULE::process(CUT_ATOM_LEGALITY* legality, CDB_ATOM_NODE* atom)
{
    if (legality == nullptr || atom == nullptr)
        MSG_INTERNAL_ERROR::report("legality != nullptr && atom != nullptr", "CUT", "cut_atom_legality_rule", __LINE__);
    // Messages are gathered before one is posted, so that the override can stand in for the whole
    // set.
    std::vector<std::unique_ptr<MSG_POST>> offences;
    evaluate(atom, offences);
    const bool pass = offences.empty();
    sim::journal().note("legality_rule", std::string(name()) + " " + l_atom_path(atom) + " " + describe() + " = " +
                                             (pass ? "pass" : "fail"));
    if (pass)
        return true;
    // The override is posted once however many offences there are: three undriven inputs then give
    // one message instead of three.
    if (m_override)
        m_override->post();
    else
        for (const auto& m : offences)
            m->post();
    // The flag repeats what the return value says, so check_atom sees the failure even if a
    // plug-in drops the result.
    if (m_kind == MSG_POST_TYPE_ERROR)
        legality->set_illegal();
    // A warning rule reports and lets the atom pass.
    return m_kind != MSG_POST_TYPE_ERROR;
}

// Each covered terminal without a source gets its own message, so a bus with two open bits gives
// two.
void CUT_ATOM_IPORT_MUST_BE_DRIVEN_LEGALITY_RULE::evaluate(const CDB_ATOM_NODE* atom,
                                                           std::vector<std::unique_ptr<MSG_POST>>& offences) const
{
    bool any = false;
    for (const CDB_ATOM_ITERM* t : atom->iterms()) {
        if (!covers(t))
            continue;
        any = true;
        if (t->get_source(CDB_TRAVERSE_HIERARCHY) == nullptr)
            offences.push_back(make_message(CUT_LEGALITY_MSG_IPORT_NOT_DRIVEN, "Input port \"%1!s!\" must be driven",
                                            {t->get_string_hpath()}));
    }
    // An atom with no terminal in the range fails as well. With no terminal to ask for its path,
    // the name is put together by hand from the first index: atom path "a" and range {0, 3} give
    // "a|", the port name and "[0]".
    if (!any) {
        const std::string port = atom->get_string_hpath() + "|" + dsym_enum_to_string(m_port) + "[" +
                                 std::to_string(m_range.first) + "]";
        offences.push_back(make_message(CUT_LEGALITY_MSG_IPORT_NOT_DRIVEN, "Input port \"%1!s!\" must be driven", {port}));
    }
}

// Weaker than the rule above on open inputs: they are skipped as long as one covered terminal has
// a source. With four covered inputs, one driven correctly and three open, the atom passes.
void CUT_ATOM_IPORT_MUST_BE_DRIVEN_BY_LEGALITY_RULE::evaluate(const CDB_ATOM_NODE* atom,
                                                              std::vector<std::unique_ptr<MSG_POST>>& offences) const
{
    bool driven = false;
    for (const CDB_ATOM_ITERM* t : atom->iterms()) {
        if (!covers(t))
            continue;
        const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE_HIERARCHY);
        if (source == nullptr)
            continue;
        // Set before the source is judged, so a wrong driver is reported as wrong and not also as
        // missing.
        driven = true;
        if (source->get_atom()->get_basic_type() != m_source_type || source->get_port_type() != m_source_port)
            offences.push_back(make_message(CUT_LEGALITY_MSG_IPORT_WRONG_SOURCE,
                                            "Input port \"%1!s!\" is driven by \"%2!s!\", which may not drive it",
                                            {t->get_string_hpath(), source->get_string_hpath()}));
    }
    // Reached when no covered terminal has a source or none exists, hence a single message without
    // an index.
    if (!driven) {
        const std::string port = atom->get_string_hpath() + "|" + dsym_enum_to_string(m_port);
        offences.push_back(make_message(CUT_LEGALITY_MSG_IPORT_NOT_DRIVEN, "Input port \"%1!s!\" must be driven", {port}));
    }
}

// One output with a load is enough. An atom without outputs fails.
void CUT_ATOM_MUST_HAVE_FANOUT_LEGALITY_RULE::evaluate(const CDB_ATOM_NODE* atom,
                                                       std::vector<std::unique_ptr<MSG_POST>>& offences) const
{
    for (const CDB_ATOM_OTERM* t : atom->oterms())
        if (t->has_fanout(CDB_TRAVERSE_HIERARCHY))
            return;
    offences.push_back(make_message(CUT_LEGALITY_MSG_NO_FANOUT, "Atom \"%1!s!\" drives nothing", {l_atom_path(atom)}));
}

// An atom that lacks the port passes, as there is nothing that could be connected.
void CUT_ATOM_OPORT_MUST_NOT_BE_CONNECTED_LEGALITY_RULE::evaluate(const CDB_ATOM_NODE* atom,
                                                                  std::vector<std::unique_ptr<MSG_POST>>& offences) const
{
    for (const CDB_ATOM_OTERM* t : atom->oterms())
        if (covers(t) && t->has_fanout(CDB_TRAVERSE_HIERARCHY))
            offences.push_back(make_message(CUT_LEGALITY_MSG_OPORT_CONNECTED, "Output port \"%1!s!\" must not be connected",
                                            {t->get_string_hpath()}));
}

// Each wrong sink gets its own message, so one output may give several. An output without sinks
// passes.
void CUT_ATOM_OPORT_CAN_ONLY_DRIVE_COMPOSITE_LEGALITY_RULE::evaluate(
    const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const
{
    for (CDB_ATOM_OTERM* t : atom->oterms()) {
        if (!covers(t))
            continue;
        for (const CDB_ATOM_ITERM* sink : l_sinks(t)) {
            const CDB_ATOM_BASIC_TYPE type = sink->get_atom()->get_basic_type();
            // Type and port must match within one entry; the type of one and the port of another
            // don't combine. An empty list makes each sink an offence.
            const bool ok = std::any_of(m_legal.begin(), m_legal.end(), [&](const auto& d) {
                return d.first == type && d.second == sink->get_port_type();
            });
            if (!ok)
                offences.push_back(make_message(CUT_LEGALITY_MSG_OPORT_WRONG_DESTINATION,
                                                "Output port \"%1!s!\" drives \"%2!s!\", which it may not drive",
                                                {t->get_string_hpath(), sink->get_string_hpath()}));
        }
    }
}

void CUT_ATOM_MUST_BE_DRIVEN_BY_COMPOSITE_LEGALITY_RULE::evaluate(
    const CDB_ATOM_NODE* atom, std::vector<std::unique_ptr<MSG_POST>>& offences) const
{
    bool any = false;
    for (const CDB_ATOM_ITERM* t : atom->iterms()) {
        if (t->get_port_type() != m_port)
            continue;
        any = true;
        const CDB_ATOM_OTERM* source = t->get_source(CDB_TRAVERSE_HIERARCHY);
        if (source == nullptr) {
            // undriven_fails decides whether an open input is an offence or is passed over.
            if (undriven_fails())
                offences.push_back(make_message(CUT_LEGALITY_MSG_IPORT_NOT_DRIVEN, "Input port \"%1!s!\" must be driven",
                                                {t->get_string_hpath()}));
            continue;
        }
        const CDB_ATOM_BASIC_TYPE type = source->get_atom()->get_basic_type();
        // Type, port and index must fit the same entry: with a range of {0, 1}, index 2 of the
        // right type and port is refused.
        const bool ok = std::any_of(m_legal.begin(), m_legal.end(), [&](const SOURCE& s) {
            return s.type == type && s.port == source->get_port_type() && l_in_range(source->get_port_index(), s.range);
        });
        if (!ok)
            offences.push_back(make_message(CUT_LEGALITY_MSG_IPORT_WRONG_SOURCE,
                                            "Input port \"%1!s!\" is driven by \"%2!s!\", which may not drive it",
                                            {t->get_string_hpath(), source->get_string_hpath()}));
    }
    // A port with no terminals is treated like an open one, under the same switch.
    if (!any && undriven_fails()) {
        const std::string port = atom->get_string_hpath() + "|" + dsym_enum_to_string(m_port);
        offences.push_back(make_message(CUT_LEGALITY_MSG_IPORT_NOT_DRIVEN, "Input port \"%1!s!\" must be driven", {port}));
    }
}

// An atom for which the interface gives no value passes.
void CUT_ATOM_TIME_PARAM_VALUE_LEGALITY_RULE::evaluate(const CDB_ATOM_NODE* atom,
                                                       std::vector<std::unique_ptr<MSG_POST>>& offences) const
{
    BIG_TIME value;
    if (!cga_current_interface()->get_time_data(atom, m_field, &value))
        return;
    // Both bounds are legal values. A value in a unit other than m_unit is an offence whatever its
    // size.
    if (value.get_unit() == m_unit && m_min <= value && value <= m_max)
        return;
    const char* field = ztl_get_translator<CGA_TIME_DATA_ENUM>().to_string(m_field);
    offences.push_back(make_message(CUT_LEGALITY_MSG_TIME_OUT_OF_RANGE,
                                    "Parameter \"%1!s!\" of atom \"%2!s!\" is %3!s!; legal values are %4!s! to %5!s!",
                                    {field ? field : std::to_string(m_field), l_atom_path(atom), value.to_string(),
                                     m_min.to_string(), m_max.to_string()}));
}
