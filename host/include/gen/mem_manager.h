// Memory segments: the host's allocators. Objects made "on a segment" are still plain C++
// objects, freed with delete by whoever owns them; the segment only says where they were made.
#pragma once

class MEM_SEGMENT;

class MEM_MANAGER {
public:
    // The process's default segment; the same object on every call, never null.
    static MEM_SEGMENT* get_default_segment();
};
