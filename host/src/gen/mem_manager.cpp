#include <gen/mem_manager.h>

class MEM_SEGMENT {};

MEM_SEGMENT* MEM_MANAGER::get_default_segment()
{
    static MEM_SEGMENT segment;
    return &segment;
}
