/*
 * Turns a JSON description into a built device. make_device takes out the keys that are not a
 * generator's own, l_make_device chooses the generator by the "generator" key, and that
 * generator's reader fills a parameter struct, which l_build hands to the device's constructor. A
 * wrong value or an unknown key raises BAD_DEVICE with the path of the offending value, and
 * make_device turns that into a null result and a message. The remaining facts are entered after
 * the build, so a generator's constructor does not see them.
 */
#include <sim/devices/device_file.h>
#include <sim/devices/gen6.h>
#include <sim/devices/gen8.h>
#include <sim/devices/gen9.h>
#include <sim/devices/gen7.h>
#include <sim/devices/logical_io.h>
#include <sim/devices/io96b.h>
#include <sim/devices/tb_io96.h>

#include <dev/dev_part.h>

#include <climits>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>

namespace sim {

namespace {

// The one exception type make_device catches. Errors of the generators and of their own
// description parsers have to be converted to it, or they leave make_device as exceptions.
struct BAD_DEVICE : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The key is the path below /device without a leading slash: "plls/0/site" is reported as
// "/device/plls/0/site: ...". Because the function does not return, callers may dereference an
// optional right after the check that calls it.
[[noreturn]] void l_fail(const std::string& key, const std::string& what)
{
    throw BAD_DEVICE("/device/" + key + ": " + what);
}

// A generator refuses parameters it cannot build with a standard exception: the design's fault.
template <typename DEVICE, typename PARAMS>
std::unique_ptr<device> l_build(const PARAMS& params)
{
    try {
        // The constructor does the building, so its refusals surface here. They carry no key of
        // the description, hence the bare "/device: " prefix. Exceptions of other classes pass
        // through unchanged.
        return std::make_unique<DEVICE>(params);
    } catch (const std::invalid_argument& e) {
        throw BAD_DEVICE(std::string("/device: ") + e.what());
    } catch (const std::out_of_range& e) {
        throw BAD_DEVICE(std::string("/device: ") + e.what());
    }
}

// A whole number as written, when it is one from low to high: never cut to a narrower type
// before the check (4294967311 is no 15).
std::optional<long long> l_whole(const nlohmann::ordered_json& v, long long low, long long high)
{
    // The unsigned case comes first because the JSON library also counts unsigned numbers as
    // integers, and reading one above the range of long long as signed would change its value. The
    // lower bound needs no test here: an unsigned number is at least 0, and no caller passes a low
    // above 0.
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(high))
            return std::nullopt;
        return static_cast<long long>(u);
    }
    // What is left is a negative number or something that is no integer. 3.0 is stored as a
    // floating-point number and is refused, as are strings and booleans.
    if (!v.is_number_integer())
        return std::nullopt;
    const auto n = v.get<long long>();
    return n >= low && n <= high ? std::optional<long long>(n) : std::nullopt;
}

// Reads counts and also positions such as columns, sites, clusters and pads. 0 and 1000 are
// accepted, 1001 and -1 are refused; whether a position exists on the device is not decided here.
unsigned l_count(const nlohmann::ordered_json& v, const std::string& key)
{
    const auto n = l_whole(v, 0, 1000);
    if (!n)
        l_fail(key, "expected a whole number from 0 to 1000");
    return static_cast<unsigned>(*n);
}

// A family, when it is one of those `allowed` accepts.
std::optional<int> l_family(const nlohmann::ordered_json& v, bool (*allowed)(int))
{
    // The int limits make the cast below exact, so `allowed` sees the number that was written. n
    // is tested first, so the predicate does not run for a value that is no whole number.
    const auto n = l_whole(v, INT_MIN, INT_MAX);
    return n && allowed(static_cast<int>(*n)) ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

// The last two arguments just word the messages. A wrong element is reported with its index, so a
// number in second place of "unbonded_pads" fails at "unbonded_pads/1". An empty array gives an
// empty list.
std::vector<std::string> l_names(const nlohmann::ordered_json& v, const std::string& key,
                                 const char* what = "pad names", const char* one = "a pad name")
{
    if (!v.is_array())
        l_fail(key, std::string("expected an array of ") + what);
    std::vector<std::string> names;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_string())
            l_fail(key + "/" + std::to_string(i), std::string("expected ") + one);
        names.push_back(v[i].get<std::string>());
    }
    return names;
}

// Accepts 0 to 1000000. A negative number is refused too, so a field whose default is negative can
// be left at it by omitting the key but not by writing it.
int l_int(const nlohmann::ordered_json& v, const std::string& key)
{
    const auto n = l_whole(v, 0, 1000000);
    if (!n)
        l_fail(key, "expected a whole number");
    return static_cast<int>(*n);
}

