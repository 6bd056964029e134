#include <sim/design_file.h>

#include <cdb/cdb_atom_catalogue.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <dsym/dsym.h>
#include <hdb/hdb_instance_name.h>
#include <sim/settings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace sim {

namespace {

using json = nlohmann::ordered_json;

// What is wrong with a design file, and where (a JSON pointer; empty for the whole file).
struct design_error {
    std::string pointer;
    std::string message;
};

[[noreturn]] void l_fail(const std::string& pointer, const std::string& message)
{
    throw design_error{pointer, message};
}

// ---- JSON helpers

std::string l_at(const std::string& base, const std::string& key)
{
    std::string escaped;
    for (const char c : key) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return base + "/" + escaped;
}

std::string l_at(const std::string& base, size_t index)
{
    return base + "/" + std::to_string(index);
}

std::string l_quote(const std::string& text)
{
    return json(text).dump();
}

// A value of the wrong kind as a message shows it: scalars as written, containers by kind.
std::string l_shown(const json& value)
{
    if (value.is_object())
        return "an object";
    if (value.is_array())
        return "an array";
    return value.dump();
}

std::string l_got(const json& value)
{
    return "got " + l_shown(value);
}

void l_expect(bool holds, const json& value, const std::string& at, const std::string& expected)
{
    if (!holds)
        l_fail(at, "expected " + expected + ", " + l_got(value));
}

std::optional<long long> l_integer(const json& value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<unsigned long long>();
        return v <= (unsigned long long)LLONG_MAX ? std::optional<long long>((long long)v) : std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<long long>();
    return std::nullopt;
}

// Refuses keys other than the given ones.
void l_known_keys(const json& object, const std::string& at, const std::vector<const char*>& keys)
{
    for (const auto& [key, value] : object.items()) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
            std::string list;
            for (const char* k : keys)
                list += std::string(list.empty() ? "" : ", ") + k;
            l_fail(l_at(at, key), "unknown key (expected one of " + list + ")");
        }
    }
}

const json* l_member(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Text of a parameter value: a string as it is, whole numbers in decimal, true and false.
std::string l_value_text(const json& value, const std::string& at)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    l_expect(l_integer(value).has_value(), value, at, "a string, a whole number or true/false");
    return value.dump();
}

// Parses the text with duplicate keys refused: a repeated key would silently drop a value.
json l_parse(const std::string& text)
{
    struct FRAME {
        std::string pointer;
        bool object;
        std::set<std::string> keys;
        std::string key;
        size_t index = 0;
    };
    std::vector<FRAME> stack;
    auto child_pointer = [&]() {
        if (stack.empty())
            return std::string();
        const FRAME& f = stack.back();
        return f.object ? l_at(f.pointer, f.key) : l_at(f.pointer, f.index);
    };
    auto value_done = [&]() {
        if (!stack.empty() && !stack.back().object)
            ++stack.back().index;
    };
    const json::parser_callback_t callback = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            stack.push_back({child_pointer(), event == json::parse_event_t::object_start, {}, {}, 0});
            break;
        case json::parse_event_t::key: {
            FRAME& f = stack.back();
            f.key = parsed.get<std::string>();
            if (!f.keys.insert(f.key).second)
                l_fail(l_at(f.pointer, f.key), "duplicate key " + l_quote(f.key));
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            stack.pop_back();
            value_done();
            break;
        case json::parse_event_t::value:
            value_done();
            break;
        }
        return true;
    };
    try {
        return json::parse(text, callback);
    } catch (const json::parse_error& e) {
        // The position of the character that stopped the parser, counted from 1.
        const size_t at = std::min(e.byte ? e.byte - 1 : 0, text.size());
        const size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(at), '\n'));
        const size_t line_start = at == 0 ? 0 : text.rfind('\n', at - 1);
        const size_t column = line_start == std::string::npos || at == 0 ? at + 1 : at - line_start;
        std::string what = e.what();
        const size_t column_word = what.find("column ");
        const size_t colon = column_word == std::string::npos ? std::string::npos : what.find(": ", column_word);
        if (colon != std::string::npos)
            what = what.substr(colon + 2);
        l_fail("", "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    }
}

// ---- names of the host's tables

