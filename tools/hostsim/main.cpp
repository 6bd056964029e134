// hostsim plays the host process: it reads the design, fills the settings, loads the plug-ins with
// dlopen, runs what they offer and reports what a compiler would show.
#include <cfg/cfg.h>
#include <msg/msg_internal_error.h>
#include <sim/design_file.h>
#include <sim/devices/device_file.h>
#include <sim/journal.h>
#include <sim/netlist_text.h>
#include <sim/settings.h>

#include "configuration.h"
#include "placement.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The process's exit codes, the numbers --help lists. l_parse failures and l_prepare refusals end
// with 2. l_run gives 1 when the journal counts at least one error message, and exceptions that
// reach main give 3.
constexpr int k_exit_ok = 0;
constexpr int k_exit_design_errors = 1;
constexpr int k_exit_bad_input = 2;
constexpr int k_exit_internal_error = 3;

const char* const k_usage =
    "usage: hostsim [DESIGN.json] [--ini FILE] [-s key=value]... [--placement FILE]\n"
    "               [--only placement|configuration] [--out DIR] [--lib-dir DIR] [--quiet] [--help]\n"
    "\n"
    "Plays the host compiler: reads the design file, fills the settings store, loads the\n"
    "plug-in libraries (libclockseat, libskewtrim, libpadweave) with dlopen, and reports the design's\n"
    "netlist (atoms by type, blackboxes, connections, assignments), what the plug-ins\n"
    "registered (message ids and kinds, memory tags) and what the delay-chain operation answers.\n"
    "\n"
    "  DESIGN.json     the design file (host/README.md, \"Design files\"); none: the built-in\n"
    "                  default, a generation-6 device with one I/O PLL fed from a clock pin\n"
    "  --ini FILE      read settings from an ini file (key=value lines)\n"
    "  -s key=value    set one setting\n"
    "  --placement FILE  a scripted placement in place of the placer's search (and of the\n"
    "                  design's \"placement\"): one \"<cell name> -> <location name>\" a line,\n"
    "                  applied in file order; blank lines and lines starting with # are skipped;\n"
    "                  a cell or location the run's models lack is bad input (FILE:LINE, exit 2)\n"
    "  --only RUN      run only the placement run or only the configuration run\n"
    "  --out DIR       write into DIR the journal (journal.txt), the netlist after the runs\n"
    "                  (netlist.txt), the placed design (placement.txt), the chip (chip.txt)\n"
    "                  and the configuration run's port maps (port_maps.txt),\n"
    "                  each as sorted lines\n"
    "  --lib-dir DIR   where the plug-ins are (default: ../lib beside hostsim, then its own directory)\n"
    "  --quiet         print only each run's outcome line, the messages and the count\n"
    "  --help          this text\n"
    "\n"
    "Settings are in place before any plug-in loads, filled in this order (a later one wins):\n"
    "HOSTSIM_INI and HOSTSIM_SETTINGS from the environment, the design's \"settings\",\n"
    "--ini FILE, then each -s key=value in command-line order. HOSTSIM_INI names an ini file;\n"
    "HOSTSIM_SETTINGS holds key=value pairs separated by \";\" (HOSTSIM_SETTINGS='a=on;b=3').\n"
    "Keys match in any case. A value its key cannot use (a switch other than on/off, true/false,\n"
    "1/0; a number that is no whole number) is warned about on stderr and taken as off or as\n"
    "the key's default; a bad entry of the environment is warned about and skipped.\n"
    "\n"
    "The placement run places every cell with the placer's search unless a scripted placement\n"
    "is given; the summary shows where each cell went, or, when the placer fails, the constraint\n"
    "it reports and the error that explains it (exit 1). An atom's \"location\" pins it to the\n"
    "device model's location of that name (\"P8X1Y2\", \"IOPLL_X1_Y6\"); one the model lacks is\n"
    "ignored and said (\"Location constraint ignored: ...\").\n"
    "\n"
    "Messages are printed as a compiler prints them: \"Error (18218): ...\" with sub-messages\n"
    "indented below. Exit codes: 0 completed without errors, 1 the design has errors,\n"
    "2 bad input (option, design file, setting, scripted placement), 3 internal error. A bad\n"
    "design file is one line on stderr, \"hostsim: FILE: <where in the file>: <what is wrong>\",\n"
    "and nothing runs; a file that cannot be read (a directory too) is \"hostsim: FILE: cannot be\n"
    "read\".\n";