// The site layout of the generation-6 generator, which the generation-7 one shares; the family is
// checked by the caller's rule.
gen6_params l_gen6_layout(const nlohmann::ordered_json& d, const char* generator, int& family,
                          bool (*family_ok)(int), const char* family_text)
{
    // The struct and the caller's family both start with their defaults, and a key that is present
    // replaces its one value. Keys that a caller reads itself must be gone from d before the call,
    // because the last branch refuses whatever it does not know.
    gen6_params p;
    for (const auto& [key, v] : d.items()) {
        // l_make_device has already read this key; without the skip it would end in the
        // unknown-key branch.
        if (key == "generator")
            continue;
        // The family goes to the reference argument and not into p, since the generation-7 and
        // logical-I/O parameters hold it outside their layout.
        if (key == "family") {
            const auto f = l_family(v, family_ok);
            if (!f)
                l_fail(key, family_text);
            family = *f;
        } else if (key == "columns") {
            p.columns = l_count(v, key);
        } else if (key == "sites_per_column") {
            p.sites_per_column = l_count(v, key);
        } else if (key == "banks_per_site") {
            p.banks_per_site = l_count(v, key);
        } else if (key == "clusters_per_bank") {
            p.clusters_per_bank = l_count(v, key);
        } else if (key == "pads_per_cluster") {
            p.pads_per_cluster = l_count(v, key);
        } else if (key == "disabled_plls") {
            if (!v.is_array())
                l_fail(key, "expected an array of [column, site] pairs");
            // [[1, 0], [2, 3]] disables column 1 site 0 and column 2 site 3. A bad site in the
            // second pair is reported at "disabled_plls/1/1".
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_array() || v[i].size() != 2)
                    l_fail(at, "expected [column, site]");
                p.disabled_plls.push_back({l_count(v[i][0], at + "/0"), l_count(v[i][1], at + "/1")});
            }
        } else if (key == "bool14_pads") {
            p.bool14_pads = l_names(v, key);
        } else if (key == "pads_without_bool14") {
            p.pads_without_bool14 = l_names(v, key);
        } else if (key == "unbonded_pads") {
            p.unbonded_pads = l_names(v, key);
        } else if (key == "lanes_3v") {
            p.lanes_3v = l_names(v, key, "lane names", "a lane name");
        } else if (key == "site_kinds") {
            if (!v.is_array())
                l_fail(key, "expected an array of site element kinds, one per column");
            // The position in the array is the column. The length is not compared with "columns"
            // here: keys are read in the order written, so "columns" may still be to come.
            for (size_t i = 0; i < v.size(); ++i)
                p.site_kinds.push_back(static_cast<DEV_ELEMENT_ENUM>(l_int(v[i], key + "/" + std::to_string(i))));
        } else if (key == "first_pad_number") {
            p.first_pad_number = static_cast<unsigned>(l_int(v, key));
        } else if (key == "refclk_chain_res") {
            if (!v.is_boolean())
                l_fail(key, "expected true or false");
            p.refclk_chain_res = v.get<bool>();
        } else {
            // A misspelt key stops the build here instead of silently leaving a default in force.
            l_fail(key, std::string("unknown key for generator \"") + generator + "\"");
        }
    }
    return p;
}

std::unique_ptr<device> l_gen6(const nlohmann::ordered_json& d)
{
    // The family used when the description gives none; l_gen6_layout overwrites it when the key is
    // present.
    int family = 15;
    gen6_params p = l_gen6_layout(
        d, "gen6", family, [](int f) { return f == 15 || f == 54; }, "generation-6 devices are of family 15 or 54");
    // The layout reader leaves p.family alone, so the checked family has to be copied before the
    // build.
    p.family = family;
    return l_build<gen6_device>(p);
}

// The generation-7 keys beyond the shared layout's, taken out of the description before the
// layout reads it.
nlohmann::ordered_json l_gen7_own_keys(const nlohmann::ordered_json& d, gen7_params& p)
{
    // The description is const and the shared reader refuses "hvio_tiles", so the key is erased
    // from a copy. The value itself goes straight into p.
    nlohmann::ordered_json layout = d;
    if (const auto h = d.find("hvio_tiles"); h != d.end()) {
        if (!h->is_boolean())
            l_fail("hvio_tiles", "expected true or false");
        p.hvio_tiles = h->get<bool>();
        layout.erase("hvio_tiles");
    }
    return layout;
}

std::unique_ptr<device> l_gen7(const nlohmann::ordered_json& d)
{
    gen7_params p;
    // The inner call runs to its end before the layout reader starts, so the reader sees a
    // description without "hvio_tiles". The family is written straight into p through the
    // reference, and the rest arrives as the returned layout.
    p.layout = l_gen6_layout(l_gen7_own_keys(d, p), "gen7", p.family, is_gen7_family,
                             "generation-7 devices are of family 28, 29, 52 or 66");
    return l_build<gen7_device>(p);
}

