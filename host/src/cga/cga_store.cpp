// The one parameter store of the atoms, and the three ways onto it: by field id
// (CGA_INTERFACE, CUT_ATOM_SAFE_SET), by interned name (CDB_ATOM_DYNAMIC) and by text (sim).
#include <cga/cdb_atom_dynamic.h>
#include <cga/cga_interface.h>
#include <cut/cut_atom_safe_set.h>
#include <msg/msg_internal_error.h>
#include <sim/journal.h>
#include <sim/parameters.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>

namespace {

// Enumeration values are held as int, like integers; the kind in the key tells them apart.
using VALUE = std::variant<bool, int, unsigned, BIG_TIME, ZTL_BOOL_VECTOR, std::string>;
using KEY = std::pair<int, int>;   // (kind, field id)

// Holds what is kept for one atom. The map contains only fields that were written or copied in, so
// a missing key is how readers tell "never set" from a stored false, 0 or empty string.
struct ATOM_RECORD {
    std::map<KEY, VALUE> values;
    // Made by the first CDB_ATOM_DYNAMIC::of and owned here, so a pointer handed out dies with the
    // record in parameters_forget or parameters_reset.
    std::unique_ptr<CDB_ATOM_DYNAMIC> view;
    // Serves only the fallback name "atom#N". record() numbers a new record at once, starting from
    // 1, so 0 is never seen by its callers.
    unsigned number = 0;
};

// Records are keyed by the atom's address alone, so the store does not notice when an atom is
// deleted. parameters_forget has to be called before the address is used again, or the next atom
// there starts with the old values.
struct STORE {
    std::unordered_map<const CDB_ATOM_NODE*, ATOM_RECORD> atoms;
    unsigned next_number = 1;
    std::function<std::string(const CDB_ATOM_NODE*)> namer;