// The design hostsim runs when it is given none: a generation-6 device and one I/O PLL fed from
// a dedicated clock pin.
const char* const k_default_design = R"({
  "description": "built-in default: one I/O PLL of a generation-6 device, fed from a clock pin",
  "device": {"generator": "gen6", "family": 15, "columns": 1, "sites_per_column": 2},
  "atoms": [
    {"name": "clk_pad", "type": "IO_PAD"},
    {"name": "clk_ibuf", "type": "IO_IBUF"},
    {"name": "pll", "type": "TAMBERLIN_IOPLL", "parameters": {"pll_compensation_mode": 2}},
    {"name": "core_clkbuf", "type": "CLKBUF"}
  ],
  "connections": [
    "clk_pad.PAD_OUT -> clk_ibuf.BUF_IN",
    "clk_ibuf.BUF_OUT -> pll.REFCLK[0]",
    "pll.IOPLL_OUTCLK[0] -> core_clkbuf.CLKIN"
  ]
})";

// What the command line asked for. l_parse fills it, then l_prepare adds placement_sources, which
// must stay parallel to the design's placement entries: l_run looks up a refused entry's source by
// the entry's index.
struct OPTIONS {
    std::string design;
    std::string ini;
    std::vector<std::string> settings;
    std::string lib_dir;
    std::string out_dir;
    std::string only;   // "", "placement" or "configuration"
    std::string placement;   // --placement FILE
    // Where each entry of the scripted placement was written: "FILE:LINE", or the design file and
    // the entry's JSON pointer.
    std::vector<std::string> placement_sources;
    bool quiet = false;
    bool help = false;
};