// ---- Logical-I/O devices: the generation-7 layout keys and "plls" ----
// "plls": [{"column": c, "site": s, "pins": [[cluster, pad], ...], "refclk_inputs": n}, ...]
// (every key optional: tile 0/0, pad 0 of cluster 0, one pin).
std::vector<logical_pll_site> l_logical_plls(const nlohmann::ordered_json& v)
{
    // Reads the array strictly: each entry must be an object and an unknown field is refused.
    // "config_ports" and "outclks" are accepted and optional like the fields listed above.
    if (!v.is_array())
        l_fail("plls", "expected an array of logical PLL sites");
    std::vector<logical_pll_site> sites;
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string at = "plls/" + std::to_string(i);
        if (!v[i].is_object())
            l_fail(at, "expected an object");
        // Starts from the defaults for each entry, so nothing carries over from the site before
        // it; an empty object gives a default site.
        logical_pll_site site;
        for (const auto& [key, value] : v[i].items()) {
            const std::string where = at + "/" + key;
            if (key == "column") {
                site.tile.column = l_count(value, where);
            } else if (key == "site") {
                site.tile.site = l_count(value, where);
            } else if (key == "refclk_inputs") {
                site.refclk_inputs = l_count(value, where);
            } else if (key == "config_ports") {
                if (!value.is_boolean())
                    l_fail(where, "expected true or false");
                site.config_ports = value.get<bool>();
            } else if (key == "outclks") {
                site.outclks = l_count(value, where);
            } else if (key == "pins") {
                if (!value.is_array())
                    l_fail(where, "expected an array of [cluster, pad] pairs");
                // The given pins replace the default pin instead of adding to it. [[1, 2]] leaves
                // just pad 2 of cluster 1, and an empty array leaves the site without reference
                // clock pins.
                site.refclk_pins.clear();
                for (size_t j = 0; j < value.size(); ++j) {
                    const std::string pin = where + "/" + std::to_string(j);
                    if (!value[j].is_array() || value[j].size() != 2)
                        l_fail(pin, "expected [cluster, pad]");
                    site.refclk_pins.push_back({l_count(value[j][0], pin + "/0"), l_count(value[j][1], pin + "/1")});
                }
            } else {
                l_fail(where, "unknown key of a logical PLL site");
            }
        }
        sites.push_back(site);
    }
    return sites;
}

// The text after "expected" comes from the caller, so the message says which kind of name belongs
// there. An empty string is accepted here.
std::string l_string(const nlohmann::ordered_json& v, const std::string& key, const char* what)
{
    if (!v.is_string())
        l_fail(key, std::string("expected ") + what);
    return v.get<std::string>();
}

// Objects of the fields a reader takes: each field by name; an unknown one is refused.
template <typename READ>
void l_objects(const nlohmann::ordered_json& v, const std::string& key, const char* what, READ read)
{
    // Checks the array and that its elements are objects, then hands each to the reader with its
    // path, such as "routes/2". The reader appends the field name to that path and must itself
    // refuse fields it does not know.
    if (!v.is_array())
        l_fail(key, std::string("expected an array of ") + what);
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string at = key + "/" + std::to_string(i);
        if (!v[i].is_object())
            l_fail(at, "expected an object");
        read(v[i], at);
    }
}

// Takes JSON true and false alone; 0, 1 and the text "true" are refused.
bool l_bool(const nlohmann::ordered_json& v, const std::string& key)
{
    if (!v.is_boolean())
        l_fail(key, "expected true or false");
    return v.get<bool>();
}