    // Creates the record on demand. The reference stays good while other atoms are added, since
    // unordered_map does not move its elements on a rehash. An atom that was forgotten and comes
    // back gets a new number, because next_number does not step back.
    ATOM_RECORD& record(const CDB_ATOM_NODE* atom)
    {
        auto [it, added] = atoms.try_emplace(atom);
        if (added)
            it->second.number = next_number++;
        return it->second;
    }
    // The lookup for readers: it leaves no record behind for an unknown atom, so a plain query
    // does not use up a number.
    const ATOM_RECORD* find(const CDB_ATOM_NODE* atom) const
    {
        const auto it = atoms.find(atom);
        return it == atoms.end() ? nullptr : &it->second;
    }
};

STORE& l_store()
{
    static STORE store;
    return store;
}

// MSG_INTERNAL_ERROR::report does not return (l_fail depends on that), so code after a call may
// take the condition as true. The caller passes its own line, because __LINE__ in here would name
// this function each time.
void l_require(bool condition, const char* text, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(text, "CGA", "host/src/cga/cga_store", line);
}

[[noreturn]] void l_fail(const std::string& text, int line)
{
    MSG_INTERNAL_ERROR::report(text.c_str(), "CGA", "host/src/cga/cga_store", line);
}

// Without a namer this goes through record(), which creates what it does not find. A refused first
// write, for example, leaves the atom with a number and an empty record.
std::string l_atom_name(const CDB_ATOM_NODE* atom)
{
    STORE& store = l_store();
    if (store.namer)
        return store.namer(atom);
    return "atom#" + std::to_string(store.record(atom).number);
}

void l_note(const std::string& text)
{
    sim::journal().note("parameter", text);
}

// std::get throws when the held alternative does not fit the kind, so kind must be the one the
// value was made for. field may be null; only enumerations use it, printing the value's name if
// there is one and otherwise its number.
std::string l_value_text(CGA_DATA_KIND kind, const sim::parameter_field* field, const VALUE& value)
{
    switch (kind) {
    case CGA_BOOL_DATA: return std::get<bool>(value) ? "true" : "false";
    case CGA_INT_DATA: return std::to_string(std::get<int>(value));
    case CGA_UINT_DATA: return std::to_string(std::get<unsigned>(value));
    case CGA_ENUM_DATA: {
        const int v = std::get<int>(value);
        const char* name = field && field->values ? field->values->find_name(v) : nullptr;
        return name ? name : std::to_string(v);
    }
    case CGA_TIME_DATA: return std::get<BIG_TIME>(value).to_string();
    case CGA_BITVEC_DATA: return std::get<ZTL_BOOL_VECTOR>(value).to_string();
    case CGA_STRING_DATA: return "\"" + std::get<std::string>(value) + "\"";
    }
    return "?";
}

// Every write of every route ends here. how is added to the journal line (the route's remark).
std::set<std::pair<int, int>>& l_refused_fields()
{
    // Holds (kind, field id) pairs put in by sim::parameters_refuse_writes. The set lives outside
    // STORE, so parameters_reset has to clear it separately.
    static std::set<std::pair<int, int>> refused;
    return refused;
}

// Decides, journals, then stores. A refused write also gets its journal line and leaves the
// earlier value as it was. Only parameters_copy fills a record without passing through here, so a
// new check added here does not apply to copied values.
bool l_write(const CDB_ATOM_NODE* atom, CGA_DATA_KIND kind, int id, VALUE value, const std::string& how)
{
    const sim::parameter_field* field = sim::find_parameter(kind, id);
    const char* refusal = nullptr;
    // The null test has to stay first, since the enumeration test further down dereferences field.
    // The first reason that applies is the one reported.
    if (field == nullptr)
        refusal = "no such field";
    else if (l_refused_fields().count({int(kind), id}) != 0)
        refusal = "refused by the test";
    else if (kind == CGA_ENUM_DATA && field->values && !field->values->knows_value(std::get<int>(value)))
        refusal = "not a value of the field";
    else if (kind == CGA_TIME_DATA && !std::get<BIG_TIME>(value).is_valid())
        refusal = "a time without unit";
    // The text must be made now: value is moved into the store at the end. field can still be null
    // at this point, which l_value_text allows.
    const std::string text = l_value_text(kind, field, value);
    const std::string where = std::string(sim::parameter_kind_name(kind)) + " " + std::to_string(id);
    // With no namer, writing 5 to an unknown enumeration field 12 notes "atom#1: refused enum 12 =
    // 5 (no such field)". An accepted integer 4 for a field called n with id 12 notes "atom#1: n
    // [int 12] = 4".
    if (refusal) {
        l_note(l_atom_name(atom) + ": refused " + where + " = " + text + " (" + refusal + ")" + how);
        return false;
    }
    l_note(l_atom_name(atom) + ": " + field->name + " [" + where + "] = " + text + how);
    // operator[] makes the entry or overwrites the earlier value; the old value survives only in
    // earlier journal lines.
    l_store().record(atom).values[{kind, id}] = std::move(value);
    return true;
}

// Null means that the atom has no record or the field was never set. Otherwise the pointer leads
// into the record's map: a later write of the same field changes what it shows, and forgetting the
// atom or copying over it leaves it dangling.
const VALUE* l_read(const CDB_ATOM_NODE* atom, CGA_DATA_KIND kind, int id)
{
    const ATOM_RECORD* record = l_store().find(atom);
    if (record == nullptr)
        return nullptr;
    const auto it = record->values.find({kind, id});
    return it == record->values.end() ? nullptr : &it->second;
}

// The kind follows from the enumeration type of field, and T must be the type stored for that kind
// or std::get throws. If the field is not set, *out keeps its content, so a caller can load a
// default beforehand, as CUT_ATOM_IO::get_rzq_id does with -1.
template <typename T, typename FIELD>
bool l_get(const CDB_ATOM_NODE* atom, FIELD field, T* out)
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    l_require(out != nullptr, "value != nullptr", __LINE__);
    const VALUE* value = l_read(atom, CGA_FIELD_KIND<FIELD>::kind, field);
    if (value == nullptr)
        return false;
    *out = std::get<T>(*value);
    return true;
}

// T comes from the argument alone and fixes the variant alternative. The parameter types of the
// public setters are what keep it in step with the field's kind, and with the std::get in l_get.
template <typename T, typename FIELD>
bool l_set(const CDB_ATOM_NODE* atom, FIELD field, const T& value, const std::string& how = "")
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    return l_write(atom, CGA_FIELD_KIND<FIELD>::kind, field, VALUE(std::in_place_type<T>, value), how);
}

