// Hierarchical instance names. A name is a leaf under a parent name; names are interned, so one
// path is one object, and they live for the life of the process. Paths join leaves with "|".
//
// Names are kept as a tree (each one its parent and its leaf), so a name costs its leaf whatever
// its depth, and no operation here recurses: a hierarchy of any depth is safe to name and to walk.
// A leaf given with "|" in it stands for the levels it joins (use(p, "a|b") is the name "b" under
// "a" under p), so that one path stays one object.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// The flags of an instance name, a bit set. The I/O configuration tests one: INFERRED_BY_SYNTHESIS
// (16384), set on the names of atoms that synthesis made rather than the design (an inferred
// pseudo-differential output, for one).
class HDB_INSTANCE_NAME_FLAG {
public:
    static constexpr unsigned INFERRED_BY_SYNTHESIS = 16384;

    HDB_INSTANCE_NAME_FLAG() = default;
    explicit HDB_INSTANCE_NAME_FLAG(unsigned bits) : m_bits(bits) {}
    bool test_flag(unsigned flag) const { return (m_bits & flag) == flag && flag != 0; }
    unsigned get_bits() const { return m_bits; }

private:
    unsigned m_bits = 0;
};

class HDB_INSTANCE_NAME {
public:
    // The root: the empty path, parent of every top-level name.
    static HDB_INSTANCE_NAME* get_root();
    // The name leaf under parent (the root when parent is null), made on first use.
    static HDB_INSTANCE_NAME* use(HDB_INSTANCE_NAME* parent, const std::string& leaf);
    // The name of a "|"-separated path, made on first use; the root for an empty path.
    static HDB_INSTANCE_NAME* from_path(const std::string& path);
    // The name of a path if it was ever made, null otherwise.
    static HDB_INSTANCE_NAME* find(const std::string& path);
    // The same for a path under base (the root when base is null): find(base, "") is base.
    static HDB_INSTANCE_NAME* find(const HDB_INSTANCE_NAME* base, std::string_view path);

    // A new name beside base, "<base leaf>~<name>", never used before: when that is taken a
    // counter follows ("~1", "~2", ...). A null base synthesizes at the top level.
    static HDB_INSTANCE_NAME* create_synthesized_name(const HDB_INSTANCE_NAME* base, const std::string& name,
                                                      bool keep_case, bool make_unique, bool hidden = false);
    static HDB_INSTANCE_NAME* create_synthesized_name(const HDB_INSTANCE_NAME* base, const std::string& name,
                                                      bool keep_case, bool make_unique, std::nullptr_t)
    {
        return create_synthesized_name(base, name, keep_case, make_unique, false);
    }

    std::string get_hierarchy_path() const;
    // Our names carry no library or entity decoration, so every format gives the hierarchy path.
    void get_short_hpath(std::string* out, int format) const;
    const std::string& get_leaf() const { return m_leaf; }
    HDB_INSTANCE_NAME* get_parent() const { return m_parent; }
    bool is_root() const { return m_parent == nullptr; }
    bool is_synthesized() const { return m_synthesized; }
    // The name's flags; none until set. Names are interned, so a flag set stays with the name for
    // the life of the process.
    HDB_INSTANCE_NAME_FLAG get_flags() const { return HDB_INSTANCE_NAME_FLAG(m_flags); }
    void set_flags(unsigned bits) { m_flags |= bits; }

    // Only this class can make the key, so names are made by use() and nowhere else.
    class MAKE_KEY {
        friend class HDB_INSTANCE_NAME;
        explicit MAKE_KEY() = default;
    };
    HDB_INSTANCE_NAME(MAKE_KEY, HDB_INSTANCE_NAME* parent, std::string leaf)
        : m_parent(parent), m_leaf(std::move(leaf)) {}

private:
    static HDB_INSTANCE_NAME* child(const HDB_INSTANCE_NAME* parent, std::string_view leaf);
    HDB_INSTANCE_NAME* m_parent;
    std::string m_leaf;
    bool m_synthesized = false;
    unsigned m_flags = 0;
};
