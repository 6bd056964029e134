#include <sim/devices/device_file.h>
#include <sim/devices/gen6.h>
#include <sim/devices/gen8.h>
#include <sim/devices/gen9.h>
#include <sim/devices/gen7.h>
#include <sim/devices/logical_io.h>
#include <sim/devices/io96b.h>
#include <sim/devices/tb_io96.h>

#include <climits>
#include <optional>
#include <stdexcept>

namespace sim {

namespace {

struct BAD_DEVICE : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void l_fail(const std::string& key, const std::string& what)
{
    throw BAD_DEVICE("/device/" + key + ": " + what);
}

// A generator refuses parameters it cannot build with a standard exception: the design's fault.
template <typename DEVICE, typename PARAMS>
std::unique_ptr<device> l_build(const PARAMS& params)
{
    try {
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
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(high))
            return std::nullopt;
        return static_cast<long long>(u);
    }
    if (!v.is_number_integer())
        return std::nullopt;
    const auto n = v.get<long long>();
    return n >= low && n <= high ? std::optional<long long>(n) : std::nullopt;
}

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
    const auto n = l_whole(v, INT_MIN, INT_MAX);
    return n && allowed(static_cast<int>(*n)) ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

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
    gen6_params p;
    for (const auto& [key, v] : d.items()) {
        if (key == "generator")
            continue;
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
            for (size_t i = 0; i < v.size(); ++i)
                p.site_kinds.push_back(static_cast<DEV_ELEMENT_ENUM>(l_int(v[i], key + "/" + std::to_string(i))));
        } else if (key == "first_pad_number") {
            p.first_pad_number = static_cast<unsigned>(l_int(v, key));
        } else {
            l_fail(key, std::string("unknown key for generator \"") + generator + "\"");
        }
    }
    return p;
}

std::unique_ptr<device> l_gen6(const nlohmann::ordered_json& d)
{
    int family = 15;
    gen6_params p = l_gen6_layout(
        d, "gen6", family, [](int f) { return f == 15 || f == 54; }, "generation-6 devices are of family 15 or 54");
    p.family = family;
    return l_build<gen6_device>(p);
}

// The generation-7 keys beyond the shared layout's, taken out of the description before the
// layout reads it.
nlohmann::ordered_json l_gen7_own_keys(const nlohmann::ordered_json& d, gen7_params& p)
{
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
    p.layout = l_gen6_layout(l_gen7_own_keys(d, p), "gen7", p.family, is_gen7_family,
                             "generation-7 devices are of family 28, 29, 52 or 66");
    return l_build<gen7_device>(p);
}

// ---- Logical-I/O devices: the generation-7 layout keys and "plls" ----
// "plls": [{"column": c, "site": s, "pins": [[cluster, pad], ...], "refclk_inputs": n}, ...]
// (every key optional: tile 0/0, pad 0 of cluster 0, one pin).
std::vector<logical_pll_site> l_logical_plls(const nlohmann::ordered_json& v)
{
    if (!v.is_array())
        l_fail("plls", "expected an array of logical PLL sites");
    std::vector<logical_pll_site> sites;
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string at = "plls/" + std::to_string(i);
        if (!v[i].is_object())
            l_fail(at, "expected an object");
        logical_pll_site site;
        for (const auto& [key, value] : v[i].items()) {
            const std::string where = at + "/" + key;
            if (key == "column") {
                site.tile.column = l_count(value, where);
            } else if (key == "site") {
                site.tile.site = l_count(value, where);
            } else if (key == "refclk_inputs") {
                site.refclk_inputs = l_count(value, where);
            } else if (key == "pins") {
                if (!value.is_array())
                    l_fail(where, "expected an array of [cluster, pad] pairs");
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

std::unique_ptr<device> l_logical_io(const nlohmann::ordered_json& d)
{
    logical_io_params p;
    nlohmann::ordered_json layout = d;
    if (const auto plls = d.find("plls"); plls != d.end()) {
        p.plls = l_logical_plls(*plls);
        layout.erase("plls");
    }
    p.layout = l_gen6_layout(layout, "logical_io", p.family, is_gen7_family,
                             "logical-I/O devices are of family 28, 29, 52 or 66");
    return l_build<logical_io_device>(p);
}
// ---- end of logical-I/O devices ----

std::unique_ptr<device> l_tb_io96(const nlohmann::ordered_json& d)
{
    tb_io96_params p;
    for (const auto& [key, v] : d.items()) {
        if (key == "generator")
            continue;
        if (key == "family") {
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
        } else if (key == "traits") {
            if (!v.is_array())
                l_fail(key, "expected an array of trait numbers");
            for (size_t i = 0; i < v.size(); ++i)
                p.traits.insert(l_int(v[i], key + "/" + std::to_string(i)));
        } else if (key == "bank_type") {
            if (!v.is_string())
                l_fail(key, "expected a block type");
            p.bank_type = v.get<std::string>();
        } else if (key == "zippers") {
            if (!v.is_array())
                l_fail(key, "expected an array of bank names");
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
                tb_ufi_route r;
                for (const auto& [field, value] : v[i].items()) {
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
        // --- VCCIO supplies of banks: {"<bank>": <DEV_VOLTAGE_ENUM number>, ...} ---
        } else if (key == "vccio_voltages") {
            if (!v.is_object())
                l_fail(key, "expected an object of bank name -> voltage number");
            for (const auto& [bank, voltage] : v.items())
                p.vccio_voltages[bank] = l_int(voltage, key + "/" + bank);
            // --- end of VCCIO supplies ---
        } else {
            l_fail(key, "unknown key for generator \"tb_io96\"");
        }
    }
    return l_build<tb_io96_device>(p);
}

} // namespace

std::unique_ptr<device> make_device(const nlohmann::ordered_json& description, std::string* error)
{
    try {
        if (!description.is_object())
            throw BAD_DEVICE("/device: expected an object");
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
                return l_build<gen8_device>(gen8_params_from_json(description));
            } catch (const gen8_description_error& e) {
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
        throw BAD_DEVICE("/device/generator: unknown generator \"" + g->get<std::string>() + "\"");
    } catch (const BAD_DEVICE& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
}

} // namespace sim