// The field a dynamic-view operation names; kind -1 accepts any kind.
const sim::parameter_field& l_named_field(const ZSYM& parameter, int kind)
{
    const ZSYM_SCOPED_SYMBOL<CGA_PARAM_NAMESPACE> checked(parameter);
    const sim::parameter_field* field = sim::find_parameter(parameter.cname());
    // An unknown name or a wrong kind is an internal error on this route, while
    // parameters_set_text hands an unknown name back as an error text.
    if (field == nullptr)
        l_fail(std::string("unknown generic-atom parameter \"") + parameter.cname() + "\"", __LINE__);
    if (kind >= 0 && field->kind != kind)
        l_fail(std::string("parameter ") + field->name + " is of kind " + sim::parameter_kind_name(field->kind) +
                   ", not " + sim::parameter_kind_name(CGA_DATA_KIND(kind)),
               __LINE__);
    return *field;
}

// An unset parameter reads as T(), that is false or 0. A caller that must tell this from a stored
// false or 0 has to ask has_parameter_value.
template <typename T>
T l_named_read(const CDB_ATOM_NODE* atom, const ZSYM& parameter, CGA_DATA_KIND kind)
{
    const sim::parameter_field& field = l_named_field(parameter, kind);
    const VALUE* value = l_read(atom, kind, field.id);
    return value ? std::get<T>(*value) : T();
}

// Takes decimal or 0x digits with an optional sign and requires the whole text to be used up.
// "-0x10" loses its sign, then its prefix, reads "10" in base 16 as 16 and returns -16. "12a"
// stops at the letter and gives nothing, as does a number too large for long long.
std::optional<long long> l_parse_integer(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // from_chars does not accept a 0x prefix itself, so it is cut off here. A bare "0x" is too
    // short for this test, stays in base 10 and fails at the x. A leading zero alone does not mean
    // octal: "010" is ten.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -v : v;
}

std::string l_lower(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns the value in the alternative that belongs to the field's kind, as l_write and
// l_value_text expect. On failure the result is empty and error is filled; on success error is not
// touched. Success here does not mean the write will be accepted, as l_write makes its own checks.
std::optional<VALUE> l_parse(const sim::parameter_field& field, std::string_view text, std::string& error)
{
    const std::string shown = "\"" + std::string(text) + "\"";
    switch (field.kind) {
    case CGA_BOOL_DATA: {
        const std::string t = l_lower(text);
        if (t == "on" || t == "true" || t == "1")
            return VALUE(std::in_place_type<bool>, true);
        if (t == "off" || t == "false" || t == "0")
            return VALUE(std::in_place_type<bool>, false);
        error = shown + " is not a boolean";
        return std::nullopt;
    }
    case CGA_INT_DATA: {
        const std::optional<long long> v = l_parse_integer(text);
        // The range is tested in long long before narrowing. With a 32-bit int, "3000000000" is
        // refused here but accepted for an unsigned field, whose limit is 4294967295; "-1" is
        // refused there instead of wrapping round.
        if (v && *v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max())
            return VALUE(std::in_place_type<int>, int(*v));
        error = shown + " is not an integer";
        return std::nullopt;
    }
    case CGA_UINT_DATA: {
        const std::optional<long long> v = l_parse_integer(text);
        if (v && *v >= 0 && *v <= std::numeric_limits<unsigned>::max())
            return VALUE(std::in_place_type<unsigned>, unsigned(*v));
        error = shown + " is not an unsigned integer";
        return std::nullopt;
    }
    case CGA_ENUM_DATA: {
        // Names are tried before numbers. A number passes if the field has no named values or if
        // it is one of them, so where 2 is a known value its name, "2" and "0x2" all store the
        // same int.
        if (field.values) {
            if (const std::optional<int> v = field.values->find_value(text))
                return VALUE(std::in_place_type<int>, *v);
        }
        const std::optional<long long> v = l_parse_integer(text);
        if (v && *v >= std::numeric_limits<int>::min() && *v <= std::numeric_limits<int>::max() &&
            (field.values == nullptr || field.values->knows_value(int(*v))))
            return VALUE(std::in_place_type<int>, int(*v));
        error = shown + " is not a value of " + (field.values ? field.values->type_name() : "an enumeration");
        return std::nullopt;
    }
    case CGA_TIME_DATA: {
        BIG_TIME t;
        if (t.set_time(std::string(text), true))
            return VALUE(std::in_place_type<BIG_TIME>, t);
        error = shown + " is not a time or a frequency";
        return std::nullopt;
    }
    case CGA_BITVEC_DATA: {
        // all_of is true for an empty range, so an empty text is accepted as a bit text too.
        if (std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '1'; })) {
            ZTL_BOOL_VECTOR bits;
            bits = std::string(text).c_str();
            return VALUE(std::in_place_type<ZTL_BOOL_VECTOR>, std::move(bits));
        }
        error = shown + " is not a bit text";
        return std::nullopt;
    }
    // Taken as it stands, empty or not. The quotes that l_value_text prints are not removed here,
    // so a dumped string fed back with them would be stored with them.
    case CGA_STRING_DATA: return VALUE(std::in_place_type<std::string>, std::string(text));
    }
    error = "unknown kind";
    return std::nullopt;
}

} // namespace

