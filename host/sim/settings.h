// The settings store behind cfg_*: filled on first use from HOSTSIM_INI and HOSTSIM_SETTINGS.
// hostsim and tests may set values before anything reads them.
#pragma once

#include <map>
#include <string>

namespace sim {

// Reads an ini file into the store ("key=value" lines; "#" or ";" comments; "[section]" lines
// ignored). False with a reason when the file cannot be read or a line is malformed.
bool settings_load_ini(const std::string& path, std::string* error);
// Parses "key=value" (also "key value" is refused); false with a reason when malformed.
bool settings_set_pair(const std::string& pair, std::string* error);
void settings_set(const std::string& key, const std::string& value);
void settings_clear();
std::map<std::string, std::string> settings_all();   // keys lower-cased

} // namespace sim