// The configuration side of a logical-I/O device: "lvds_tiles", "top_level_ports", "routes",
// "blc_ports" and "routed_nets" (host/README.md).
void l_logical_io_configuration(const nlohmann::ordered_json& d, logical_io_params& p)
{
    // The five sections are independent and optional: one that is missing leaves its parameter at
    // the default. Names that point to something else, such as the tile of a port or the ends of a
    // route, are copied as text and not looked up here, so the sections may refer to each other in
    // any order.
    if (const auto v = d.find("lvds_tiles"); v != d.end())
        l_objects(*v, "lvds_tiles", "tile instances", [&](const nlohmann::ordered_json& o, const std::string& at) {
            lvds_tile t;
            for (const auto& [field, value] : o.items()) {
                const std::string where = at + "/" + field;
                if (field == "name")
                    t.name = l_string(value, where, "a tile instance name");
                else if (field == "column")
                    t.tile.column = l_count(value, where);
                else if (field == "site")
                    t.tile.site = l_count(value, where);
                else if (field == "rpi_ports")
                    t.rpi_ports = l_names(value, where, "port names", "a port name");
                else
                    l_fail(where, "unknown key for a tile instance");
            }
            p.lvds_tiles.push_back(t);
        });
    if (const auto v = d.find("top_level_ports"); v != d.end())
        l_objects(*v, "top_level_ports", "top-level ports", [&](const nlohmann::ordered_json& o, const std::string& at) {
            // A fresh port per element; a field left out keeps the struct's default, as no field
            // is demanded here.
            lvds_top_level_port t;
            for (const auto& [field, value] : o.items()) {
                const std::string where = at + "/" + field;
                if (field == "tile")
                    t.tile = l_string(value, where, "a tile instance name");
                else if (field == "name")
                    t.name = l_string(value, where, "a block-level port name");
                else if (field == "from_core")
                    t.from_core = l_bool(value, where);
                else
                    l_fail(where, "unknown key for a top-level port");
            }
            p.top_level_ports.push_back(t);
        });
    if (const auto v = d.find("routes"); v != d.end())
        l_objects(*v, "routes", "routes", [&](const nlohmann::ordered_json& o, const std::string& at) {
            lvds_route r;
            for (const auto& [field, value] : o.items()) {
                const std::string where = at + "/" + field;
                // Both ends take the same kind of value, so they share a branch; the conditional
                // picks the member that is assigned, and the error path still names the field that
                // was wrong.
                if (field == "from" || field == "to")
                    (field == "from" ? r.from : r.to) = l_string(value, where, "a routing element name");
                else if (field == "hops")
                    r.hops = l_count(value, where);
                else
                    l_fail(where, "unknown key for a route");
            }
            p.routes.push_back(r);
        });
    // Unlike its neighbours this section is one object, keyed by routing element name, so it does
    // not go through l_objects. A wrong value is reported at "blc_ports/" followed by that name.
    if (const auto v = d.find("blc_ports"); v != d.end()) {
        if (!v->is_object())
            l_fail("blc_ports", "expected an object of routing element name -> block-level port name");
        for (const auto& [re, name] : v->items())
            p.blc_ports[re] = l_string(name, "blc_ports/" + re, "a block-level port name");
    }
    if (const auto v = d.find("routed_nets"); v != d.end())
        l_objects(*v, "routed_nets", "routed nets", [&](const nlohmann::ordered_json& o, const std::string& at) {
            // The loads pass through l_names, so a wrong one is reported down to its index, as in
            // "routed_nets/0/loads/1".
            lvds_routed_net n;
            for (const auto& [field, value] : o.items()) {
                const std::string where = at + "/" + field;
                if (field == "tile")
                    n.tile = l_string(value, where, "a tile instance name");
                else if (field == "driver")
                    n.driver = l_string(value, where, "a routing element name");
                else if (field == "loads")
                    n.loads = l_names(value, where, "routing element names", "a routing element name");
                else if (field == "hipi")
                    n.hipi = l_bool(value, where);
                else
                    l_fail(where, "unknown key for a routed net");
            }
            p.routed_nets.push_back(n);
        });
}

std::unique_ptr<device> l_logical_io(const nlohmann::ordered_json& d)
{
    logical_io_params p;
    // The shared layout reader refuses keys it does not know, so this copy must lose the
    // logical-I/O keys before it is read. They are read from d, which stays whole, so erasing from
    // the copy does not touch the iterator into d.
    nlohmann::ordered_json layout = d;
    if (const auto plls = d.find("plls"); plls != d.end()) {
        p.plls = l_logical_plls(*plls);
        layout.erase("plls");
    }
    l_logical_io_configuration(d, p);
    // Erasing a key that is absent does nothing, so no check is needed. A section added to
    // l_logical_io_configuration must be added to this list as well, or the layout reader refuses
    // it as unknown.
    for (const char* key : {"lvds_tiles", "top_level_ports", "routes", "blc_ports", "routed_nets"})
        layout.erase(key);
    // The family is checked by the same predicate as for "gen7" and lands in p.family; the default
    // there stays when the key is missing.
    p.layout = l_gen6_layout(layout, "logical_io", p.family, is_gen7_family,
                             "logical-I/O devices are of family 28, 29, 52 or 66");
    return l_build<logical_io_device>(p);
}
// ---- end of logical-I/O devices ----