bool l_is_number(const std::string& text)
{
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string l_upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// A port kind by number or by name, in any case, with or without its "DB_IPORT_"/"DB_OPORT_".
template <typename PORT>
std::optional<PORT> l_port_kind(const std::string& text, const char* prefix)
{
    if (l_is_number(text)) {
        const auto value = static_cast<PORT>(std::stoul(text));
        return dsym_enum_to_symbol(value).is_null() ? std::nullopt : std::optional<PORT>(value);
    }
    std::string name = l_upper(text);
    if (name.rfind(prefix, 0) != 0)
        name = prefix + name;
    return dsym_string_to_enum<PORT>(name.c_str());
}

// The port kind's name as a design file writes it: without its prefix.
template <typename PORT>
std::string l_port_name(PORT port)
{
    const std::string name = dsym_enum_to_string(port);
    return name.rfind("DB_", 0) == 0 ? name.substr(sizeof("DB_IPORT_") - 1) : name;
}

std::optional<CDB_ATOM_TYPE> l_atom_type(const json& value)
{
    std::optional<CDB_ATOM_TYPE> type;
    if (value.is_string()) {
        type = dsym_string_to_enum<CDB_ATOM_TYPE>(l_upper(value.get<std::string>()).c_str());
    } else if (const auto number = l_integer(value); number && *number >= 0 && *number < CDB_ATOM_MAX_ENUM) {
        type = static_cast<CDB_ATOM_TYPE>(*number);
    }
    if (type && cdb_get_atom_type_info(*type) == nullptr)
        type.reset();
    return type;
}

// ---- terminals as written: "port[index]", in connections "atom.port[index]"

struct port_ref {
    std::string port;
    uint16_t index = 0;
};

port_ref l_port_ref(const std::string& text, const std::string& at, const std::string& whole)
{
    const size_t open = text.find('[');
    if (open == std::string::npos) {
        if (text.find(']') != std::string::npos)
            l_fail(at, "bad index in " + l_quote(whole));
        return {text, 0};
    }
    const std::string index = text.substr(open + 1, text.size() - open - 2);
    if (text.back() != ']' || !l_is_number(index) || std::stoul(index) > 65535)
        l_fail(at, "bad index in " + l_quote(whole) + " (an index is a number from 0 to 65535)");
    return {text.substr(0, open), uint16_t(std::stoul(index))};
}

std::string l_trim(const std::string& text)
{
    const size_t b = text.find_first_not_of(" \t");
    const size_t e = text.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// ---- the loader

class loader {
public:
    explicit loader(loaded_design& design) : m_design(design), m_netlist(design.netlist) {}

    void load(const json& root)
    {
        if (!root.is_object())
            l_fail("", "a design file holds a JSON object, not " + l_shown(root));
        l_known_keys(root, "", {"description", "device", "settings", "atoms", "connections", "assignments",
                                "placement", "port_qualifications", "connection_kinds"});
        if (const json* d = l_member(root, "description")) {
            l_expect(d->is_string(), *d, "/description", "a string");
            m_design.description = d->get<std::string>();
        }
        if (const json* d = l_member(root, "device")) {
            l_expect(d->is_object(), *d, "/device", "an object");
            m_design.device = *d;
        }
        if (const json* s = l_member(root, "settings"))
            settings(*s);
        netlist(root, "", nullptr);
        if (const json* a = l_member(root, "assignments"))
            assignments(*a);
        if (const json* p = l_member(root, "placement"))
            placement(*p);
        if (const json* q = l_member(root, "port_qualifications"))
            port_qualifications(*q);
        if (const json* k = l_member(root, "connection_kinds"))
            connection_kinds(*k);
        // Last, so that a file with an error leaves none behind.
        for (const auto& a : m_pending)
            m_netlist.assign(a.instance, a.variable, a.value);
    }

private:
    // ---- connection kinds (generation-9 reference trees): begin ----
    // "connection_kinds": [{"input": "<atom path>.<input port>[<index>]", "kind": 0..31}, ...]:
    // the five-bit routing kind of the connection into that input terminal, which must exist.
    void connection_kinds(const json& list)
    {
        l_expect(list.is_array(), list, "/connection_kinds", "an array of {\"input\", \"kind\"}");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/connection_kinds", i);
            const json& object = list[i];
            l_expect(object.is_object(), object, at, "a connection kind {\"input\", \"kind\"}");
            l_known_keys(object, at, {"input", "kind"});
            const json* input = l_member(object, "input");
            const json* kind = l_member(object, "kind");
            if (input == nullptr || kind == nullptr)
                l_fail(at, "a connection kind needs \"input\" and \"kind\"");
            l_expect(input->is_string(), *input, at + "/input", "\"atom.port[index]\"");
            const std::optional<long long> k = l_integer(*kind);
            l_expect(k && *k >= 0 && *k <= 31, *kind, at + "/kind", "a whole number from 0 to 31");
            const auto [atom, ref] = end_of(l_trim(input->get<std::string>()), at + "/input", nullptr);
            const auto iport = l_port_kind<DB_INPUT_PORT_TYPE>(ref.port, "DB_IPORT_");
            if (!iport)
                l_fail(at + "/input", "unknown input port " + l_quote(ref.port));
            CDB_ATOM_ITERM* term = atom->get_input_term_by_type(*iport, ref.index);
            if (term == nullptr)
                l_fail(at + "/input", "the atom has no such input");
            term->set_connection_kind(unsigned(*k));
        }
    }
    // ---- connection kinds: end ----

    // ---- port qualifications (generation-9 designs): begin ----
    // "port_qualifications": [{"atom": "<atom path>", "port": "<port kind>[<index>]",
    //                          "qualification": "<placer symbol>"}, ...]; the atom must exist,
    // the port be an input or output port kind's name.
    void port_qualifications(const json& list)
    {
        l_expect(list.is_array(), list, "/port_qualifications", "an array of port qualifications");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/port_qualifications", i);
            const json& entry = list[i];
            l_expect(entry.is_object(), entry, at, "an object with \"atom\", \"port\" and \"qualification\"");
            l_known_keys(entry, at, {"atom", "port", "qualification"});
            std::string text[3];
            const char* const keys[3] = {"atom", "port", "qualification"};
            for (int k = 0; k < 3; ++k) {
                const json* v = l_member(entry, keys[k]);
                if (v == nullptr)
                    l_fail(at, std::string("the entry has no \"") + keys[k] + "\"");
                l_expect(v->is_string() && !v->get<std::string>().empty(), *v, l_at(at, keys[k]), "a non-empty string");
                text[k] = v->get<std::string>();
            }
            bool found = false;
            for (const CDB_ATOM_NODE* atom : m_netlist.top()->nodes(CDB_TRAVERSE_HIERARCHY))
                found = found || atom->get_string_hpath() == text[0];
            if (!found)
                l_fail(l_at(at, "atom"), "no atom of path " + l_quote(text[0]));
            const port_ref port = l_port_ref(text[1], l_at(at, "port"), text[1]);
            if (!dsym_string_to_enum<DB_INPUT_PORT_TYPE>(port.port.c_str()) &&
                !dsym_string_to_enum<DB_OUTPUT_PORT_TYPE>(port.port.c_str()))
                l_fail(l_at(at, "port"), "unknown port kind " + l_quote(port.port));
            m_design.port_qualifications.push_back({text[0], port.port, port.index, text[2]});
        }
    }
    // ---- port qualifications: end ----

    void settings(const json& object)
    {
        l_expect(object.is_object(), object, "/settings", "an object of key -> value");
        std::map<std::string, std::string> seen;   // key in upper case -> key as written
        for (const auto& [key, value] : object.items()) {
            const std::string at = l_at("/settings", key);
            if (key.empty())
                l_fail(at, "a setting needs a key");
            const auto [it, fresh] = seen.emplace(l_upper(key), key);
            if (!fresh)
                l_fail(at, "the same setting as " + l_quote(it->second) + " (keys match in any case)");
            l_expect(value.is_string() || value.is_number() || value.is_boolean(), value, at,
                     "a string, a number or true/false");
            m_design.settings.emplace_back(key, value.is_string() ? value.get<std::string>()
                                                : value.is_boolean() ? (value.get<bool>() ? "true" : "false")
                                                                     : value.dump());
        }
    }

    // The atoms, connections and (inside a blackbox) boundaries that owner (the file or a
    // blackbox atom at `at`) holds.
    void netlist(const json& owner, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        std::map<std::string, std::string> names;   // leaf -> where it was given
        if (const json* list = l_member(owner, "atoms")) {
            l_expect(list->is_array(), *list, at + "/atoms", "an array of atoms");
            for (size_t i = 0; i < list->size(); ++i)
                atom((*list)[i], l_at(at + "/atoms", i), inside, names);
        }
        if (const json* list = l_member(owner, "connections")) {
            l_expect(list->is_array(), *list, at + "/connections", "an array of connections");
            for (size_t i = 0; i < list->size(); ++i)
                connection((*list)[i], l_at(at + "/connections", i), inside);
        }
        if (inside) {
            if (const json* map = l_member(owner, "inputs"))
                boundaries(*map, at + "/inputs", inside, true);
            if (const json* map = l_member(owner, "outputs"))
                boundaries(*map, at + "/outputs", inside, false);
        }
    }

    void atom(const json& object, const std::string& at, CDB_ATOM_BLACKBOX* inside,
              std::map<std::string, std::string>& names)
    {
        l_expect(object.is_object(), object, at, "an atom (an object)");
        l_known_keys(object, at, {"name", "type", "parameters", "hidden", "location", "atoms", "connections",
                                  "inputs", "outputs"});
        const json* name_value = l_member(object, "name");
        if (name_value == nullptr)
            l_fail(at, "the atom has no \"name\"");
        l_expect(name_value->is_string(), *name_value, at + "/name", "a string");
        const std::string name = name_value->get<std::string>();
        if (name.empty())
            l_fail(at + "/name", "an atom name is not empty");
        if (name.find('|') != std::string::npos)
            l_fail(at + "/name", "atom name " + l_quote(name) + " contains \"|\"");
        if (const auto it = names.find(name); it != names.end())
            l_fail(at + "/name", "duplicate atom name " + l_quote(name) + " (also " + it->second + "/name)");
        names.emplace(name, at);

        const json* type_value = l_member(object, "type");
        if (type_value == nullptr)
            l_fail(at, "the atom has no \"type\"");
        l_expect(type_value->is_string() || l_integer(*type_value), *type_value, at + "/type",
                 "an atom type (its name or number)");
        const std::optional<CDB_ATOM_TYPE> type = l_atom_type(*type_value);
        if (!type)
            l_fail(at + "/type", "unknown atom type " + type_value->dump());
        CDB_ATOM_NODE* atom = m_netlist.add_atom(*type, name, inside);

        if (const json* hidden = l_member(object, "hidden")) {
            l_expect(hidden->is_boolean(), *hidden, at + "/hidden", "true or false");
            m_netlist.set_hidden(atom, hidden->get<bool>());
        }
        if (const json* parameters = l_member(object, "parameters")) {
            l_expect(parameters->is_object(), *parameters, at + "/parameters", "an object of name -> value");
            for (const auto& [parameter, value] : parameters->items()) {
                const std::string where = l_at(at + "/parameters", parameter);
                std::string reason;
                if (!m_netlist.set_parameter(atom, parameter, l_value_text(value, where), &reason))
                    l_fail(where, reason);
            }
        }
        if (const json* location = l_member(object, "location")) {
            l_expect(location->is_string() && !location->get<std::string>().empty(), *location, at + "/location",
                     "a location-constraint text");
            m_design.locations.emplace_back(atom->get_string_hpath(), location->get<std::string>());
        }

        CDB_ATOM_BLACKBOX* blackbox = atom->as_blackbox();
        for (const char* key : {"atoms", "connections", "inputs", "outputs"}) {
            if (blackbox == nullptr && l_member(object, key)) {
                const bool boundary = key[0] == 'i' || key[0] == 'o';
                l_fail(l_at(at, key), std::string("only a blackbox has ") + (boundary ? "boundaries" : "a child netlist") +
                                          " (this atom's type is " + dsym_enum_to_string(*type) + ")");
            }
        }
        if (blackbox) {
            if (l_member(object, "atoms"))
                cdb_create_child_netlist(blackbox);
            netlist(object, at, blackbox);
        }
    }

    CDB_ATOM_NODE* find_atom(const std::string& name, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        CDB_ATOM_NODE* atom = m_netlist.find(name, inside);
        // A path with "|" is no name of this netlist, though it may name an atom further down.
        if (atom == nullptr || name.find('|') != std::string::npos)
            l_fail(at, "no atom named " + l_quote(name) + (inside ? " inside " + l_quote(inside->get_string_hpath()) : ""));
        return atom;
    }

    // "atom.port[index]": the atom of this netlist and the terminal as written.
    std::pair<CDB_ATOM_NODE*, port_ref> end_of(const std::string& text, const std::string& at,
                                               CDB_ATOM_BLACKBOX* inside)
    {
        const size_t dot = text.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
            l_fail(at, l_quote(text) + " is not atom.port[index]");
        const port_ref port = l_port_ref(text.substr(dot + 1), at, text);
        return {find_atom(text.substr(0, dot), at, inside), port};
    }

    void connection(const json& value, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        const char* form = "\"source.port[index] -> sink.port[index]\"";
        l_expect(value.is_string(), value, at, std::string("a connection ") + form);
        const std::string text = value.get<std::string>();
        const size_t arrow = text.find("->");
        if (arrow == std::string::npos)
            l_fail(at, std::string("expected ") + form + ", got " + l_quote(text));
        const auto [source, oport_ref] = end_of(l_trim(text.substr(0, arrow)), at, inside);
        const auto [sink, iport_ref] = end_of(l_trim(text.substr(arrow + 2)), at, inside);
        const auto oport = l_port_kind<DB_OUTPUT_PORT_TYPE>(oport_ref.port, "DB_OPORT_");
        if (!oport)
            l_fail(at, "unknown output port " + l_quote(oport_ref.port));
        const auto iport = l_port_kind<DB_INPUT_PORT_TYPE>(iport_ref.port, "DB_IPORT_");
        if (!iport)
            l_fail(at, "unknown input port " + l_quote(iport_ref.port));
        // A second driver would silently replace the first.
        if (const CDB_ATOM_ITERM* driven = sink->get_input_term_by_type(*iport, iport_ref.index)) {
            if (const CDB_ATOM_OTERM* by = driven->get_source(CDB_TRAVERSE_RAW)) {
                l_fail(at, l_quote(l_trim(text.substr(arrow + 2))) + " is driven already (by " +
                               by->get_atom()->get_instance_name()->get_leaf() + "." + l_port_name(by->get_port_type()) +
                               "[" + std::to_string(by->get_port_index()) + "])");
            }
        }
        m_netlist.connect(source, *oport, oport_ref.index, sink, *iport, iport_ref.index);
    }

    // "inputs": {"port[index]": "port atom"}: the blackbox's input continues inside as the port
    // atom's output. "outputs": the port atom's input continues outside as the blackbox's output.
    void boundaries(const json& map, const std::string& at, CDB_ATOM_BLACKBOX* blackbox, bool inputs)
    {
        l_expect(map.is_object(), map, at, "an object of blackbox port -> port atom");
        for (const auto& [key, value] : map.items()) {
            const std::string where = l_at(at, key);
            const port_ref port = l_port_ref(key, where, key);
            l_expect(value.is_string(), value, where, "the name of a port atom inside the blackbox");
            CDB_ATOM_NODE* port_atom = find_atom(value.get<std::string>(), where, blackbox);
            if (!port_atom->is_port())
                l_fail(where, "atom " + l_quote(value.get<std::string>()) + " is not a port atom (its type is " +
                                  dsym_enum_to_string(port_atom->get_atom_type()) + ")");
            const char* const bound_already = "is bound already";
            if (inputs) {
                const auto kind = l_port_kind<DB_INPUT_PORT_TYPE>(port.port, "DB_IPORT_");
                if (!kind)
                    l_fail(where, "unknown input port " + l_quote(port.port));
                if (cdb_hier_get_equivalent_oterm(blackbox->get_input_term_by_type(*kind, port.index)))
                    l_fail(where, "the blackbox's input " + l_quote(key) + " " + bound_already);
                if (port_atom->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0)->get_boundary_iterm())
                    l_fail(where, "port atom " + value.dump() + " " + bound_already);
                m_netlist.bind_input(blackbox, *kind, port.index, port_atom);
            } else {
                const auto kind = l_port_kind<DB_OUTPUT_PORT_TYPE>(port.port, "DB_OPORT_");
                if (!kind)
                    l_fail(where, "unknown output port " + l_quote(port.port));
                const CDB_ATOM_OTERM* outside = blackbox->get_output_term_by_type(*kind, port.index);
                if (outside && outside->get_boundary_iterm())
                    l_fail(where, "the blackbox's output " + l_quote(key) + " " + bound_already);
                if (cdb_hier_get_equivalent_oterm(port_atom->get_input_term_by_type(DB_IPORT_BOUNDARY_IN, 0)))
                    l_fail(where, "port atom " + value.dump() + " " + bound_already);
                m_netlist.bind_output(port_atom, blackbox, *kind, port.index);
            }
        }
    }

    void assignments(const json& list)
    {
        l_expect(list.is_array(), list, "/assignments", "an array of assignments");
        std::map<std::pair<std::string, unsigned>, std::string> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/assignments", i);
            const json& object = list[i];
            l_expect(object.is_object(), object, at, "an assignment {\"instance\", \"variable\", \"value\"}");
            l_known_keys(object, at, {"instance", "variable", "value"});
            for (const char* key : {"instance", "variable", "value"}) {
                if (!l_member(object, key))
                    l_fail(at, std::string("the assignment has no \"") + key + "\"");
            }
            const json& instance = object["instance"];
            l_expect(instance.is_string(), instance, at + "/instance", "the name of an atom");
            const std::string path = instance.get<std::string>();
            if (path.empty() || m_netlist.find(path) == nullptr)
                l_fail(at + "/instance", "no atom named " + l_quote(path));
            const json& variable = object["variable"];
            const std::optional<long long> number = l_integer(variable);
            l_expect(number && *number >= 0 && *number <= UINT_MAX, variable, at + "/variable",
                     "a variable number (a whole number, 0 or more)");
            const json& value = object["value"];
            std::optional<long long> v = value.is_boolean() ? std::optional<long long>(value.get<bool>()) : l_integer(value);
            l_expect(v && *v >= INT_MIN && *v <= INT_MAX, value, at + "/value", "a whole number or true/false");
            const auto [it, fresh] = seen.emplace(std::make_pair(path, unsigned(*number)), at);
            if (!fresh)
                l_fail(at, "variable " + std::to_string(*number) + " of " + l_quote(path) + " is assigned already (" +
                               it->second + ")");
            m_pending.push_back({path, unsigned(*number), int(*v)});
        }
    }

    void placement(const json& object)
    {
        l_expect(object.is_object(), object, "/placement", "an object of cell name -> location name");
        for (const auto& [cell, location] : object.items()) {
            const std::string at = l_at("/placement", cell);
            if (cell.empty())
                l_fail(at, "a placement entry needs a cell name");
            l_expect(location.is_string() && !location.get<std::string>().empty(), location, at, "a location name");
            m_design.placement.emplace_back(cell, location.get<std::string>());
        }
    }

    loaded_design& m_design;
    netlist_builder& m_netlist;
    std::vector<netlist_builder::assignment> m_pending;
};

} // namespace

