/*
 * Keeps one process-wide table of text settings and answers typed queries from it, writing each
 * answer to the journal. The table fills itself from the environment on first use: first the ini
 * file named by HOSTSIM_INI, then the pairs in HOSTSIM_SETTINGS, so a pair replaces the same key
 * from the file. Later writes through the sim functions replace both. Keys are lower-cased on
 * writing and on lookup, so their case does not matter.
 */
#include <cfg/cfg.h>
#include <sim/journal.h>
#include <sim/settings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace {

std::string l_lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string l_trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

struct STORE {
    std::map<std::string, std::string> values;   // lower-cased keys
    bool filled = false;
};

// Gives the table without triggering the environment load; l_store builds on it.
STORE& l_raw_store()
{
    static STORE store;
    return store;
}

// Splits at the first equals sign, so a value may contain more of them: "Path = a=b" gives key
// "path" and value "a=b". An empty value is accepted, an empty key is not. The error pointer may
// be null.
bool l_parse_pair(const std::string& pair, std::string* key, std::string* value, std::string* error)
{
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) {
        if (error)
            *error = "expected key=value, got \"" + pair + "\"";
        return false;
    }
    *key = l_lower(l_trim(pair.substr(0, eq)));
    *value = l_trim(pair.substr(eq + 1));
    if (key->empty()) {
        if (error)
            *error = "empty key in \"" + pair + "\"";
        return false;
    }
    return true;
}

// Environment settings are read once, before the first read or write of the store, so that what a
// driver sets afterwards wins over the environment.
STORE& l_store()
{
    STORE& store = l_raw_store();
    if (store.filled)
        return store;
    // Set before loading, because the two loaders below call l_store themselves and would
    // otherwise recurse without end.
    store.filled = true;
    if (const char* ini = std::getenv("HOSTSIM_INI"); ini && *ini) {
        std::string error;
        if (!sim::settings_load_ini(ini, &error))
            sim::journal().note("settings", "HOSTSIM_INI ignored: " + error);
    }
    if (const char* pairs = std::getenv("HOSTSIM_SETTINGS"); pairs && *pairs) {
        const std::string all = pairs;
        size_t at = 0;
        // For "a=1;b=2", of length 7, the pieces start at 0 and 4; the next start is 8, which ends
        // the loop. Empty pieces, as after a trailing semicolon, are skipped, and a bad one is
        // noted without stopping the rest.
        while (at <= all.size()) {
            const size_t semi = std::min(all.find(';', at), all.size());
            const std::string one = l_trim(all.substr(at, semi - at));
            std::string error;
            if (!one.empty() && !sim::settings_set_pair(one, &error))
                sim::journal().note("settings", "HOSTSIM_SETTINGS entry ignored: " + error);
            at = semi + 1;
        }
    }
    return store;
}

// Returns nullopt only for a key that is not stored; a key stored with an empty value gives an
// empty string. A null key is looked up as the empty string.
std::optional<std::string> l_find(const char* key)
{
    const auto& values = l_store().values;
    const auto it = values.find(l_lower(key ? key : ""));
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

// on/true/1 and off/false/0; anything else is off and said so.
bool l_as_bool(const char* key, const std::string& value)
{
    const std::string v = l_lower(value);
    if (v == "on" || v == "true" || v == "1")
        return true;
    if (!(v == "off" || v == "false" || v == "0"))
        sim::journal().note("settings", std::string("setting ") + key + "=" + value +
                                            " is not on/off, true/false or 1/0: taken as off");
    return false;
}

void l_unreadable_integer(const char* key, const std::string& value, int default_value)
{
    sim::journal().note("settings", std::string("setting ") + key + "=" + value +
                                        " is not a whole number (decimal, or hexadecimal with 0x) that fits an int: " +
                                        "the default " + std::to_string(default_value) + " is used");
}

// Logs the value handed to the caller, not the raw text, along with the form of the query and its
// default.
void l_record(const char* key, const char* form, std::string default_value, std::string value)
{
    sim::journal().settings.push_back({key ? key : "", form, std::move(default_value), std::move(value)});
}

} // namespace

bool cfg_is_on(const char* key)
{
    const auto v = l_find(key);
    const bool on = v && l_as_bool(key, *v);
    l_record(key, "is_on", "", on ? "on" : "off");
    return on;
}

// The default applies only when the key is absent. A stored value that cannot be read as a switch
// counts as off, even if the default is on.
bool cfg_is_on(const char* key, bool default_value)
{
    const auto v = l_find(key);
    const bool on = v ? l_as_bool(key, *v) : default_value;
    l_record(key, "is_on_default", default_value ? "on" : "off", on ? "on" : "off");
    return on;
}

std::string cfg_get_value(const char* key)
{
    // An absent key and an empty value both come back as an empty string.
    const std::string value = l_find(key).value_or("");
    l_record(key, "get_value", "", value);
    return value;
}

int cfg_get_int_value(const char* key, int default_value)
{
    int result = default_value;
    if (const auto v = l_find(key)) {
        try {
            size_t used = 0;
            // Base 0 lets the prefix choose the base, so "0x10" reads as 16. The count in used
            // exposes trailing text: "12ab" parses as 12 but uses 2 of 4 characters, so the
            // default is kept.
            const long parsed = std::stol(*v, &used, 0);
            if (used == v->size() && parsed >= INT32_MIN && parsed <= INT32_MAX)
                result = int(parsed);
            else
                l_unreadable_integer(key, *v, default_value);
        } catch (const std::exception&) {
            // std::stol throws when there are no digits, as with an empty value, or when the
            // number does not fit a long.
            l_unreadable_integer(key, *v, default_value);
        }
    }
    l_record(key, "get_int_value", std::to_string(default_value), std::to_string(result));
    return result;
}

namespace sim {

// Section headers are skipped like comments, so keys from all sections share one namespace, and a
// key given twice keeps its last value. On failure the store is left as it was.
bool settings_load_ini(const std::string& path, std::string* error)
{
    // A directory opens as a stream and reads as nothing: it is no file to read.
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec))
        in.open(path);
    if (!in.is_open()) {
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
    std::map<std::string, std::string> read;
    std::string line;
    // The number counts skipped lines too, so the one in the error message matches the line in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string t = l_trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[')
            continue;
        std::string key, value, why;
        if (!l_parse_pair(t, &key, &value, &why)) {
            if (error)
                *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        read[key] = value;
    }
    // getline ends the loop on a read error just as at the end of the file; bad() tells the two
    // apart before anything is stored.
    if (in.bad()) {
        if (error)
            *error = path + ": cannot be read";
        return false;
    }
    // Nothing is taken from a file with a bad line.
    for (auto& [k, v] : read)
        l_store().values[k] = v;
    return true;
}

bool settings_set_pair(const std::string& pair, std::string* error)
{
    std::string key, value;
    if (!l_parse_pair(pair, &key, &value, error))
        return false;
    l_store().values[key] = value;
    return true;
}

// Only lower-cases the key: unlike settings_set_pair, it neither trims nor rejects an empty key.
void settings_set(const std::string& key, const std::string& value) { l_store().values[l_lower(key)] = value; }

// The store stays marked as filled, so environment settings do not come back after a clear.
void settings_clear() { l_store().values.clear(); }

// Returns a copy, so changing the result does not touch the store.
std::map<std::string, std::string> settings_all() { return l_store().values; }

} // namespace sim