// ---- by field id ----

bool CGA_INTERFACE::get_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM field, bool* value) const
{
    return l_get(atom, field, value);
}
bool CGA_INTERFACE::set_bool_data(const CDB_ATOM_NODE* atom, CGA_BOOL_DATA_ENUM field, bool value)
{
    return l_set(atom, field, value);
}
bool CGA_INTERFACE::get_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field, int* value) const
{
    return l_get(atom, field, value);
}
bool CGA_INTERFACE::set_int_data(const CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field, int value)
{
    return l_set(atom, field, value);
}
bool CGA_INTERFACE::get_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM field, unsigned* value) const
{
    return l_get(atom, field, value);
}
bool CGA_INTERFACE::set_uint_data(const CDB_ATOM_NODE* atom, CGA_UINT_DATA_ENUM field, unsigned value)
{
    return l_set(atom, field, value);
}
bool CGA_INTERFACE::get_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, ZTL_ENUM_BASE* holder) const
{
    // l_get only sees the address of the local int below, so the holder needs its own check. It is
    // changed only after a successful read.
    l_require(holder != nullptr, "value != nullptr", __LINE__);
    int value = 0;
    if (!l_get(atom, field, &value))
        return false;
    holder->set_int_value(value);
    return true;
}
bool CGA_INTERFACE::set_enum_data(const CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, int value)
{
    return l_set(atom, field, value);
}
bool CGA_INTERFACE::get_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM field, BIG_TIME* value) const
{
    return l_get(atom, field, value);
}
bool CGA_INTERFACE::set_time_data(const CDB_ATOM_NODE* atom, CGA_TIME_DATA_ENUM field, const BIG_TIME& value)
{
    return l_set(atom, field, value);
}
bool CGA_INTERFACE::get_bitvec_data(const CDB_ATOM_NODE* atom, CGA_BITVEC_DATA_ENUM field, ZTL_BOOL_VECTOR* value) const
{
    return l_get(atom, field, value);
}
bool CGA_INTERFACE::set_bitvec_data(const CDB_ATOM_NODE* atom, CGA_BITVEC_DATA_ENUM field, const ZTL_BOOL_VECTOR& value)
{
    return l_set(atom, field, value);
}
bool CGA_INTERFACE::get_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM field, std::string* value) const
{
    return l_get(atom, field, value);
}
bool CGA_INTERFACE::set_string_data(const CDB_ATOM_NODE* atom, CGA_STRING_DATA_ENUM field, const std::string& value)
{
    return l_set(atom, field, value);
}

// Does not ask whether such a field exists: an unknown id, or an id given with the wrong kind,
// just answers false.
bool CGA_INTERFACE::has_data(const CDB_ATOM_NODE* atom, CGA_DATA_KIND kind, int field) const
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    return l_read(atom, kind, field) != nullptr;
}

CGA_INTERFACE* cga_current_interface()
{
    static CGA_INTERFACE interface;
    return &interface;
}

// Differs from set_enum_data in that a null atom is journalled and answered with false instead of
// being an internal error. flag changes nothing but the remark in the journal line.
bool CUT_ATOM_SAFE_SET::safe_set_enum_data(CDB_ATOM_NODE* atom, CGA_ENUM_DATA_ENUM field, int value, bool flag)
{
    const std::string how = flag ? " (safe set, true)" : " (safe set, false)";
    if (atom == nullptr) {
        l_note("no atom: refused enum " + std::to_string(field) + " = " + std::to_string(value) + how);
        return false;
    }
    return l_set(atom, field, value, how);
}

