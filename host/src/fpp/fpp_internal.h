// Helpers of the placer models' sources: internal errors of their own checks (tag "FPP") and
// membership in the short lists the models keep.
#pragma once

#include <msg/msg_internal_error.h>

#include <algorithm>
#include <vector>

[[noreturn]] inline void fpp_internal_error(const char* text, const char* source, int line)
{
    MSG_INTERNAL_ERROR::report(text, "FPP", source, line);
}

template <typename T>
bool fpp_contains(const std::vector<T>& items, const T& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}
