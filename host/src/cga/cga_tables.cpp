// The field tables and the enum translators, all made from the .def tables.
#include <cga/cga_data_enums.h>
#include <cga/cga_param_enums.h>
#include <msg/msg_internal_error.h>
#include <sim/parameters.h>

#include <cctype>
#include <map>
#include <unordered_map>

// These three macros turn each enumeration of the .def file into one ztl_get_translator
// specialisation. BEGIN opens the function and the row list, each VALUE adds a {number, name} row,
// and END closes the list and returns the static object. The .def file must keep that order, or
// the braces do not match.
#define CGA_PARAM_ENUM_BEGIN(TYPE, PREFIX)                                                                   \
    template <>                                                                                               \
    const ZTL_ENUM_TRANSLATOR<TYPE>& ztl_get_translator<TYPE>()                                               \
    {                                                                                                         \
        static const ZTL_ENUM_TRANSLATOR<TYPE> translator(#TYPE, #PREFIX, {
#define CGA_PARAM_ENUM_VALUE(NAME, NUMBER) {NUMBER, #NAME},
#define CGA_PARAM_ENUM_END(TYPE)                                                                             \
    });                                                                                                       \
    return translator;                                                                                        \
    }
#include <cga/cga_param_enums.def>
#undef CGA_PARAM_ENUM_BEGIN
#undef CGA_PARAM_ENUM_VALUE
#undef CGA_PARAM_ENUM_END