bool CUT_ATOM_SAFE_SET::safe_set_int_data(CDB_ATOM_NODE* atom, CGA_INT_DATA_ENUM field, int value, bool flag)
{
    const std::string how = flag ? " (safe set, true)" : " (safe set, false)";
    if (atom == nullptr) {
        l_note("no atom: refused int " + std::to_string(field) + " = " + std::to_string(value) + how);
        return false;
    }
    return l_set(atom, field, value, how);
}

// ---- by interned name ----

CDB_ATOM_DYNAMIC* CDB_ATOM_DYNAMIC::of(CDB_ATOM_NODE* atom)
{
    // Has to come before record(), which would create a record for the null key.
    if (atom == nullptr)
        return nullptr;
    ATOM_RECORD& record = l_store().record(atom);
    // Later calls return the same view until the record goes. Asking for a view creates the record
    // even if no parameter is ever set.
    if (!record.view)
        record.view = std::make_unique<CDB_ATOM_DYNAMIC>(atom);
    return record.view.get();
}

const CDB_ATOM_DYNAMIC* CDB_ATOM_DYNAMIC::of(const CDB_ATOM_NODE* atom)
{
    // The view only hands the atom back as const from a const view.
    return of(const_cast<CDB_ATOM_NODE*>(atom));
}

bool CDB_ATOM_DYNAMIC::has_parameter_value(const ZSYM& parameter) const
{
    const sim::parameter_field& field = l_named_field(parameter, -1);
    return l_read(m_atom, field.kind, field.id) != nullptr;
}

// A value without a name comes back as its decimal number, which set_enum_parameter_value accepts
// again for a parameter that has no named values. An unset parameter gives a default ZSYM.
ZSYM CDB_ATOM_DYNAMIC::get_enum_parameter_value(const ZSYM& parameter) const
{
    const sim::parameter_field& field = l_named_field(parameter, CGA_ENUM_DATA);
    const VALUE* value = l_read(m_atom, CGA_ENUM_DATA, field.id);
    if (value == nullptr)
        return ZSYM();
    return ZSYM::use(CGA_ENUM_DATA_VALUE_NAMESPACE::name_space(), l_value_text(CGA_ENUM_DATA, &field, *value));
}

bool CDB_ATOM_DYNAMIC::get_bool_parameter_value(const ZSYM& parameter) const
{
    return l_named_read<bool>(m_atom, parameter, CGA_BOOL_DATA);
}

int CDB_ATOM_DYNAMIC::get_int_parameter_value(const ZSYM& parameter) const
{
    return l_named_read<int>(m_atom, parameter, CGA_INT_DATA);
}

unsigned CDB_ATOM_DYNAMIC::get_uint_parameter_value(const ZSYM& parameter) const
{
    return l_named_read<unsigned>(m_atom, parameter, CGA_UINT_DATA);
}

bool CDB_ATOM_DYNAMIC::set_enum_parameter_value(const ZSYM& parameter, const ZSYM& value)
{
    const sim::parameter_field& field = l_named_field(parameter, CGA_ENUM_DATA);
    const ZSYM_SCOPED_SYMBOL<CGA_ENUM_DATA_VALUE_NAMESPACE> checked(value);
    // A parameter with named values takes only its names; one without takes decimal numbers.
    std::string error;
    std::optional<VALUE> parsed;
    // l_parse alone would also take the number of a named value, so knows() is what keeps "2" out
    // when the parameter has names. If the test fails, parsed stays empty and the refusal is
    // journalled here, because l_write is not reached.
    if (field.values == nullptr || field.values->knows(value.cname()))
        parsed = l_parse(field, value.cname(), error);
    if (!parsed) {
        l_note(l_atom_name(m_atom) + ": refused " + field.name + " = " + value.cname() + " (not a value of the field)");
        return false;
    }
    return l_write(m_atom, CGA_ENUM_DATA, field.id, *parsed, "");
}

// The name is only turned into the field id. The value lands under the same key that CGA_INTERFACE
// uses, so a write by either route is seen by the other.
bool CDB_ATOM_DYNAMIC::set_bool_parameter_value(const ZSYM& parameter, bool value)
{
    const sim::parameter_field& field = l_named_field(parameter, CGA_BOOL_DATA);
    return l_write(m_atom, CGA_BOOL_DATA, field.id, VALUE(std::in_place_type<bool>, value), "");
}

bool CDB_ATOM_DYNAMIC::set_int_parameter_value(const ZSYM& parameter, int value)
{
    const sim::parameter_field& field = l_named_field(parameter, CGA_INT_DATA);
    return l_write(m_atom, CGA_INT_DATA, field.id, VALUE(std::in_place_type<int>, value), "");
}