// Walks the arguments from left to right. A repeated single-value option keeps its last value,
// while -s entries pile up in order so that later ones can override earlier ones. A second design
// file is an error. On false, *error holds the reason and *o may be partly filled.
bool l_parse(int argc, char** argv, OPTIONS* o, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again as an option. The value is not inspected: "--ini --quiet" names a file
        // called "--quiet". At the end of the arguments it sets *error and returns null.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                *error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            o->help = true;
        } else if (a == "--quiet") {
            o->quiet = true;
        } else if (a == "--ini") {
            const char* v = value("a file");
            if (!v)
                return false;
            o->ini = v;
        } else if (a == "-s") {
            const char* v = value("key=value");
            if (!v)
                return false;
            o->settings.push_back(v);
        } else if (a == "--only") {
            const char* v = value("placement or configuration");
            if (!v)
                return false;
            // Checked here because l_run tests o.only by leaving out one run: "configuration"
            // skips placement and "placement" skips configuration. An unknown word would skip
            // neither and run both.
            if (std::strcmp(v, "placement") != 0 && std::strcmp(v, "configuration") != 0) {
                *error = std::string("--only takes placement or configuration, not ") + v;
                return false;
            }
            o->only = v;
        } else if (a == "--placement") {
            const char* v = value("a file");
            if (!v)
                return false;
            o->placement = v;
        } else if (a == "--out") {
            const char* v = value("a directory");
            if (!v)
                return false;
            o->out_dir = v;
        } else if (a == "--lib-dir") {
            const char* v = value("a directory");
            if (!v)
                return false;
            o->lib_dir = v;
        } else if (a.empty() || a[0] != '-') {
            // An argument that does not start with "-" is the design file. A lone "-" is therefore
            // an unknown option, not standard input.
            if (!o->design.empty()) {
                *error = "more than one design file (" + o->design + ", " + a + ")";
                return false;
            }
            o->design = a;
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// The directory of the running program, read from Linux's /proc link, so the default library
// lookup does not depend on where hostsim was started. If the link cannot be read, the current
// directory stands in.
std::filesystem::path l_exe_dir()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// Returns the first candidate that exists. With --lib-dir that directory is the sole candidate;
// otherwise a program in /opt/h/bin tries /opt/h/bin/../lib, then /opt/h/bin. When nothing exists
// it still returns a path in the first directory, so that dlopen fails on a full path that l_run
// can report.
std::filesystem::path l_find_library(const OPTIONS& o, const std::string& file)
{
    std::vector<std::filesystem::path> dirs;
    if (!o.lib_dir.empty())
        dirs.push_back(o.lib_dir);
    else
        dirs = {l_exe_dir() / ".." / "lib", l_exe_dir()};
    for (const auto& d : dirs)
        if (std::filesystem::exists(d / file))
            return d / file;
    return dirs.front() / file;
}

const char* l_kind_name(MSG_POST_TYPE kind)
{
    switch (kind) {
    case MSG_POST_TYPE_ERROR: return "Error";
    case MSG_POST_TYPE_INFO: return "Info";
    case MSG_POST_TYPE_WARNING: return "Warning";
    case MSG_POST_TYPE_DEBUG: return "Debug";
    }
    // Reached for a value outside the four kinds, which an enum variable can still hold.
    return "Message";
}

void l_print_message(const sim::posted_message& m, int depth)
{
    // "%*s" with an empty string prints depth * 4 spaces: none for a top message, 4 for its
    // sub-messages, 8 for theirs.
    std::printf("%*s%s (%u): %s\n", depth * 4, "", l_kind_name(m.kind), m.id, m.text.c_str());
    for (const auto& sub : m.subs)
        l_print_message(sub, depth + 1);
}

// Every setting the run could not use, once each, as a compiler warns about a bad option value:
// the settings store notes them in the journal when a key is read.
void l_warn_settings()
{
    // The same unusable value may be noted more than once in the journal; the set lets the first
    // note through and drops repeats, keeping journal order. Stdout is flushed before the write to
    // stderr so that the two streams keep their order when they share a terminal or file.
    std::set<std::string> said;
    for (const std::string& note : sim::journal().events_of("settings")) {
        if (said.insert(note).second) {
            std::fflush(stdout);
            std::fprintf(stderr, "hostsim: warning: %s\n", note.c_str());
        }
    }
}

// A JSON pointer's level for a key: "~" and "/" escaped.
std::string l_pointer_level(const std::string& key)
{
    // Each character of the key is replaced once, so the "~" brought in by an escape is not
    // escaped again: the key "a/b~c" becomes "/a~1b~0c".
    std::string level;
    for (const char c : key)
        level += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
    return "/" + level;
}

// A loaded plug-in and its file name. l_run picks handles by position, so the order of its library
// list matters: entry 0 goes to run_placement and entry 1 to l_run_delay_chain.
struct LOADED {
    void* handle = nullptr;
    std::string name;
};

// The delay-chain library exports C++ names only, as the host links them.
bool l_run_delay_chain(void* handle, int family, bool* result)
{
    using CTOR = void (*)(void*, int);
    using OP = bool (*)(void*);
    // The lookups use Itanium-mangled names, so a change to the class name, method name or
    // parameter type breaks them at run time and not at link time. Both functions take the object
    // as an explicit first argument, standing for "this", and the family enum is passed as an int.
    auto ctor = reinterpret_cast<CTOR>(dlsym(handle, "_ZN19CPLL_DELAY_CHAIN_OPC1E15DEV_FAMILY_ENUM"));
    auto op = reinterpret_cast<OP>(dlsym(handle, "_ZN19CPLL_DELAY_CHAIN_OP47set_all_pll_delay_chains_for_basic_compensationEv"));
    // False means a missing export and leaves *result untouched; the operation's own answer
    // travels in *result.
    if (!ctor || !op)
        return false;
    // Raw zeroed storage in which the constructor builds the object. The class is not declared
    // here, so the compiler cannot check the size: the object must fit in 8 bytes with 8-byte
    // alignment. No destructor is called.
    alignas(8) unsigned char object[8] = {};
    ctor(object, family);
    *result = op(object);
    return true;
}

// Runs the stages in a fixed order: load the plug-ins, report what they registered, ask the
// delay-chain operation, then placement, configuration and the output files. Setting warnings and
// posted messages are printed last, when the runs can add no more. A return with k_exit_bad_input
// on the way leaves out that closing part.
int l_run(const OPTIONS& o, const sim::loaded_design* design, const sim::device* device)
{
    sim::initialize_messages();

    if (design && !o.quiet) {
        std::printf("Design: %s\n", o.design.empty() ? "(built-in default)" : o.design.c_str());
        for (const std::string& line : sim::design_summary(*design))
            std::printf("%s\n", line.c_str());
    }

    std::vector<LOADED> loaded;
    for (const char* lib : {"libclockseat.so", "libskewtrim.so", "libpadweave.so"}) {
        const auto path = l_find_library(o, lib);
        // RTLD_NOW resolves the library's function symbols here, so a missing one fails at load
        // and not in the middle of a run. RTLD_LOCAL keeps its symbols out of the global scope,
        // which is why later lookups go through the handle.
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "hostsim: cannot load %s: %s\n", path.c_str(), dlerror());
            return k_exit_bad_input;
        }
        loaded.push_back({h, lib});
    }

    if (!o.quiet) {
        std::printf("Loaded: ");
        for (size_t i = 0; i < loaded.size(); ++i)
            std::printf("%s%s", i ? ", " : "", loaded[i].name.c_str());
        std::printf("\n");
        const auto ids = sim::registered_message_ids();
        std::printf("Message ids registered: %zu\n", ids.size());
        for (const auto& r : ids)
            std::printf("    %u %s\n", r.id, l_kind_name(r.kind));
        std::printf("Memory tags:");
        for (const auto& t : sim::live_memory_tags())
            std::printf(" %s", t.c_str());
        std::printf("\n");
    }

    // These three families are asked whatever device the design names, and also under --quiet,
    // which suppresses just the printed answer.
    for (const int family : {15, 28, 29}) {
        bool result = false;
        if (!l_run_delay_chain(loaded[1].handle, family, &result)) {
            std::fprintf(stderr, "hostsim: libskewtrim does not export the delay-chain operation\n");
            return k_exit_bad_input;
        }
        if (!o.quiet)
            std::printf("Delay-chain basic compensation, family %d: %s\n", family, result ? "true" : "false");
    }

    // The device is null when the design file names none; then neither run takes place and the
    // report goes straight to the output files and messages.
    if (device != nullptr) {
        const sim::current_device_scope current(*device);
        // Filled by run_placement when a scripted entry is refused: the entry's index in the
        // script and the reason. That call still returns true, so a refusal has to be tested for
        // separately.
        std::optional<std::pair<size_t, std::string>> refused;
        if (o.only != "configuration" &&
            !hostsim::run_placement(loaded[0].handle, *design, *device, o.quiet, o.out_dir, &refused))
            return k_exit_bad_input;
        if (refused) {
            // The script, not the design, is wrong: said where it was written, as bad input.
            const std::string prefix = "scripted placement: ";
            std::string why = refused->second;
            // A starts-with test. "scripted placement: X" is cut to "X", because the source
            // printed in front already says where the entry stands, as in "hostsim: FILE:3: X".
            if (why.rfind(prefix, 0) == 0)
                why.erase(0, prefix.size());
            std::fflush(stdout);
            std::fprintf(stderr, "hostsim: %s: %s\n", o.placement_sources.at(refused->first).c_str(), why.c_str());
            return k_exit_bad_input;
        }
        // Comes after placement and works on the same design, so it meets the netlist as placement
        // left it.
        if (o.only != "placement" && !hostsim::run_configuration(*design, *device, o.out_dir, o.quiet))
            return k_exit_bad_input;
    }
    if (!o.out_dir.empty()) {
        const std::filesystem::path path = std::filesystem::path(o.out_dir) / "journal.txt";
        std::ofstream out(path);
        sim::write_journal(out);
        // One test after the writing also covers a file that did not open, since a stream in a
        // failed state ignores output.
        if (!out) {
            std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
            return k_exit_bad_input;
        }
        // The netlist as the runs left it (moved connections, rewritten parameters).
        if (design->netlist.top() != nullptr &&
            !hostsim::write_lines(o.out_dir, "netlist.txt", sim::netlist_text(*design->netlist.top())))
            return k_exit_bad_input;
    }

    // Settings are noted when a key is read, which can happen as late as the configuration run, so
    // the warnings wait until the runs are over.
    l_warn_settings();
    for (const auto& m : sim::journal().messages)
        l_print_message(m, 0);
    const size_t errors = sim::journal().count(MSG_POST_TYPE_ERROR);
    std::printf("hostsim: %zu error(s), %zu warning(s)\n", errors, sim::journal().count(MSG_POST_TYPE_WARNING));
    // The plug-ins stay loaded to the end of the process, as in the host.
    return errors ? k_exit_design_errors : k_exit_ok;
}

