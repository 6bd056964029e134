#include <sim/design_file.h>

#include <cdb/cdb_atom_catalogue.h>
#include <cdb/cdb_atom_netlist_sys.h>
#include <dsym/dsym.h>
#include <hdb/hdb_instance_name.h>
#include <sim/configuration_run.h>
#include <sim/settings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sim {

namespace {

using json = nlohmann::ordered_json;

// JSON values nested deeper than this are refused. A blackbox level takes two (its object and
// its "atoms" array), so hierarchies far deeper than designs have still load, and every later
// walk of what was loaded stays shallow.
constexpr size_t k_max_depth = 256;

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

bool l_is_control(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// Every text of a file is looked at: eight bytes at a time (a byte below 0x20 or equal to 0x7F
// sets its top bit in `marks`), then the bytes that are left one by one.
bool l_has_control(std::string_view text)
{
    constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, text.data() + i, 8);
        const uint64_t below_space = (x - 0x20 * ones) & ~x;
        const uint64_t del = x ^ (0x7F * ones);
        const uint64_t marks = (below_space | ((del - ones) & ~del)) & tops;
        if (marks != 0)
            return true;
    }
    for (; i < text.size(); ++i)
        if (l_is_control(text[i]))
            return true;
    return false;
}

// One more level of a JSON pointer: "~" and "/" escaped as pointers escape them, and control
// characters shown as \u00XX, so that no key can break the line its message is printed on.
std::string l_at(const std::string& base, std::string_view key)
{
    std::string at;
    at.reserve(base.size() + key.size() + 1);
    at += base;
    at += '/';
    for (const char c : key) {
        if (c == '~') {
            at += "~0";
        } else if (c == '/') {
            at += "~1";
        } else if (l_is_control(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            at += escaped;
        } else {
            at += c;
        }
    }
    return at;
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

[[noreturn]] void l_wrong(const json& value, const std::string& at, const std::string& expected)
{
    l_fail(at, "expected " + expected + ", got " + l_shown(value));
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

std::string l_key_list(const std::vector<const char*>& keys)
{
    std::string list;
    for (const char* k : keys)
        list += std::string(list.empty() ? "" : ", ") + k;
    return list;
}

[[noreturn]] void l_unknown_key(const std::string& at, const std::vector<const char*>& keys)
{
    l_fail(at, "unknown key (expected one of " + l_key_list(keys) + ")");
}

// Refuses keys other than the given ones.
void l_known_keys(const json& object, const std::string& at, const std::vector<const char*>& keys)
{
    for (const auto& [key, value] : object.items()) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
            l_unknown_key(l_at(at, key), keys);
    }
}

const json* l_member(const json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Text of a parameter value: a string as it is, whole numbers in decimal, true and false. The
// value's own range check (parameters_set_text) sees the number as written.
std::string l_value_text(const json& value, const std::string& at, const std::string& key)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    if (!value.is_number_integer())
        l_wrong(value, l_at(at, key), "a string, a whole number or true/false");
    return value.dump();
}

const char* const k_connection_form = "\"source.port[index] -> sink.port[index]\"";

const std::vector<const char*> k_file_keys = {"description", "device",      "settings",  "atoms",
                                              "connections", "assignments", "placement", "port_qualifications",
                                              "connection_kinds", "mux_routes", "inverted_inputs"};
const std::vector<const char*> k_atom_keys = {"name",  "type",        "parameters", "hidden", "location",
                                              "atoms", "connections", "inputs",     "outputs"};

// ---- names of the host's tables

bool l_is_number(std::string_view text)
{
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

unsigned long l_number_of(std::string_view text)
{
    unsigned long n = 0;
    for (const char c : text)
        n = n * 10 + unsigned(c - '0');
    return n;
}

std::string l_upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return upper;
}

// A port kind by number or by name, in any case, with or without its "DB_IPORT_"/"DB_OPORT_".
template <typename PORT>
std::optional<PORT> l_port_kind(std::string_view text, const char* prefix)
{
    if (l_is_number(text)) {
        const auto value = static_cast<PORT>(l_number_of(text));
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
        type = dsym_string_to_enum<CDB_ATOM_TYPE>(l_upper(value.get_ref<const std::string&>()).c_str());
    } else if (const auto number = l_integer(value); number && *number >= 0 && *number < CDB_ATOM_MAX_ENUM) {
        type = static_cast<CDB_ATOM_TYPE>(*number);
    }
    if (type && cdb_get_atom_type_info(*type) == nullptr)
        type.reset();
    return type;
}

// ---- terminals as written: "port[index]", in connections "atom.port[index]"

struct port_ref {
    std::string_view port;
    uint16_t index = 0;
};

port_ref l_port_ref(std::string_view text, const std::string& at, std::string_view whole)
{
    const size_t open = text.find('[');
    if (open == std::string_view::npos) {
        if (text.find(']') != std::string_view::npos)
            l_fail(at, "bad index in " + l_quote(std::string(whole)));
        return {text, 0};
    }
    const std::string_view index = text.substr(open + 1, text.size() - open - 2);
    if (text.back() != ']' || !l_is_number(index) || l_number_of(index) > 65535)
        l_fail(at, "bad index in " + l_quote(std::string(whole)) + " (an index is a number from 0 to 65535)");
    return {text.substr(0, open), uint16_t(l_number_of(index))};
}

std::string_view l_trim(std::string_view text)
{
    const size_t b = text.find_first_not_of(" \t");
    const size_t e = text.find_last_not_of(" \t");
    return b == std::string_view::npos ? std::string_view() : text.substr(b, e - b + 1);
}

// ---- what each part of a file makes

// Builds the design from the file's parts, each handed over complete: the sections, one atom's
// own members, one connection, a blackbox's boundaries. The reader below streams the big lists
// through it part by part; a part that comes before what it needs (connections before the atoms
// they join, a blackbox's atoms before its name and type) is handed over whole once it can be
// made, through netlist() and atom(), which take such parts as JSON values.
class builder {
public:
    explicit builder(loaded_design& design) : m_design(design), m_netlist(design.netlist) {}

    void description(const json& value)
    {
        if (!value.is_string())
            l_wrong(value, "/description", "a string");
        m_design.description = value.get<std::string>();
    }

    void device(json&& value)
    {
        if (!value.is_object())
            l_wrong(value, "/device", "an object");
        m_design.device = std::move(value);
    }

    void settings(const json& object)
    {
        if (!object.is_object())
            l_wrong(object, "/settings", "an object of key -> value");
        std::map<std::string, std::string> seen;   // key in upper case -> key as written
        for (const auto& [key, value] : object.items()) {
            const std::string at = l_at("/settings", key);
            if (key.empty())
                l_fail(at, "a setting needs a key");
            const auto [it, fresh] = seen.emplace(l_upper(key), key);
            if (!fresh)
                l_fail(at, "the same setting as " + l_quote(it->second) + " (keys match in any case)");
            if (!(value.is_string() || value.is_number() || value.is_boolean()))
                l_wrong(value, at, "a string, a number or true/false");
            m_design.settings.emplace_back(key, value.is_string() ? value.get<std::string>()
                                                : value.is_boolean() ? (value.get<bool>() ? "true" : "false")
                                                                     : value.dump());
        }
    }

    void placement(const json& object)
    {
        if (!object.is_object())
            l_wrong(object, "/placement", "an object of cell name -> location name");
        for (const auto& [cell, location] : object.items()) {
            const std::string at = l_at("/placement", cell);
            if (cell.empty())
                l_fail(at, "a placement entry needs a cell name");
            if (!location.is_string() || location.get_ref<const std::string&>().empty())
                l_wrong(location, at, "a location name");
            m_design.placement.emplace_back(cell, location.get<std::string>());
        }
    }

    // ---- multiplexer routes (IO96B banks): begin ----
    // "mux_routes": [{"block": "<block path>", "output": "<port>", "input": "<port>"}, ...]: the
    // design routes that output of the multiplexer instance from that input. Names are checked
    // against the device when the configuration run asks, not here.
    void mux_routes(const json& list)
    {
        if (!list.is_array())
            l_wrong(list, "/mux_routes", "an array of {\"block\", \"output\", \"input\"}");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/mux_routes", i);
            const json& object = list[i];
            if (!object.is_object())
                l_wrong(object, at, "a multiplexer route {\"block\", \"output\", \"input\"}");
            l_known_keys(object, at, {"block", "output", "input"});
            mux_route route;
            for (const auto& [key, field] : {std::pair<const char*, std::string*>{"block", &route.block},
                                             {"output", &route.output},
                                             {"input", &route.input}}) {
                const json* value = l_member(object, key);
                if (value == nullptr)
                    l_fail(at, std::string("a multiplexer route needs \"") + key + "\"");
                if (!value->is_string() || value->get_ref<const std::string&>().empty())
                    l_wrong(*value, at + "/" + key, "a name");
                *field = value->get<std::string>();
            }
            m_design.mux_routes.push_back(std::move(route));
        }
    }
    // ---- multiplexer routes: end ----

    // ---- connection kinds (generation-9 reference trees): begin ----
    // "connection_kinds": [{"input": "<atom path>.<input port>[<index>]", "kind": 0..31}, ...]:
    // the five-bit routing kind of the connection into that input terminal, which must exist.
    // Checked once the atoms are there.
    void connection_kinds(const json& list)
    {
        if (!list.is_array())
            l_wrong(list, "/connection_kinds", "an array of {\"input\", \"kind\"}");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/connection_kinds", i);
            const json& object = list[i];
            if (!object.is_object())
                l_wrong(object, at, "a connection kind {\"input\", \"kind\"}");
            l_known_keys(object, at, {"input", "kind"});
            const json* input = l_member(object, "input");
            const json* kind = l_member(object, "kind");
            if (input == nullptr || kind == nullptr)
                l_fail(at, "a connection kind needs \"input\" and \"kind\"");
            if (!input->is_string())
                l_wrong(*input, at + "/input", "\"atom.port[index]\"");
            const std::optional<long long> k = l_integer(*kind);
            if (!(k && *k >= 0 && *k <= 31))
                l_wrong(*kind, at + "/kind", "a whole number from 0 to 31");
            const auto [atom, ref] = end_of(l_trim(input->get_ref<const std::string&>()), at + "/input", nullptr);
            const auto iport = l_port_kind<DB_INPUT_PORT_TYPE>(ref.port, "DB_IPORT_");
            if (!iport)
                l_fail(at + "/input", "unknown input port " + l_quote(std::string(ref.port)));
            CDB_ATOM_ITERM* term = atom->get_input_term_by_type(*iport, ref.index);
            if (term == nullptr)
                l_fail(at + "/input", "the atom has no such input");
            term->set_connection_kind(unsigned(*k));
        }
    }
    // ---- connection kinds: end ----

    // "inverted_inputs": ["<atom path>.<input port>[<index>]", ...]: input terminals, which must
    // exist, whose inversion flag is set (sim::set_iterm_inverted). Checked once the atoms are there.
    void inverted_inputs(const json& list)
    {
        if (!list.is_array())
            l_wrong(list, "/inverted_inputs", "an array of \"atom.port[index]\"");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/inverted_inputs", i);
            if (!list[i].is_string())
                l_wrong(list[i], at, "\"atom.port[index]\"");
            const auto [atom, ref] = end_of(l_trim(list[i].get_ref<const std::string&>()), at, nullptr);
            const auto iport = l_port_kind<DB_INPUT_PORT_TYPE>(ref.port, "DB_IPORT_");
            if (!iport)
                l_fail(at, "unknown input port " + l_quote(std::string(ref.port)));
            CDB_ATOM_ITERM* term = atom->get_input_term_by_type(*iport, ref.index);
            if (term == nullptr)
                l_fail(at, "the atom has no such input");
            set_iterm_inverted(term, true);
        }
    }

    // ---- port qualifications (generation-9 designs): begin ----
    // "port_qualifications": [{"atom": "<atom path>", "port": "<port kind>[<index>]",
    //                          "qualification": "<placer symbol>"}, ...]; checked once the atoms
    // are there: the atom must exist, the port be an input or output port kind's name.
    void port_qualifications(const json& list)
    {
        if (!list.is_array())
            l_wrong(list, "/port_qualifications", "an array of port qualifications");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/port_qualifications", i);
            const json& entry = list[i];
            if (!entry.is_object())
                l_wrong(entry, at, "an object with \"atom\", \"port\" and \"qualification\"");
            l_known_keys(entry, at, {"atom", "port", "qualification"});
            std::string text[3];
            const char* const keys[3] = {"atom", "port", "qualification"};
            for (int k = 0; k < 3; ++k) {
                const json* v = l_member(entry, keys[k]);
                if (v == nullptr)
                    l_fail(at, std::string("the entry has no \"") + keys[k] + "\"");
                if (!v->is_string() || v->get_ref<const std::string&>().empty())
                    l_wrong(*v, l_at(at, keys[k]), "a non-empty string");
                text[k] = v->get<std::string>();
            }
            if (m_netlist.find(text[0]) == nullptr)
                l_fail(l_at(at, "atom"), "no atom of path " + l_quote(text[0]));
            const port_ref port = l_port_ref(text[1], l_at(at, "port"), text[1]);
            const std::string kind(port.port);
            if (!dsym_string_to_enum<DB_INPUT_PORT_TYPE>(kind.c_str()) &&
                !dsym_string_to_enum<DB_OUTPUT_PORT_TYPE>(kind.c_str()))
                l_fail(l_at(at, "port"), "unknown port kind " + l_quote(kind));
            m_design.port_qualifications.push_back({text[0], kind, port.index, text[2]});
        }
    }
    // ---- port qualifications: end ----

    // Checked once the atoms are there; made last, so that a file with an error leaves none.
    void assignments(const json& list)
    {
        if (!list.is_array())
            l_wrong(list, "/assignments", "an array of assignments");
        std::map<std::pair<std::string, unsigned>, std::string> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string at = l_at("/assignments", i);
            const json& object = list[i];
            if (!object.is_object())
                l_wrong(object, at, "an assignment {\"instance\", \"variable\", \"value\"}");
            l_known_keys(object, at, {"instance", "variable", "value"});
            for (const char* key : {"instance", "variable", "value"}) {
                if (!l_member(object, key))
                    l_fail(at, std::string("the assignment has no \"") + key + "\"");
            }
            const json& instance = object["instance"];
            if (!instance.is_string())
                l_wrong(instance, at + "/instance", "the name of an atom");
            const std::string path = instance.get<std::string>();
            if (path.empty() || m_netlist.find(path) == nullptr)
                l_fail(at + "/instance", "no atom named " + l_quote(path));
            const json& variable = object["variable"];
            const std::optional<long long> number = l_integer(variable);
            if (!(number && *number >= 0 && *number <= UINT_MAX))
                l_wrong(variable, at + "/variable", "a variable number (a whole number, 0 or more)");
            const json& value = object["value"];
            std::optional<long long> v = value.is_boolean() ? std::optional<long long>(value.get<bool>()) : l_integer(value);
            if (!(v && *v >= INT_MIN && *v <= INT_MAX))
                l_wrong(value, at + "/value", "a whole number or true/false");
            const auto [it, fresh] = seen.emplace(std::make_pair(path, unsigned(*number)), at);
            if (!fresh)
                l_fail(at, "variable " + std::to_string(*number) + " of " + l_quote(path) + " is assigned already (" +
                               it->second + ")");
            m_pending.push_back({path, unsigned(*number), int(*v)});
        }
    }

    void finish()
    {
        for (const auto& a : m_pending)
            m_netlist.assign(a.instance, a.variable, a.value);
    }

    // The atom of the members "name" and "type" (and "hidden", "parameters", "location" when
    // given) at `at`, in the netlist of `inside`, whose owner is at owner_at.
    CDB_ATOM_NODE* make_atom(const json& members, const std::string& at, const std::string& owner_at,
                             CDB_ATOM_BLACKBOX* inside)
    {
        const json* name_value = l_member(members, "name");
        if (name_value == nullptr)
            l_fail(at, "the atom has no \"name\"");
        if (!name_value->is_string())
            l_wrong(*name_value, at + "/name", "a string");
        const std::string& name = name_value->get_ref<const std::string&>();
        if (name.empty())
            l_fail(at + "/name", "an atom name is not empty");
        if (name.find('|') != std::string::npos)
            l_fail(at + "/name", "atom name " + l_quote(name) + " contains \"|\"");
        if (const CDB_ATOM_NODE* first = m_netlist.find(name, inside))
            l_fail(at + "/name", "duplicate atom name " + l_quote(name) + " (also " +
                                     l_at(owner_at + "/atoms", l_position(first)) + "/name)");

        const json* type_value = l_member(members, "type");
        if (type_value == nullptr)
            l_fail(at, "the atom has no \"type\"");
        if (!(type_value->is_string() || l_integer(*type_value)))
            l_wrong(*type_value, at + "/type", "an atom type (its name or number)");
        const std::optional<CDB_ATOM_TYPE> type = atom_type(*type_value);
        if (!type)
            l_fail(at + "/type", "unknown atom type " + type_value->dump());
        CDB_ATOM_NODE* atom = m_netlist.add_atom(*type, name, inside);
        for (const char* key : {"hidden", "parameters", "location"}) {
            if (const json* value = l_member(members, key))
                atom_member(atom, key, *value, at);
        }
        return atom;
    }

    // One of the atom's own members: "hidden", "parameters" or "location" ("name" and "type" made it).
    void atom_member(CDB_ATOM_NODE* atom, std::string_view key, const json& value, const std::string& at)
    {
        if (key == "hidden") {
            if (!value.is_boolean())
                l_wrong(value, at + "/hidden", "true or false");
            m_netlist.set_hidden(atom, value.get<bool>());
        } else if (key == "parameters") {
            if (!value.is_object())
                l_wrong(value, at + "/parameters", "an object of name -> value");
            for (const auto& [parameter, v] : value.items()) {
                std::string reason;
                if (!m_netlist.set_parameter(atom, parameter, l_value_text(v, at + "/parameters", parameter), &reason))
                    l_fail(l_at(at + "/parameters", parameter), reason);
            }
        } else if (key == "location") {
            if (!value.is_string() || value.get_ref<const std::string&>().empty())
                l_wrong(value, at + "/location", "a location-constraint text");
            m_design.locations.emplace_back(atom->get_string_hpath(), value.get<std::string>());
        }
    }

    // "atoms", "connections", "inputs" and "outputs" belong to blackboxes.
    static void check_child_member(const CDB_ATOM_NODE* atom, std::string_view key, const std::string& at)
    {
        if (atom->as_blackbox() != nullptr)
            return;
        const bool boundary = key[0] == 'i' || key[0] == 'o';
        l_fail(l_at(at, key), std::string("only a blackbox has ") + (boundary ? "boundaries" : "a child netlist") +
                                  " (this atom's type is " + dsym_enum_to_string(atom->get_atom_type()) + ")");
    }

    // A whole atom object, child netlist included.
    void atom(const json& object, const std::string& at, const std::string& owner_at, CDB_ATOM_BLACKBOX* inside)
    {
        if (!object.is_object())
            l_wrong(object, at, "an atom (an object)");
        l_known_keys(object, at, k_atom_keys);
        finish_atom(make_atom(object, at, owner_at, inside), object, at);
    }

    // The child members (those of `members`) of an atom made already.
    void finish_atom(CDB_ATOM_NODE* atom, const json& members, const std::string& at)
    {
        for (const char* key : {"atoms", "connections", "inputs", "outputs"}) {
            if (l_member(members, key))
                check_child_member(atom, key, at);
        }
        if (CDB_ATOM_BLACKBOX* blackbox = atom->as_blackbox()) {
            if (l_member(members, "atoms"))
                cdb_create_child_netlist(blackbox);
            netlist(members, at, blackbox);
        }
    }

    // The atoms, connections and (inside a blackbox) boundaries that owner (the file or a
    // blackbox atom at `at`) holds, those it has.
    void netlist(const json& owner, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        if (const json* list = l_member(owner, "atoms")) {
            if (!list->is_array())
                l_wrong(*list, at + "/atoms", "an array of atoms");
            for (size_t i = 0; i < list->size(); ++i)
                atom((*list)[i], l_at(at + "/atoms", i), at, inside);
        }
        if (const json* list = l_member(owner, "connections")) {
            if (!list->is_array())
                l_wrong(*list, at + "/connections", "an array of connections");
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

    void connection(const json& value, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        if (!value.is_string())
            l_wrong(value, at, std::string("a connection ") + k_connection_form);
        connection_text(value.get_ref<const std::string&>(), at, inside);
    }

    void connection_text(std::string_view text, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        const char* form = k_connection_form;
        const size_t arrow = text.find("->");
        if (arrow == std::string_view::npos)
            l_fail(at, std::string("expected ") + form + ", got " + l_quote(std::string(text)));
        std::string_view sink_text = l_trim(text.substr(arrow + 2));
        // "~" before the sink: the sink's input inverts what it receives.
        const bool inverted = !sink_text.empty() && sink_text.front() == '~';
        if (inverted)
            sink_text = l_trim(sink_text.substr(1));
        const auto [source, oport_ref] = end_of(l_trim(text.substr(0, arrow)), at, inside);
        const auto [sink, iport_ref] = end_of(sink_text, at, inside);
        const std::optional<DB_OUTPUT_PORT_TYPE> oport = output_port(oport_ref.port);
        if (!oport)
            l_fail(at, "unknown output port " + l_quote(std::string(oport_ref.port)));
        const std::optional<DB_INPUT_PORT_TYPE> iport = input_port(iport_ref.port);
        if (!iport)
            l_fail(at, "unknown input port " + l_quote(std::string(iport_ref.port)));
        // A second driver would silently replace the first.
        if (const CDB_ATOM_ITERM* driven = sink->get_input_term_by_type(*iport, iport_ref.index)) {
            if (const CDB_ATOM_OTERM* by = driven->get_source(CDB_TRAVERSE_RAW)) {
                l_fail(at, l_quote(std::string(sink_text)) + " is driven already (by " +
                               by->get_atom()->get_instance_name()->get_leaf() + "." + l_port_name(by->get_port_type()) +
                               "[" + std::to_string(by->get_port_index()) + "])");
            }
        }
        m_netlist.connect(source, *oport, oport_ref.index, sink, *iport, iport_ref.index);
        if (inverted)
            m_design.inverted_inputs.push_back(sink->get_input_term_by_type(*iport, iport_ref.index));
    }

    // "inputs": {"port[index]": "port atom"}: the blackbox's input continues inside as the port
    // atom's output. "outputs": the port atom's input continues outside as the blackbox's output.
    void boundaries(const json& map, const std::string& at, CDB_ATOM_BLACKBOX* blackbox, bool inputs)
    {
        if (!map.is_object())
            l_wrong(map, at, "an object of blackbox port -> port atom");
        for (const auto& [key, value] : map.items()) {
            const std::string where = l_at(at, key);
            const port_ref port = l_port_ref(key, where, key);
            if (!value.is_string())
                l_wrong(value, where, "the name of a port atom inside the blackbox");
            CDB_ATOM_NODE* port_atom = find_atom(value.get_ref<const std::string&>(), where, blackbox);
            if (!port_atom->is_port())
                l_fail(where, "atom " + value.dump() + " is not a port atom (its type is " +
                                  dsym_enum_to_string(port_atom->get_atom_type()) + ")");
            const char* const bound_already = "is bound already";
            if (inputs) {
                const auto kind = input_port(port.port);
                if (!kind)
                    l_fail(where, "unknown input port " + l_quote(std::string(port.port)));
                if (cdb_hier_get_equivalent_oterm(blackbox->get_input_term_by_type(*kind, port.index)))
                    l_fail(where, "the blackbox's input " + l_quote(key) + " " + bound_already);
                if (port_atom->get_output_term_by_type(DB_OPORT_BOUNDARY_OUT, 0)->get_boundary_iterm())
                    l_fail(where, "port atom " + value.dump() + " " + bound_already);
                m_netlist.bind_input(blackbox, *kind, port.index, port_atom);
            } else {
                const auto kind = output_port(port.port);
                if (!kind)
                    l_fail(where, "unknown output port " + l_quote(std::string(port.port)));
                const CDB_ATOM_OTERM* outside = blackbox->get_output_term_by_type(*kind, port.index);
                if (outside && outside->get_boundary_iterm())
                    l_fail(where, "the blackbox's output " + l_quote(key) + " " + bound_already);
                if (cdb_hier_get_equivalent_oterm(port_atom->get_input_term_by_type(DB_IPORT_BOUNDARY_IN, 0)))
                    l_fail(where, "port atom " + value.dump() + " " + bound_already);
                m_netlist.bind_output(port_atom, blackbox, *kind, port.index);
            }
        }
    }

private:
    // Where an atom stands in its netlist's list: made in file order, so its index in the file.
    static size_t l_position(const CDB_ATOM_NODE* atom)
    {
        const CDB_ATOM_LIST& list = atom->get_parent_netlist()->get_atom_list(false);
        size_t position = 0;
        for (const CDB_ATOM_LIST_ENTRY* e = list.begin(); e != list.end() && e->atom() != atom; e = e->next())
            ++position;
        return position;
    }

    CDB_ATOM_NODE* find_atom(const std::string& name, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        CDB_ATOM_NODE* atom = nullptr;
        if (name.find('|') == std::string::npos) {
            // Connections name the atoms near them in the file, one end often several times over:
            // the last few found answer without a look into the whole netlist (atoms are not
            // deleted while a file loads).
            found_atom& recent = m_found[m_found_next];
            for (const found_atom& f : m_found) {
                if (f.atom != nullptr && f.inside == inside && l_same(f.name, name))
                    return f.atom;
            }
            atom = m_netlist.find(name, inside);
            if (atom != nullptr) {
                recent = {inside, name, atom};
                m_found_next = (m_found_next + 1) % m_found.size();
            }
        }
        // A path with "|" is no name of this netlist, though it may name an atom further down.
        if (atom == nullptr)
            l_fail(at, "no atom named " + l_quote(name) + (inside ? " inside " + l_quote(inside->get_string_hpath()) : ""));
        return atom;
    }

    // "atom.port[index]": the atom of this netlist and the terminal as written.
    std::pair<CDB_ATOM_NODE*, port_ref> end_of(std::string_view text, const std::string& at, CDB_ATOM_BLACKBOX* inside)
    {
        const size_t dot = text.rfind('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size())
            l_fail(at, l_quote(std::string(text)) + " is not atom.port[index]");
        const port_ref port = l_port_ref(text.substr(dot + 1), at, text);
        m_name.assign(text.substr(0, dot));
        return {find_atom(m_name, at, inside), port};
    }

    // The tables by the texts a file writes: a file uses few of them, over and over.
    std::optional<CDB_ATOM_TYPE> atom_type(const json& value)
    {
        if (!value.is_string())
            return l_atom_type(value);
        return m_types.get(value.get_ref<const std::string&>(), [&](std::string_view) { return l_atom_type(value); });
    }

    std::optional<DB_OUTPUT_PORT_TYPE> output_port(std::string_view text)
    {
        return m_oports.get(text, [](std::string_view t) { return l_port_kind<DB_OUTPUT_PORT_TYPE>(t, "DB_OPORT_"); });
    }

    std::optional<DB_INPUT_PORT_TYPE> input_port(std::string_view text)
    {
        return m_iports.get(text, [](std::string_view t) { return l_port_kind<DB_INPUT_PORT_TYPE>(t, "DB_IPORT_"); });
    }

    // Names of a file differ most at their end ("c41" and "c42", "DATAA" and "DATAB"): a quick
    // look there saves comparing the whole of most.
    static bool l_same(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && (a.empty() || a.back() == b.back()) && a == b;
    }

    // The answers for the first few dozen texts asked (a file uses few), searched in order:
    // quicker than hashing each one.
    template <typename VALUE>
    struct recent {
        std::vector<std::pair<std::string, VALUE>> known;

        template <typename LOOK_UP>
        VALUE get(std::string_view text, LOOK_UP look_up)
        {
            for (const auto& [t, v] : known)
                if (l_same(t, text))
                    return v;
            const VALUE v = look_up(text);
            if (known.size() < 64)
                known.emplace_back(std::string(text), v);
            return v;
        }
    };

    loaded_design& m_design;
    netlist_builder& m_netlist;
    std::vector<netlist_builder::assignment> m_pending;
    std::string m_name;   // scratch for lookups
    struct found_atom {
        const CDB_ATOM_BLACKBOX* inside = nullptr;
        std::string name;
        CDB_ATOM_NODE* atom = nullptr;
    };
    std::array<found_atom, 8> m_found;
    size_t m_found_next = 0;
    recent<std::optional<CDB_ATOM_TYPE>> m_types;
    recent<std::optional<DB_OUTPUT_PORT_TYPE>> m_oports;
    recent<std::optional<DB_INPUT_PORT_TYPE>> m_iports;
};

// ---- the reader: the parser's events, straight into the builder

// Reads the file as the parser goes (its SAX interface), so that what is loaded is never held a
// second time as a parsed document: the "atoms" lists make their atoms one by one, a "connections"
// list read after its atoms makes each connection as it comes, and only the parts in between
// (one atom's own members, a section) are held as JSON values until they are complete. Every
// object refuses a repeated key (parsers otherwise keep one silently), every text refuses control
// characters (they would reach messages as they are; the description may have them), and nesting
// stops at k_max_depth. The JSON pointer of what is being read is made from the open levels only
// when a message needs it.
class reader {
public:
    explicit reader(builder& b) : m_builder(b) {}

    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const std::string&) { return scalar(json(value)); }
    bool binary(json::binary_t&) { return true; }   // no JSON text has one

    bool string(std::string& value)
    {
        const bool description = m_depth == 1 && top().key == "description";
        if (!description && l_has_control(value))
            l_fail(pointer(), l_quote(value) + " contains a control character");
        if (m_depth > 0 && top().what == role::connections) {
            // The commonest value of all, made without a JSON value around it.
            try {
                m_builder.connection_text(value, "", owners_top().inside);
            } catch (design_error& e) {
                e.pointer = pointer() + e.pointer;
                throw;
            }
            ++top().index;
            return true;
        }
        return scalar(json(value));
    }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& key)
    {
        frame& f = top();
        f.key = key;
        if (l_has_control(f.key))
            l_fail(pointer(), "the key " + l_quote(f.key) + " contains a control character");
        switch (f.what) {
        case role::value:
            if (!f.keys.insert(f.key).second)
                l_fail(pointer(), "duplicate key " + l_quote(f.key));
            break;
        case role::root:
            known_key(f, k_file_keys);
            break;
        case role::atom: {
            known_key(f, k_atom_keys);
            owner& o = owners_top();
            if (is_child_member(f.key) && made(o))
                builder::check_child_member(o.atom, f.key, o.at);
            break;
        }
        case role::atoms:
        case role::connections:
            break;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e)
    {
        // A number too large for a double is bad input like any other: said where it is.
        if (e.id == 406)
            l_fail(pointer(), "the number " + token + " is out of range");
        m_error_position = position;
        std::string what = e.what();
        const size_t column_word = what.find("column ");
        const size_t colon = column_word == std::string::npos ? std::string::npos : what.find(": ", column_word);
        m_error_text = colon != std::string::npos ? what.substr(colon + 2) : what;
        return false;
    }

    // Where the parser stopped (bytes read) and what it said.
    size_t error_position() const { return m_error_position; }
    const std::string& error_text() const { return m_error_text; }

private:
    enum class role {
        root,          // the file's object
        atoms,         // an "atoms" list being made atom by atom
        atom,          // one atom's object
        connections,   // a "connections" list being made connection by connection
        value,         // a part held as a JSON value until it is complete
    };

    struct frame {
        role what = role::value;
        bool object = false;
        std::string key;       // objects: the member being read
        size_t index = 0;      // arrays: the element being read
        unsigned read = 0;     // roles root and atom: the known keys read, one bit each
        json* container = nullptr;              // role value: what this level fills
        std::unordered_set<std::string> keys;   // role value, objects: the keys read
        json held;             // roles other than value: the member or element being held
    };

    // The file, or an atom that may be a blackbox: what its netlist's parts need.
    struct owner {
        std::string at;                        // its pointer ("" for the file)
        CDB_ATOM_BLACKBOX* inside = nullptr;   // the blackbox of its child netlist (null: the top)
        CDB_ATOM_NODE* atom = nullptr;         // atoms: made once name and type are read
        json members;                          // atoms: name, type, parameters, hidden, location
        json waiting;                          // atoms, connections, inputs, outputs that had to wait
        bool atoms_read = false;               // its "atoms" were read
    };

    static bool is_child_member(std::string_view key)
    {
        return key == "atoms" || key == "connections" || key == "inputs" || key == "outputs";
    }

    frame& top() { return *m_frames[m_depth - 1]; }
    frame& below_top() { return *m_frames[m_depth - 2]; }
    owner& owners_top() { return *m_owners[m_owner_depth - 1]; }

    // The levels and owners are kept once made and reused: one atom after another costs no
    // allocation for them.
    frame& push(role what, bool object, json* container = nullptr)
    {
        if (m_depth == m_frames.size())
            m_frames.push_back(std::make_unique<frame>());
        frame& f = *m_frames[m_depth++];
        f.what = what;
        f.object = object;
        f.key.clear();
        f.index = 0;
        f.read = 0;
        f.container = container;
        f.keys.clear();
        return f;
    }

    void pop()
    {
        top().held = nullptr;
        --m_depth;
    }

    owner& push_owner()
    {
        if (m_owner_depth == m_owners.size())
            m_owners.push_back(std::make_unique<owner>());
        owner& o = *m_owners[m_owner_depth++];
        o.at.clear();
        o.inside = nullptr;
        o.atom = nullptr;
        if (o.members.is_object())
            o.members.clear();   // keeps its room for the next atom
        o.waiting = nullptr;
        o.atoms_read = false;
        return o;
    }

    void known_key(frame& f, const std::vector<const char*>& keys)
    {
        const auto it = std::find_if(keys.begin(), keys.end(), [&](const char* k) { return f.key == k; });
        if (it == keys.end())
            l_unknown_key(pointer(), keys);
        const unsigned bit = 1u << (it - keys.begin());
        if (f.read & bit)
            l_fail(pointer(), "duplicate key " + l_quote(f.key));
        f.read |= bit;
    }

    // The atom of an owner, made as soon as its name and type are read; false while it waits.
    bool made(owner& o)
    {
        if (o.atom == nullptr && l_member(o.members, "name") && l_member(o.members, "type"))
            make(o);
        return o.atom != nullptr;
    }

    void make(owner& o)
    {
        const owner& parent = *m_owners[m_owner_depth - 2];
        o.atom = m_builder.make_atom(o.members, o.at, parent.at, parent.inside);
        o.inside = o.atom->as_blackbox();
    }

    // The JSON pointer of the value being read.
    std::string pointer() const
    {
        std::string at;
        for (size_t i = 0; i < m_depth; ++i) {
            const frame& f = *m_frames[i];
            at = f.object ? l_at(at, f.key) : l_at(at, f.index);
        }
        return at;
    }

    // Starts holding the member or element being read as a JSON value.
    bool hold(frame& f, bool object)
    {
        f.held = object ? json::object() : json::array();
        push(role::value, object, &f.held);
        return true;
    }

    bool list(role what, bool object, const std::string& at, const char* expected)
    {
        if (object)
            l_fail(at, std::string("expected ") + expected + ", got an object");
        push(what, false);
        return true;
    }

    bool open(bool object)
    {
        if (m_depth >= k_max_depth)
            l_fail(pointer(), "nested deeper than " + std::to_string(k_max_depth) + " levels");
        if (m_depth == 0) {
            if (!object)
                l_fail("", "a design file holds a JSON object, not an array");
            push(role::root, true);
            push_owner();
            return true;
        }
        frame& f = top();
        switch (f.what) {
        case role::value: {
            json& child = f.object ? (*f.container)[f.key] : (f.container->push_back(json()), f.container->back());
            child = object ? json::object() : json::array();
            push(role::value, object, &child);
            return true;
        }
        case role::root:
            if (f.key == "atoms")
                return list(role::atoms, object, "/atoms", "an array of atoms");
            if (f.key == "connections" && owners_top().atoms_read)
                return list(role::connections, object, "/connections", "an array of connections");
            return hold(f, object);
        case role::atoms: {
            if (!object)
                l_fail(pointer(), "expected an atom (an object), got an array");
            std::string at = pointer();
            push_owner().at = std::move(at);
            push(role::atom, true);
            return true;
        }
        case role::atom: {
            owner& o = owners_top();
            if (f.key == "atoms" && made(o)) {
                cdb_create_child_netlist(o.inside);
                return list(role::atoms, object, o.at + "/atoms", "an array of atoms");
            }
            if (f.key == "connections" && o.atoms_read)
                return list(role::connections, object, o.at + "/connections", "an array of connections");
            return hold(f, object);
        }
        case role::connections:
            // No connection is a container: the builder says so.
            deliver(f, object ? json::object() : json::array());
            return true;
        }
        return true;
    }

    bool scalar(json&& value)
    {
        if (m_depth == 0)
            l_fail("", "a design file holds a JSON object, not " + l_shown(value));
        frame& f = top();
        if (f.what == role::value) {
            if (f.object)
                (*f.container)[f.key] = std::move(value);
            else
                f.container->push_back(std::move(value));
            ++f.index;
            return true;
        }
        deliver(f, std::move(value));
        return true;
    }

    bool close()
    {
        frame& f = top();
        switch (f.what) {
        case role::value: {
            const bool whole = below_top().what != role::value;
            pop();
            frame& parent = top();
            if (whole)
                deliver(parent, std::move(parent.held));
            else if (!parent.object)
                ++parent.index;
            return true;
        }
        case role::root:
            // Connections read before their atoms, then the assignments, which need the atoms.
            m_builder.netlist(owners_top().waiting, "", nullptr);
            if (m_assignments)
                m_builder.assignments(*m_assignments);
            if (m_port_qualifications)
                m_builder.port_qualifications(*m_port_qualifications);
            if (m_connection_kinds)
                m_builder.connection_kinds(*m_connection_kinds);
            if (m_inverted_inputs)
                m_builder.inverted_inputs(*m_inverted_inputs);
            m_builder.finish();
            pop();
            --m_owner_depth;
            return true;
        case role::atoms:
            owners_top().atoms_read = true;
            pop();
            return true;
        case role::atom: {
            owner& o = owners_top();
            if (o.atom == nullptr)
                make(o);   // says what is missing
            m_builder.finish_atom(o.atom, o.waiting, o.at);
            o.waiting = nullptr;
            --m_owner_depth;
            pop();
            ++top().index;
            return true;
        }
        case role::connections:
            pop();
            return true;
        }
        return true;
    }

    // A complete value read in a frame that does not hold it as a part of a JSON value.
    void deliver(frame& f, json&& value)
    {
        switch (f.what) {
        case role::value:
            break;
        case role::root:
            if (f.key == "description")
                m_builder.description(value);
            else if (f.key == "device")
                m_builder.device(std::move(value));
            else if (f.key == "settings")
                m_builder.settings(value);
            else if (f.key == "placement")
                m_builder.placement(value);
            else if (f.key == "assignments")
                m_assignments = std::move(value);
            else if (f.key == "port_qualifications")
                m_port_qualifications = std::move(value);
            else if (f.key == "connection_kinds")
                m_connection_kinds = std::move(value);
            else if (f.key == "mux_routes")
                m_builder.mux_routes(value);
            else if (f.key == "inverted_inputs")
                m_inverted_inputs = std::move(value);
            else if (f.key == "atoms")
                l_wrong(value, "/atoms", "an array of atoms");
            else if (owners_top().atoms_read)   // "connections"
                l_wrong(value, "/connections", "an array of connections");
            else
                owners_top().waiting[f.key] = std::move(value);
            break;
        case role::atoms:
            l_wrong(value, pointer(), "an atom (an object)");
            break;
        case role::atom: {
            owner& o = owners_top();
            if (is_child_member(f.key)) {
                o.waiting[f.key] = std::move(value);
                break;
            }
            json& member = o.members[f.key];
            member = std::move(value);
            if (o.atom != nullptr)
                m_builder.atom_member(o.atom, f.key, member, o.at);
            break;
        }
        case role::connections:
            try {
                m_builder.connection(value, "", owners_top().inside);
            } catch (design_error& e) {
                e.pointer = pointer() + e.pointer;
                throw;
            }
            ++f.index;
            break;
        }
    }

    builder& m_builder;
    // The open levels (the first m_depth) and the open owners: the file and the atoms open inside
    // it (the first m_owner_depth). Each is its own allocation, so a held value stays in place.
    std::vector<std::unique_ptr<frame>> m_frames;
    size_t m_depth = 0;
    std::vector<std::unique_ptr<owner>> m_owners;
    size_t m_owner_depth = 0;
    std::optional<json> m_assignments;
    std::optional<json> m_port_qualifications;
    std::optional<json> m_connection_kinds;
    std::optional<json> m_inverted_inputs;
    size_t m_error_position = 0;
    std::string m_error_text;
};

// "line L, column C: " of the character at byte position (counted from 1) of what text gives,
// read a block at a time.
template <typename READ>
std::string l_line_column(size_t position, READ read)
{
    const size_t at = position ? position - 1 : 0;
    size_t line = 1, last_newline = std::string::npos, offset = 0;
    char block[1 << 16];
    while (offset < at) {
        const size_t got = read(block, std::min(sizeof block, at - offset));
        if (got == 0)
            break;
        for (size_t i = 0; i < got; ++i) {
            if (block[i] == '\n') {
                ++line;
                last_newline = offset + i;
            }
        }
        offset += got;
    }
    const size_t column = last_newline == std::string::npos || at == 0 ? at + 1 : at - last_newline;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": ";
}

// Loads from the input the parser reads (a text or a stream); where_stopped gives the line and
// column of a parse error.
template <typename INPUT, typename WHERE>
bool l_load(INPUT&& input, WHERE where_stopped, loaded_design* out, std::string* error)
{
    // Everything goes into a fresh design first: on error it is destroyed with its atoms, whose
    // parameters the store forgets, and *out keeps what it had.
    loaded_design fresh;
    try {
        builder b(fresh);
        reader r(b);
        if (!json::sax_parse(std::forward<INPUT>(input), &r))
            l_fail("", where_stopped(r.error_position()) + r.error_text());
    } catch (const design_error& e) {
        if (error)
            *error = e.pointer.empty() ? e.message : e.pointer + ": " + e.message;
        return false;
    }
    *out = std::move(fresh);
    return true;
}

} // namespace

