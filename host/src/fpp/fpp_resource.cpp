/*
 * Builds the four kinds of resource and tests whether one can supply a requested value. Each
 * factory allocates its object with new, fills the fields that its kind uses and returns the raw
 * pointer. The test later switches on the kind to choose which of those fields to compare.
 */
#include <fpp/fpp_resource.h>

#include <algorithm>

FPP_RESOURCE* FPP_RESOURCE::create_simple(FPP_SYMBOL symbol, FPP_VAL value, int capacity, int weight)
{
    auto* resource = new FPP_RESOURCE(SIMPLE, symbol);
    resource->m_value = value;
    resource->m_capacity = capacity;
    resource->m_weight = weight;
    return resource;
}

FPP_RESOURCE* FPP_RESOURCE::create_constant(FPP_SYMBOL symbol, FPP_VAL value, int count)
{
    auto* resource = new FPP_RESOURCE(CONSTANT, symbol);
    resource->m_value = value;
    // The count shares the capacity field, and the device dump prints it back as count=.
    resource->m_capacity = count;
    return resource;
}

FPP_RESOURCE* FPP_RESOURCE::create_range(FPP_SYMBOL symbol, int low, int high, int capacity)
{
    auto* resource = new FPP_RESOURCE(RANGE, symbol);
    resource->m_low = low;
    resource->m_high = high;
    resource->m_capacity = capacity;
    return resource;
}

FPP_RESOURCE* FPP_RESOURCE::create_option(FPP_SYMBOL symbol, const std::vector<FPP_VAL>& options, int capacity)
{
    auto* resource = new FPP_RESOURCE(OPTION, symbol);
    resource->m_options = options;
    resource->m_capacity = capacity;
    return resource;
}

bool FPP_RESOURCE::offers(const FPP_VAL& value) const
{
    // Null asks for no particular value, so every kind accepts it.
    if (value.is_null())
        return true;
    switch (m_kind) {
    case SIMPLE:
    case CONSTANT:
        return m_value == value;
    case RANGE:
        // Both bounds are inclusive: 2 to 5 accepts 2 and 5 but not 6. The is_int test must come
        // first, because as_int raises an internal error for a symbol.
        return value.is_int() && m_low <= value.as_int() && value.as_int() <= m_high;
    case OPTION:
        return std::find(m_options.begin(), m_options.end(), value) != m_options.end();
    }
    return false;
}