namespace {

template <typename E>
const ZTL_ENUM_TRANSLATOR_BASE* l_values()
{
    return &ztl_get_translator<E>();
}
// A row of cga_enum_data.def with the type void gets a null translator, meaning no named values.
// l_write then skips its value check and l_parse accepts any number that fits an int.
template <>
const ZTL_ENUM_TRANSLATOR_BASE* l_values<void>()
{
    return nullptr;
}

// Indexed by CGA_DATA_KIND, so the order must follow that enumeration. The names array in
// parameter_kind_name depends on the same order.
const char* const k_kind_prefix[] = {"BOOL", "INT", "UINT", "ENUM", "TIME", "BITVEC", "STRING"};

[[noreturn]] void l_table_error(const std::string& text)
{
    MSG_INTERNAL_ERROR::report(text.c_str(), "CGA", "host/src/cga/cga_tables", __LINE__);
}

std::string l_upper(const char* text)
{
    std::string s(text);
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// X is redefined before each include, which is how a row gets the kind of the table it stands in.
// The checks after the list stop at the first row that breaks a rule, so no caller receives an
// inconsistent table.
std::vector<sim::parameter_field> l_build_fields()
{
    std::vector<sim::parameter_field> fields = {
#define X(NAME, NUMBER, TEXT) {CGA_BOOL_DATA, NUMBER, TEXT, #NAME, nullptr},
#include <cga/cga_bool_data.def>
#undef X
#define X(NAME, NUMBER, TEXT) {CGA_INT_DATA, NUMBER, TEXT, #NAME, nullptr},
#include <cga/cga_int_data.def>
#undef X
#define X(NAME, NUMBER, TEXT) {CGA_UINT_DATA, NUMBER, TEXT, #NAME, nullptr},
#include <cga/cga_uint_data.def>
#undef X
#define X(NAME, NUMBER, TEXT, TYPE) {CGA_ENUM_DATA, NUMBER, TEXT, #NAME, l_values<TYPE>()},
#include <cga/cga_enum_data.def>
#undef X
#define X(NAME, NUMBER, TEXT) {CGA_TIME_DATA, NUMBER, TEXT, #NAME, nullptr},
#include <cga/cga_time_data.def>
#undef X
#define X(NAME, NUMBER, TEXT) {CGA_BITVEC_DATA, NUMBER, TEXT, #NAME, nullptr},
#include <cga/cga_bitvec_data.def>
#undef X
#define X(NAME, NUMBER, TEXT) {CGA_STRING_DATA, NUMBER, TEXT, #NAME, nullptr},
#include <cga/cga_string_data.def>
#undef X
    };
    // Ids are unique over all kinds, not only within one, so that a number read in a journal or a
    // design file names one field.
    std::map<int, const char*> ids;
    // Names must be unique over all kinds as well, because find_parameter(name) is not given a
    // kind.
    std::map<std::string, const char*> names;
    for (const sim::parameter_field& f : fields) {
        // A failed emplace leaves the earlier entry in place, so ids[f.id] still names the first
        // of the two fields.
        if (!ids.emplace(f.id, f.name).second)
            l_table_error(std::string("two fields with id ") + std::to_string(f.id) + ": " + ids[f.id] + ", " + f.name);
        if (!names.emplace(f.name, f.name).second)
            l_table_error(std::string("two fields named ") + f.name);
        // Two names that differ only in case ("io_standard", "IO_STANDARD") would make one
        // enumerator: the later one carries a qualifier between the kind and the name.
        const std::string kind = std::string("CGA_") + k_kind_prefix[f.kind] + "_";
        // A bool field named "fast_mode" must have the enumerator CGA_BOOL_FAST_MODE, unless it is
        // a qualified one.
        const std::string expected = kind + l_upper(f.name);
        const std::string enumerator = f.enumerator;
        const std::string tail = "_" + l_upper(f.name);
        // For "io_standard" as an enumeration field, kind is "CGA_ENUM_" (9 characters) and tail
        // is "_IO_STANDARD" (12). CGA_ENUM_X_IO_STANDARD has 22, more than 21, and passes. The
        // strict comparison demands at least one qualifier character and keeps prefix and tail
        // from overlapping.
        const bool qualified = enumerator.size() > kind.size() + tail.size() && enumerator.rfind(kind, 0) == 0 &&
                               enumerator.compare(enumerator.size() - tail.size(), tail.size(), tail) == 0;
        if (expected != enumerator && !qualified)
            l_table_error(enumerator + " should be " + expected);
    }
    return fields;
}

// Each FIELD type has its own static, filled on the first call with the rows of its kind. That
// call runs parameter_fields(), so l_build_fields must not ask for one of these translators: it
// would re-enter a static that is still being initialised.
template <typename FIELD>
const ZTL_ENUM_TRANSLATOR<FIELD>& l_field_translator(const char* type_name)
{
    static const ZTL_ENUM_TRANSLATOR<FIELD> translator = [&] {
        std::vector<std::pair<int, const char*>> rows;
        for (const sim::parameter_field& f : sim::parameter_fields())
            if (f.kind == CGA_FIELD_KIND<FIELD>::kind)
                rows.emplace_back(f.id, f.name);
        return ZTL_ENUM_TRANSLATOR<FIELD>(type_name, "", std::move(rows));
    }();
    return translator;
}

} // namespace

// Gives the field enumerations the same ztl_get_translator entry as the parameter enumerations
// above, but with rows picked from the checked table at run time.
#define CGA_FIELD_TRANSLATOR(TYPE)                                                                           \
    template <>                                                                                               \
    const ZTL_ENUM_TRANSLATOR<TYPE>& ztl_get_translator<TYPE>()                                               \
    {                                                                                                         \
        return l_field_translator<TYPE>(#TYPE);                                                               \
    }
CGA_FIELD_TRANSLATOR(CGA_BOOL_DATA_ENUM)
CGA_FIELD_TRANSLATOR(CGA_INT_DATA_ENUM)
CGA_FIELD_TRANSLATOR(CGA_UINT_DATA_ENUM)
CGA_FIELD_TRANSLATOR(CGA_ENUM_DATA_ENUM)
CGA_FIELD_TRANSLATOR(CGA_TIME_DATA_ENUM)
CGA_FIELD_TRANSLATOR(CGA_BITVEC_DATA_ENUM)
CGA_FIELD_TRANSLATOR(CGA_STRING_DATA_ENUM)
#undef CGA_FIELD_TRANSLATOR

namespace sim {

const char* parameter_kind_name(CGA_DATA_KIND kind)
{
    static const char* const names[] = {"bool", "int", "uint", "enum", "time", "bitvec", "string"};
    // The cast turns a negative kind into a large number, so one comparison covers both ends of
    // the range.
    return unsigned(kind) < std::size(names) ? names[kind] : "?";
}

// Built and checked once, on first use, and const from then on. Both find_parameter indexes and
// their callers keep pointers to its elements, so the vector must not be changed or rebuilt.
const std::vector<parameter_field>& parameter_fields()
{
    static const std::vector<parameter_field> fields = l_build_fields();
    return fields;
}

// The match is exact, including case. The view is copied into a string because the map is keyed by
// std::string.
const parameter_field* find_parameter(std::string_view name)
{
    static const std::unordered_map<std::string, const parameter_field*> by_name = [] {
        std::unordered_map<std::string, const parameter_field*> m;
        for (const parameter_field& f : parameter_fields())
            m.emplace(f.name, &f);
        return m;
    }();
    const auto it = by_name.find(std::string(name));
    return it == by_name.end() ? nullptr : it->second;
}

// The kind is part of the key: the id of a bool field asked for as CGA_INT_DATA gives null, which
// l_write reports as "no such field".
const parameter_field* find_parameter(CGA_DATA_KIND kind, int id)
{
    static const std::map<std::pair<int, int>, const parameter_field*> by_id = [] {
        std::map<std::pair<int, int>, const parameter_field*> m;
        for (const parameter_field& f : parameter_fields())
            m.emplace(std::make_pair(int(f.kind), f.id), &f);
        return m;
    }();
    const auto it = by_id.find({int(kind), id});
    return it == by_id.end() ? nullptr : it->second;
}

} // namespace sim
