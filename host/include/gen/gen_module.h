// The running program's names: its file, and the host's executables by number.
#pragma once

#include <string>

// The file of the running program (/proc/self/exe), unless the simulation replaced it
// (sim/module_filename.h).
std::string gen_get_module_filename();

// The name of one of the host's executables by its number. 67 is "hostsim", the program that
// runs the placement and configuration flows; any other number n gives "exe<n>".
const char* fstr_get_exe_name(int number);