// Reads the design and fills the settings in the order --help gives, before any plug-in loads
// (most keys are read at load). Anything but k_exit_ok: bad input, reported.
int l_prepare(OPTIONS& o, sim::loaded_design* design, std::unique_ptr<sim::device>* device)
{
    std::string error;
    // An empty name selects the built-in text. That text is part of the program, so a failure to
    // load it is an internal error, while a failing user file is bad input.
    const bool loaded = o.design.empty() ? sim::load_design_text(k_default_design, design, &error)
                                         : sim::load_design_file(o.design, design, &error);
    if (!loaded) {
        std::fprintf(stderr, "hostsim: %s: %s\n", o.design.empty() ? "(built-in default)" : o.design.c_str(),
                     error.c_str());
        return o.design.empty() ? k_exit_internal_error : k_exit_bad_input;
    }
    if (!design->device.is_null()) {   // {} too: it names no generator
        *device = sim::make_device(design->device, &error);
        if (*device == nullptr) {
            std::fprintf(stderr, "hostsim: %s: %s\n", o.design.c_str(), error.c_str());
            return k_exit_bad_input;
        }
    }
    if (!o.placement.empty()) {
        // Replaces the design's own placement and fills the sources together, so the two lists
        // keep matching indexes.
        if (!hostsim::read_placement_file(o.placement, &design->placement, &o.placement_sources, &error)) {
            std::fprintf(stderr, "hostsim: %s\n", error.c_str());
            return k_exit_bad_input;
        }
    } else {
        // Walks the placement in its own order, so source i belongs to entry i. For design d.json
        // and cell "a/b" the source reads "d.json: /placement/a~1b".
        for (const auto& [cell, location] : design->placement)
            o.placement_sources.push_back(o.design + ": /placement" + l_pointer_level(cell));
    }
    for (const auto& [key, value] : design->settings)
        sim::settings_set(key, value);
    // Made before a plug-in loads, so an unusable directory ends the process early.
    // create_directories reports no error for a directory that already exists; the second test
    // confirms that the path really is a directory.
    if (!o.out_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.out_dir, ec);
        if (ec || !std::filesystem::is_directory(o.out_dir)) {
            std::fprintf(stderr, "hostsim: cannot make the output directory %s\n", o.out_dir.c_str());
            return k_exit_bad_input;
        }
    }
    if (!o.ini.empty() && !sim::settings_load_ini(o.ini, &error)) {
        std::fprintf(stderr, "hostsim: %s\n", error.c_str());
        return k_exit_bad_input;
    }
    // Applied last and in command-line order, so these override the design's settings and the ini
    // file. Unlike a bad environment entry, which --help says is skipped, a malformed pair here
    // stops the run.
    for (const auto& pair : o.settings) {
        if (!sim::settings_set_pair(pair, &error)) {
            std::fprintf(stderr, "hostsim: bad setting: %s\n", error.c_str());
            return k_exit_bad_input;
        }
    }
    return k_exit_ok;
}

} // namespace

int main(int argc, char** argv)
{
    OPTIONS o;
    std::string error;
    // The whole command line is parsed before --help is acted on, so a bad option next to --help
    // still ends with exit 2.
    if (!l_parse(argc, argv, &o, &error)) {
        std::fprintf(stderr, "hostsim: %s (try --help)\n", error.c_str());
        return k_exit_bad_input;
    }
    if (o.help) {
        std::fputs(k_usage, stdout);
        return k_exit_ok;
    }
    // Covers both preparation and run, so an exception from either becomes one "Internal Error"
    // line and exit 3. Stdout is flushed first, to put the report printed so far ahead of the
    // error.
    try {
        sim::loaded_design design;
        std::unique_ptr<sim::device> device;
        if (const int refused = l_prepare(o, &design, &device); refused != k_exit_ok)
            return refused;
        return l_run(o, &design, device.get());
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "Internal Error: %s (tag %s, %s:%d)\n", e.text().c_str(), e.tag().c_str(),
                     e.source().c_str(), e.line());
        return k_exit_internal_error;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "Internal Error: %s\n", e.what());
        return k_exit_internal_error;
    }
}
