// Writes the loader benchmark's large design (bench/large_design.h) to a file, for timing hostsim
// on it: make_large_design CELLS FILE.
#include "large_design.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long long cells = argc == 3 ? std::strtoull(argv[1], &end, 10) : 0;
    if (argc != 3 || end == argv[1] || *end != '\0') {
        std::fprintf(stderr, "usage: make_large_design CELLS FILE\n");
        return 2;
    }
    std::ofstream out(argv[2]);
    bench::write_large_design(out, cells);
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_large_design: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