bool CDB_ATOM_DYNAMIC::set_uint_parameter_value(const ZSYM& parameter, unsigned value)
{
    const sim::parameter_field& field = l_named_field(parameter, CGA_UINT_DATA);
    return l_write(m_atom, CGA_UINT_DATA, field.id, VALUE(std::in_place_type<unsigned>, value), "");
}

// ---- the simulation's side ----

namespace sim {

// Has two sorts of failure. An unknown name or unreadable text is described in *error and leaves
// no journal line; a refusal by l_write leaves reason empty, so *error is just "refused" and the
// cause stands in the journal. error may be null and is not touched on success.
bool parameters_set_text(const CDB_ATOM_NODE* atom, std::string_view name, std::string_view text, std::string* error)
{
    l_require(atom != nullptr, "atom != nullptr", __LINE__);
    std::string reason;
    const parameter_field* field = find_parameter(name);
    std::optional<VALUE> value;
    if (field == nullptr)
        reason = "no parameter named \"" + std::string(name) + "\"";
    else
        value = l_parse(*field, text, reason);
    if (value && l_write(atom, field->kind, field->id, std::move(*value), ""))
        return true;
    if (error)
        *error = reason.empty() ? "refused" : reason;
    return false;
}

std::vector<std::string> parameters_dump(const CDB_ATOM_NODE* atom)
{
    std::vector<std::string> lines;
    if (const ATOM_RECORD* record = l_store().find(atom)) {
        for (const auto& [key, value] : record->values) {
            // The result is not tested for null: l_write admits only fields that find_parameter
            // knows, and parameters_copy takes its values from such records.
            const parameter_field* field = find_parameter(CGA_DATA_KIND(key.first), key.second);
            lines.push_back(std::string(field->name) + " = " + l_value_text(field->kind, field, value));
        }
    }
    // The map is ordered by kind and id; sorting the finished lines puts them in order of their
    // text instead.
    std::sort(lines.begin(), lines.end());
    return lines;
}

size_t parameters_count(const CDB_ATOM_NODE* atom)
{
    const ATOM_RECORD* record = l_store().find(atom);
    return record ? record->values.size() : 0;
}

void parameters_forget(const CDB_ATOM_NODE* atom)
{
    STORE& store = l_store();
    const auto it = store.atoms.find(atom);
    if (it == store.atoms.end())
        return;
    // The note has to precede the erase: it counts the values, and without a namer l_atom_name
    // would otherwise make a new record with a new number.
    l_note(l_atom_name(atom) + ": parameters forgotten (" + std::to_string(it->second.values.size()) + ")");
    store.atoms.erase(it);
}

// Replaces the target's values as a whole and does not merge: a field set only on the target is
// gone afterwards, and a source without a record empties it. The target keeps its view and number.
// Refusals set by parameters_refuse_writes do not apply.
void parameters_copy(const CDB_ATOM_NODE* from, const CDB_ATOM_NODE* to)
{
    l_require(from != nullptr && to != nullptr, "from != nullptr && to != nullptr", __LINE__);
    if (from == to)
        return;
    STORE& store = l_store();
    const ATOM_RECORD* source = store.find(from);
    std::map<KEY, VALUE> values = source ? source->values : std::map<KEY, VALUE>();
    const size_t n = values.size();
    store.record(to).values = std::move(values);
    l_note(l_atom_name(to) + ": parameters copied from " + l_atom_name(from) + " (" + std::to_string(n) + ")");
}

// Destroys all views along with the records and numbers atoms from 1 again. The namer stays
// installed.
void parameters_reset()
{
    STORE& store = l_store();
    store.atoms.clear();
    store.next_number = 1;
    l_refused_fields().clear();
}

// Affects later writes only; a value already stored stays readable. Repeating a call has no
// further effect.
void parameters_refuse_writes(CGA_DATA_KIND kind, int id, bool refuse)
{
    if (refuse)
        l_refused_fields().insert({int(kind), id});
    else
        l_refused_fields().erase({int(kind), id});
}

// An empty function brings back the "atom#N" names.
void parameters_set_atom_namer(std::function<std::string(const CDB_ATOM_NODE*)> namer)
{
    l_store().namer = std::move(namer);
}

} // namespace sim