bool load_design_text(const std::string& text, loaded_design* out, std::string* error)
{
    return l_load(
        text,
        [&](size_t position) {
            size_t offset = 0;
            return l_line_column(std::min(position, text.size() + 1), [&](char* block, size_t size) {
                const size_t n = std::min(size, text.size() - offset);
                std::copy_n(text.data() + offset, n, block);
                offset += n;
                return n;
            });
        },
        out, error);
}

bool load_design_file(const std::string& path, loaded_design* out, std::string* error)
{
    // The parser reads the file as it goes; a large buffer keeps the reads few.
    std::vector<char> buffer(size_t(1) << 20);
    std::ifstream in;
    in.rdbuf()->pubsetbuf(buffer.data(), std::streamsize(buffer.size()));
    // A directory opens as a stream and reads as nothing: it is no file to read.
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec))
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
        if (error)
            *error = "cannot be read";
        return false;
    }
    const bool loaded = l_load(
        in,
        [&](size_t position) {
            std::ifstream again(path, std::ios::binary);
            return l_line_column(position, [&](char* block, size_t size) {
                again.read(block, std::streamsize(size));
                return size_t(again.gcount());
            });
        },
        out, error);
    if (in.bad()) {
        if (error)
            *error = "cannot be read";
        return false;
    }
    return loaded;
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

// Every netlist of the design, each blackbox's child right after it, walked with a stack of its
// own so that no hierarchy is too deep for it.
void l_count_netlist(const CDB_ATOM_NETLIST* top, netlist_counts& c)
{
    struct LEVEL {
        const CDB_ATOM_NETLIST* netlist;
        bool alternative;
        const CDB_ATOM_LIST_ENTRY* next;
    };
    auto start = [](const CDB_ATOM_NETLIST* netlist, bool alternative) {
        return LEVEL{netlist, alternative, netlist->get_atom_list(alternative).begin()};
    };
    std::vector<LEVEL> stack = {start(top, false)};
    while (!stack.empty()) {
        LEVEL& level = stack.back();
        const CDB_ATOM_LIST& list = level.netlist->get_atom_list(level.alternative);
        if (level.next == list.end()) {
            if (level.alternative)
                stack.pop_back();
            else
                level = start(level.netlist, true);
            continue;
        }
        const CDB_ATOM_NODE* atom = level.next->atom();
        level.next = level.next->next();
        const bool top_level = level.netlist->get_parent_blackbox() == nullptr;
        ++c.atoms;
        c.top += top_level;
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
                stack.push_back(start(child, false));   // level is not used past this point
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