bool load_design_text(const std::string& text, loaded_design* out, std::string* error)
{
    // Everything goes into a fresh design first: on error it is destroyed with its atoms, whose
    // parameters the store forgets, and *out keeps what it had.
    loaded_design fresh;
    try {
        loader(fresh).load(l_parse(text));
    } catch (const design_error& e) {
        if (error)
            *error = e.pointer.empty() ? e.message : e.pointer + ": " + e.message;
        return false;
    }
    *out = std::move(fresh);
    return true;
}

bool load_design_file(const std::string& path, loaded_design* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read the design file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return load_design_text(text.str(), out, error);
}

// ---- the summary

namespace {

const char* l_kind_test(CDB_ATOM_KIND kind)
{
    switch (kind) {
    case CDB_ATOM_KIND_NONE: return nullptr;
    case CDB_ATOM_KIND_BLACKBOX: return "is_blackbox";
#define X(KIND, TEST) \
    case CDB_ATOM_KIND_##KIND: return #TEST;
#include <cdb/cdb_atom_kind.def>
#undef X
    }
    return nullptr;
}

std::string l_count(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

struct netlist_counts {
    size_t atoms = 0, top = 0, hidden = 0, connections = 0, boundaries = 0;
    std::map<unsigned, size_t> by_type;
    std::vector<std::string> blackboxes;
};

void l_count_netlist(const CDB_ATOM_NETLIST* netlist, netlist_counts& c)
{
    for (const bool alternative : {false, true}) {
        const CDB_ATOM_LIST& list = netlist->get_atom_list(alternative);
        for (const CDB_ATOM_LIST_ENTRY* e = list.begin(); e != list.end(); e = e->next()) {
            const CDB_ATOM_NODE* atom = e->atom();
            ++c.atoms;
            c.top += netlist->get_parent_blackbox() == nullptr;
            c.hidden += atom->is_hidden();
            ++c.by_type[atom->get_atom_type()];
            for (const CDB_ATOM_ITERM* iterm : atom->iterms()) {
                c.connections += iterm->get_source(CDB_TRAVERSE_RAW) != nullptr;
                c.boundaries += cdb_hier_get_equivalent_oterm(iterm) != nullptr;
            }
            if (const CDB_ATOM_BLACKBOX* blackbox = atom->as_blackbox()) {
                const CDB_ATOM_NETLIST* child = blackbox->get_child_netlist();
                const std::string name = atom->get_instance_name() ? atom->get_string_hpath() : "(no name)";
                c.blackboxes.push_back("    " + name + ": " +
                                       (child ? l_count(child->get_atom_count(), "atom", "atoms") : "no child netlist"));
                if (child)
                    l_count_netlist(child, c);
            }
        }
    }
}

} // namespace

std::vector<std::string> design_summary(const loaded_design& design)
{
    netlist_counts c;
    l_count_netlist(design.netlist.top(), c);
    std::vector<std::string> lines;
    lines.push_back("Atoms: " + std::to_string(c.atoms) + " (" + std::to_string(c.top) + " in the top netlist" +
                    (c.hidden ? ", " + std::to_string(c.hidden) + " hidden" : "") + ")");
    for (const CDB_ATOM_TYPE_INFO& info : cdb_get_atom_catalogue()) {
        if (const auto it = c.by_type.find(info.type); it != c.by_type.end()) {
            const char* test = l_kind_test(info.kind);
            lines.push_back("    " + dsym_enum_to_string(info.type) + ": " + std::to_string(it->second) +
                            (test ? std::string(" (") + test + ")" : ""));
        }
    }
    lines.push_back("Blackboxes: " + std::to_string(c.blackboxes.size()));
    lines.insert(lines.end(), c.blackboxes.begin(), c.blackboxes.end());
    lines.push_back("Connections: " + std::to_string(c.connections));
    lines.push_back("Boundaries: " + std::to_string(c.boundaries));
    lines.push_back("Assignments: " + std::to_string(design.netlist.assignments().size()));
    for (const auto& a : design.netlist.assignments())
        lines.push_back("    " + a.instance + ": variable " + std::to_string(a.variable) + " = " + std::to_string(a.value));
    if (!design.settings.empty()) {
        const std::map<std::string, std::string> now = settings_all();
        lines.push_back("Settings: " + std::to_string(design.settings.size()));
        for (const auto& [key, value] : design.settings) {
            std::string lower = key;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            const auto it = now.find(lower);
            if (it != now.end() && it->second != value)
                lines.push_back("    " + key + " = " + it->second + " (the design has " + value + ")");
            else
                lines.push_back("    " + key + " = " + value);
        }
    }
    if (!design.locations.empty()) {
        lines.push_back("Location constraints: " + std::to_string(design.locations.size()));
        for (const auto& [atom, location] : design.locations)
            lines.push_back("    " + atom + ": " + location);
    }
    if (!design.placement.empty()) {
        lines.push_back("Placement: " + l_count(design.placement.size(), "cell", "cells"));
        for (const auto& [cell, location] : design.placement)
            lines.push_back("    " + cell + " -> " + location);
    }
    if (!design.device.is_null())
        {
        const auto generator = design.device.find("generator");
        lines.push_back("Device: " + (generator != design.device.end() && generator->is_string()
                                          ? "generator " + generator->get<std::string>()
                                          : std::string("no generator named")));
    }
    return lines;
}

} // namespace sim