std::unique_ptr<device> l_tb_io96(const nlohmann::ordered_json& d)
{
    // This generator shares no layout with the others, so all its keys are read in this one loop.
    // A missing key keeps the default of tb_io96_params, and the final branch refuses a key that
    // none of the others took.
    tb_io96_params p;
    for (const auto& [key, v] : d.items()) {
        if (key == "generator")
            continue;
        if (key == "family") {
            // The lambda captures nothing, so it converts to the plain function pointer that
            // l_family takes.
            const auto f = l_family(v, [](int f) { return f == 28 || f == 29; });
            if (!f)
                l_fail(key, "TB IO96 devices are of family 28 or 29");
            p.family = *f;
        } else if (key == "device") {
            p.device = l_int(v, key);
        } else if (key == "base_device") {
            p.base_device = l_int(v, key);
        } else if (key == "rows") {
            p.rows = l_count(v, key);
        } else if (key == "banks_per_row") {
            p.banks_per_row = l_count(v, key);
        } else if (key == "io96_tiles") {
            if (!v.is_boolean())
                l_fail(key, "expected true or false");
            p.io96_tiles = v.get<bool>();
        } else if (key == "mpfe_elements") {
            if (!v.is_boolean())
                l_fail(key, "expected true or false");
            p.mpfe_elements = v.get<bool>();
        } else if (key == "traits") {
            // make_device leaves "traits" in the description for this generator, so it is read
            // here and reaches the constructor with the other parameters.
            if (!v.is_array())
                l_fail(key, "expected an array of trait numbers");
            for (size_t i = 0; i < v.size(); ++i)
                p.traits.insert(l_int(v[i], key + "/" + std::to_string(i)));
        } else if (key == "bank_type") {
            if (!v.is_string())
                l_fail(key, "expected a block type");
            p.bank_type = v.get<std::string>();
        } else if (key == "core_clock_pins") {
            if (!v.is_boolean())
                l_fail(key, "expected true or false");
            p.core_clock_pins = v.get<bool>();
        } else if (key == "zippers") {
            if (!v.is_array())
                l_fail(key, "expected an array of bank names");
            // The elements are bank names as text; whether such a bank exists is not checked at
            // this point.
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_string())
                    l_fail(key + "/" + std::to_string(i), "expected a bank name");
                p.zippers.insert(v[i].get<std::string>());
            }
        // --- UFI routes: [{"name", "bank", "port", "from": "data_out" | "data_in", "hops"}, ...] ---
        } else if (key == "ufi_routes") {
            if (!v.is_array())
                l_fail(key, "expected an array of UFI routes");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_object())
                    l_fail(at, "expected an object with \"name\", \"bank\", \"port\", \"from\" and \"hops\"");
                // The object check above lists the fields in its message, but none is demanded: a
                // route that omits one keeps the default of tb_ufi_route.
                tb_ufi_route r;
                for (const auto& [field, value] : v[i].items()) {
                    // Four fields share the string check. The chain below then tells them apart,
                    // and its last two branches are reached by "from" alone.
                    if (field == "name" || field == "bank" || field == "port" || field == "from") {
                        if (!value.is_string())
                            l_fail(at + "/" + field, "expected a string");
                        const std::string text = value.get<std::string>();
                        if (field == "name")
                            r.name = text;
                        else if (field == "bank")
                            r.bank = text;
                        else if (field == "port")
                            r.port = text;
                        else if (text == "data_out" || text == "data_in")
                            r.from_data_out = text == "data_out";
                        else
                            l_fail(at + "/from", "expected \"data_out\" or \"data_in\"");
                    } else if (field == "hops") {
                        // The limit of l_count applies, so a route has at most 1000 hops.
                        r.hops = l_count(value, at + "/hops");
                    } else {
                        l_fail(at + "/" + field, "unknown key for a UFI route");
                    }
                }
                p.ufi_routes.push_back(r);
            }
        // --- top-level ports: [{"bank", "name", "from_core": bool}, ...] ---
        } else if (key == "top_level_ports") {
            if (!v.is_array())
                l_fail(key, "expected an array of top-level ports");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_object())
                    l_fail(at, "expected an object with \"bank\", \"name\" and \"from_core\"");
                tb_top_level_port t;
                for (const auto& [field, value] : v[i].items()) {
                    // The two text fields share one check and one assignment; the conditional
                    // chooses which member receives the text.
                    if (field == "bank" || field == "name") {
                        if (!value.is_string())
                            l_fail(at + "/" + field, "expected a string");
                        (field == "bank" ? t.bank : t.name) = value.get<std::string>();
                    } else if (field == "from_core") {
                        if (!value.is_boolean())
                            l_fail(at + "/" + field, "expected true or false");
                        t.from_core = value.get<bool>();
                    } else {
                        l_fail(at + "/" + field, "unknown key for a top-level port");
                    }
                }
                p.top_level_ports.push_back(t);
            }
        // --- routed nets: [{"bank", "driver", "loads": [names]}, ...] ---
        } else if (key == "routed_nets") {
            if (!v.is_array())
                l_fail(key, "expected an array of routed nets");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_object())
                    l_fail(at, "expected an object with \"bank\", \"driver\" and \"loads\"");
                // Here a net names its bank, where a logical-I/O net names a tile instance. The
                // loads keep the order in which they are written.
                tb_routed_net n;
                for (const auto& [field, value] : v[i].items()) {
                    if (field == "bank" || field == "driver") {
                        if (!value.is_string())
                            l_fail(at + "/" + field, "expected a string");
                        (field == "bank" ? n.bank : n.driver) = value.get<std::string>();
                    } else if (field == "loads") {
                        if (!value.is_array())
                            l_fail(at + "/loads", "expected an array of routing element names");
                        for (size_t j = 0; j < value.size(); ++j) {
                            // The index is part of the path, so the second load of the first net
                            // fails at "routed_nets/0/loads/1".
                            if (!value[j].is_string())
                                l_fail(at + "/loads/" + std::to_string(j), "expected a routing element name");
                            n.loads.push_back(value[j].get<std::string>());
                        }
                    } else {
                        l_fail(at + "/" + field, "unknown key for a routed net");
                    }
                }
                p.routed_nets.push_back(n);
            }
        // --- sites in the IO48 tiles: [{"name", "bank", "top": bool, "implementation", "element"}, ...] ---
        } else if (key == "pll_sites") {
            if (!v.is_array())
                l_fail(key, "expected an array of sites");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_object())
                    l_fail(at, "expected an object with \"name\", \"bank\", \"top\" and \"implementation\"");
                tb_pll_site site;
                for (const auto& [field, value] : v[i].items()) {
                    if (field == "name" || field == "bank") {
                        if (!value.is_string())
                            l_fail(at + "/" + field, "expected a string");
                        (field == "name" ? site.name : site.bank) = value.get<std::string>();
                    } else if (field == "top") {
                        if (!value.is_boolean())
                            l_fail(at + "/" + field, "expected true or false");
                        site.top = value.get<bool>();
                    } else if (field == "implementation") {
                        // l_int takes no negative number, so a site gets its default
                        // implementation by leaving the field out.
                        site.implementation = l_int(value, at + "/" + field);
                    } else if (field == "element") {
                        // The number is converted to the enumeration as written; l_int bounds it
                        // to 0 to 1000000 and does not compare it with the enumeration's members.
                        site.element = DEV_ELEMENT_ENUM(l_int(value, at + "/" + field));
                    } else {
                        l_fail(at + "/" + field, "unknown key for a site");
                    }
                }
                p.pll_sites.push_back(site);
            }
        // --- clock inputs of sites: [{"site", "port", "mux", "source"}, ...] ---
        } else if (key == "clock_inputs") {
            if (!v.is_array())
                l_fail(key, "expected an array of clock inputs");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_object())
                    l_fail(at, "expected an object with \"site\", \"port\", \"mux\" and \"source\"");
                tb_clock_input c;
                for (const auto& [field, value] : v[i].items()) {
                    // Three text fields share one check; the nested conditional below sends "site"
                    // and "mux" to their members and what remains, "source", to the last one.
                    if (field == "site" || field == "mux" || field == "source") {
                        if (!value.is_string())
                            l_fail(at + "/" + field, "expected a string");
                        (field == "site" ? c.site : field == "mux" ? c.mux : c.source) = value.get<std::string>();
                    } else if (field == "port") {
                        c.port = uint32_t(l_int(value, at + "/" + field));
                    } else if (field == "output") {
                        // Optional, like the other fields, though the message above does not list
                        // it; left out, it keeps the default of tb_clock_input.
                        if (!value.is_boolean())
                            l_fail(at + "/" + field, "expected true or false");
                        c.output = value.get<bool>();
                    } else {
                        l_fail(at + "/" + field, "unknown key for a clock input");
                    }
                }
                p.clock_inputs.push_back(c);
            }
        // --- inversion ports of banks: [{"bank", "name"}, ...] ---
        } else if (key == "rpi_ports") {
            if (!v.is_array())
                l_fail(key, "expected an array of inversion ports");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_object())
                    l_fail(at, "expected an object with \"bank\" and \"name\"");
                tb_rpi_port r;
                for (const auto& [field, value] : v[i].items()) {
                    // The unknown name is refused first, so the assignment at the end may take a
                    // field that is not "bank" to be "name".
                    if (field != "bank" && field != "name")
                        l_fail(at + "/" + field, "unknown key for an inversion port");
                    if (!value.is_string())
                        l_fail(at + "/" + field, "expected a string");
                    (field == "bank" ? r.bank : r.name) = value.get<std::string>();
                }
                p.rpi_ports.push_back(r);
            }
        // --- GPIO register sites: [{"name", "bank", "inputs": {"<port>": "<top-level port>"},
        //     "outputs": {...}}, ...] ---
        } else if (key == "register_sites") {
            if (!v.is_array())
                l_fail(key, "expected an array of register sites");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = key + "/" + std::to_string(i);
                if (!v[i].is_object())
                    l_fail(at, "expected an object with \"name\", \"bank\", \"inputs\" and \"outputs\"");
                tb_register_site site;
                // "inputs" and "outputs" have the same form and share one branch, which picks the
                // target list by the field name at the moment of adding.
                for (const auto& [field, value] : v[i].items()) {
                    if (field == "name" || field == "bank") {
                        if (!value.is_string())
                            l_fail(at + "/" + field, "expected a string");
                        (field == "name" ? site.name : site.bank) = value.get<std::string>();
                    } else if (field == "inputs" || field == "outputs") {
                        if (!value.is_object())
                            l_fail(at + "/" + field, "expected an object of port kind -> top-level port name");
                        for (const auto& [port, top] : value.items()) {
                            const std::string where = at + "/" + field + "/" + port;
                            // The empty string is a valid value and is stored like a name, so a
                            // port can be listed without a top-level port.
                            if (!top.is_string())
                                l_fail(where, "expected a top-level port name (\"\" for none)");
                            // JSON keys are strings, so the port kind has to be parsed. used
                            // receives the number of characters the parse consumed, which lets the
                            // check below tell "12" from "12a".
                            size_t used = 0;
                            unsigned long number = 0;
                            try {
                                number = std::stoul(port, &used);
                            } catch (const std::exception&) {
                                // A key such as "" or "abc", or a number too large for unsigned
                                // long, makes stoul throw. Setting used to 0 sends these to the
                                // same message as a partly read key.
                                used = 0;
                            }
                            // "12" consumes 2 of 2 characters and passes; "12a" consumes 2 of 3
                            // and is refused. The upper bound keeps the cast to uint32_t exact
                            // where unsigned long is wider: 4294967296 is refused and does not
                            // become 0.
                            if (used == 0 || used != port.size() || number > 0xFFFFFFFFul)
                                l_fail(where, "expected a port kind number as the key");
                            (field == "inputs" ? site.inputs : site.outputs)
                                .push_back({uint32_t(number), top.get<std::string>()});
                        }
                    } else if (field == "clock_mux") {
                        if (!value.is_string())
                            l_fail(at + "/" + field, "expected a block-level port text");
                        site.clock_mux = value.get<std::string>();
                    } else {
                        l_fail(at + "/" + field, "unknown key for a register site");
                    }
                }
                p.register_sites.push_back(site);
            }
        // --- VCCIO supplies of banks: {"<bank>": <DEV_VOLTAGE_ENUM number>, ...} ---
        } else if (key == "vccio_voltages") {
            if (!v.is_object())
                l_fail(key, "expected an object of bank name -> voltage number");
            // The key is the bank's name and is stored without a check that the bank exists. A
            // wrong voltage is reported at "vccio_voltages/" followed by that name.
            for (const auto& [bank, voltage] : v.items())
                p.vccio_voltages[bank] = l_int(voltage, key + "/" + bank);
            // --- end of VCCIO supplies ---
        } else {
            l_fail(key, "unknown key for generator \"tb_io96\"");
        }
    }
    return l_build<tb_io96_device>(p);
}


// Dispatches on the generator's name. The first four names have their readers in this file; gen8,
// io96b and gen9 bring their own parser and their own error type, which is converted here because
// make_device catches BAD_DEVICE alone.
std::unique_ptr<device> l_make_device(const nlohmann::ordered_json& description)
{
    {
        if (!description.is_object())
            throw BAD_DEVICE("/device: expected an object");
        // A missing key and a value that is no string are refused together, so the comparisons
        // below and the final get work on a string.
        const auto g = description.find("generator");
        if (g == description.end() || !g->is_string())
            throw BAD_DEVICE("/device/generator: expected the name of a device generator (\"gen6\", \"gen7\", \"gen8\", "
                             "\"gen9\", \"logical_io\", \"tb_io96\" or \"io96b\")");
        if (*g == "gen6")
            return l_gen6(description);
        if (*g == "gen7")
            return l_gen7(description);
        if (*g == "logical_io")
            return l_logical_io(description);
        if (*g == "tb_io96")
            return l_tb_io96(description);
        if (*g == "gen8") {
            try {
                // Parsing and building are both inside the try block. A refusal of the constructor
                // has already become BAD_DEVICE in l_build and passes this handler untouched.
                return l_build<gen8_device>(gen8_params_from_json(description));
            } catch (const gen8_description_error& e) {
                // The parser's text is passed on as it is, without a "/device" prefix added here.
                throw BAD_DEVICE(e.what());
            }
        }
        if (*g == "io96b") {
            try {
                return l_build<io96b_device>(io96b_params_from_json(description));
            } catch (const io96b_description_error& e) {
                throw BAD_DEVICE(e.what());
            }
        }
        if (*g == "gen9") {
            try {
                return l_build<gen9_device>(gen9_params_from_json(description));
            } catch (const gen9_description_error& e) {
                throw BAD_DEVICE(e.what());
            }
        }
        // Reached when the name matched no branch. A new generator needs its branch above and its
        // name in the message for a missing generator.
        throw BAD_DEVICE("/device/generator: unknown generator \"" + g->get<std::string>() + "\"");
    }
}

} // namespace

// Returns null when the description is refused and puts the reason in *error, which may be a null
// pointer. On success *error is left as it was, so callers should test the result and not the
// text. Exceptions other than BAD_DEVICE pass on to the caller.
std::unique_ptr<device> make_device(const nlohmann::ordered_json& description, std::string* error)
{
    try {
        if (!description.is_object())
            throw BAD_DEVICE("/device: expected an object");
        // The facts the periphery roster chooses modules by, which every generator takes: they are
        // taken out before the generator reads its own keys.
        nlohmann::ordered_json own = description;
        // The name is not validated at this point; a missing or wrong one gives has_traits false
        // and is refused later by l_make_device.
        const auto g = description.find("generator");
        // These two generators take "traits" as a parameter of their own, so the key stays in the
        // description for them. For the others it is taken out here and added to the facts after
        // the build.
        const bool has_traits = g != description.end() && g->is_string() && (*g == "gen9" || *g == "tb_io96");
        std::set<int> traits;
        std::map<int, int> die_types;
        // An optional tells an absent key from one that says false: absent leaves the generator's
        // value in force, false overrides it.
        std::optional<bool> noc, clock_network;
        // Walks the original while keys are erased from the copy, because erasing from the object
        // being walked would invalidate the iteration.
        for (const auto& [key, v] : description.items()) {
            if (key == "traits" && !has_traits) {
                if (!v.is_array())
                    l_fail(key, "expected an array of trait numbers");
                for (size_t i = 0; i < v.size(); ++i)
                    traits.insert(l_int(v[i], key + "/" + std::to_string(i)));
            } else if (key == "uib_dies") {
                if (!v.is_object())
                    l_fail(key, "expected an object of die location (\"UIB_00\" to \"UIB_11\") -> die type");
                for (const auto& [where, type] : v.items()) {
                    // Turns the text into the enumeration value that serves as key of die_types;
                    // text that names no location gives the invalid value and is refused with its
                    // path.
                    const DEV_DIE_LOCATION_ENUM location = dstr_get_dev_die_location_enum_by_string(where.c_str());
                    if (location == DEV_DIE_LOCATION_INVALID)
                        l_fail(key + "/" + where, "expected a die location \"UIB_00\", \"UIB_01\", \"UIB_10\" or \"UIB_11\"");
                    die_types[location] = l_int(type, key + "/" + where);
                }
            } else if (key == "noc") {
                noc = l_bool(v, key);
            } else if (key == "programmable_clock_network") {
                clock_network = l_bool(v, key);
            } else {
                // Skips the erase below, so a key that was not taken here stays in the copy for
                // the generator to read or refuse.
                continue;
            }
            // Reached by the keys taken above. Leaving one in would make a generator's reader
            // refuse it as unknown.
            own.erase(key);
        }
        // A generation-9 device of a design file is the trait-64 kind unless its traits say otherwise.
        if (g != description.end() && g->is_string() && *g == "gen9" && !description.contains("traits"))
            own["traits"] = {64};
        // Has to come before the facts are entered, since they belong to the device it creates. If
        // it throws, nothing has been built that needs undoing.
        std::unique_ptr<device> made = l_make_device(own);
        // Adds to the traits the generator set and removes none; a number that is already there
        // stays single, as the facts hold a set. For gen9 and tb_io96 the local set is empty.
        made->facts.traits.insert(traits.begin(), traits.end());
        // Works location by location: a given die type replaces the generator's for that location,
        // and locations the description does not mention keep theirs.
        for (const auto& [location, type] : die_types)
            made->facts.die_types[location] = type;
        // Tests whether the key was given, not its value, so a written false also reaches the
        // facts.
        if (noc)
            made->facts.noc = *noc;
        if (clock_network)
            made->facts.programmable_clock_network = *clock_network;
        return made;
    } catch (const BAD_DEVICE& e) {
        // The text already holds the path of the offending value, so it is handed on unchanged.
        if (error)
            *error = e.what();
        return nullptr;
    }
}

} // namespace sim
