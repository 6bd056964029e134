// Small netlists for the netlist tests.
//
// A shape is a list of atoms separated by blanks, each a name with optional marks:
//   ~name     hidden             @name     a port atom
//   ^name     in the alternative list of its netlist
//   name!     a blackbox without child netlist
//   name[..]  a blackbox whose child netlist holds the atoms inside the brackets ("name[]": none)
//   name#[..] the same, the child netlist not modifiable
// Other atoms are generic atoms. Names are the atoms' leaf names.
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <cdb/cdb_atom_oterm_sys.h>
#include <hdb/hdb_instance_name.h>

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>

namespace cdb_test {

inline std::string leaf(const CDB_ATOM_NODE* atom)
{
    return atom && atom->get_instance_name() ? atom->get_instance_name()->get_leaf() : "?";
}

inline CDB_ATOM_NODE* make_atom(CDB_ATOM_NETLIST* netlist, CDB_ATOM_TYPE type, const std::string& name)
{
    return cdb_create_atom(netlist, type, HDB_INSTANCE_NAME::use(netlist->get_instance_name(), name));
}

class shape_parser {
public:
    explicit shape_parser(const std::string& text) : m_text(text) {}

    void parse_into(CDB_ATOM_NETLIST* netlist)
    {
        for (;;) {
            skip_blanks();
            if (m_at >= m_text.size() || m_text[m_at] == ']')
                return;
            parse_atom(netlist);
        }
    }

    bool done() const { return m_at >= m_text.size(); }

private:
    void skip_blanks()
    {
        while (m_at < m_text.size() && m_text[m_at] == ' ')
            ++m_at;
    }

    void parse_atom(CDB_ATOM_NETLIST* netlist)
    {
        bool hidden = false, port = false, alternative = false;
        for (; m_at < m_text.size(); ++m_at) {
            const char c = m_text[m_at];
            if (c == '~')
                hidden = true;
            else if (c == '@')
                port = true;
            else if (c == '^')
                alternative = true;
            else
                break;
        }
        std::string name;
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_'))
            name += m_text[m_at++];
        if (name.empty())
            throw std::invalid_argument("shape: a name expected at " + std::to_string(m_at) + " of \"" + m_text + "\"");
        CDB_ATOM_NODE* atom = nullptr;
        const char next = m_at < m_text.size() ? m_text[m_at] : ' ';
        if (next == '!' || next == '[' || next == '#') {
            atom = make_atom(netlist, CDB_ATOM_BLACKBOX_ENUM, name);
            if (next == '!') {
                ++m_at;
            } else {
                CDB_ATOM_NETLIST* child = cdb_create_child_netlist(atom->as_blackbox());
                if (next == '#') {
                    cdb_set_modifiable(child, false);
                    ++m_at;
                }
                if (m_at >= m_text.size() || m_text[m_at] != '[')
                    throw std::invalid_argument("shape: '[' expected in \"" + m_text + "\"");
                ++m_at;
                parse_into(child);
                if (m_at >= m_text.size() || m_text[m_at] != ']')
                    throw std::invalid_argument("shape: ']' expected in \"" + m_text + "\"");
                ++m_at;
            }
        } else {
            atom = make_atom(netlist, port ? CDB_ATOM_PORT_ENUM : CDB_ATOM_GENERIC_ENUM, name);
        }
        cdb_set_hidden(atom, hidden);
        if (alternative)
            cdb_set_atom_list(atom, true);
    }

    std::string m_text;
    size_t m_at = 0;
};

inline std::unique_ptr<CDB_ATOM_NETLIST> build_shape(const std::string& shape)
{
    auto top = std::make_unique<CDB_ATOM_NETLIST>();
    shape_parser parser(shape);
    parser.parse_into(top.get());
    if (!parser.done())
        throw std::invalid_argument("shape: unbalanced ']' in \"" + shape + "\"");
    return top;
}

// The leaf names an atom walk yields, blank separated; stops after 1000 atoms.
inline std::string walk_atoms(CDB_ATOM_ITERATOR<false> it, const CDB_ATOM_ITERATOR<false>& end)
{
    std::string out;
    for (int n = 0; it != end && n < 1000; ++it, ++n)
        out += (out.empty() ? "" : " ") + leaf(*it);
    return out;
}

inline std::string walk_atoms(CDB_ATOM_NETLIST* netlist, CDB_TRAVERSE mode, bool alternative)
{
    return walk_atoms(CDB_ATOM_ITERATOR<false>(netlist, mode, alternative),
                      CDB_ATOM_ITERATOR<false>::end(netlist, alternative));
}

// The leaf names of the atoms of the terminals a fan-out walk yields.
inline std::string walk_fanout(CDB_ATOM_OTERM* oterm, CDB_TRAVERSE mode)
{
    std::string out;
    int n = 0;
    for (CDB_ATOM_FANOUT_ITERATOR<false> it(oterm, mode), end; it != end && n < 1000; ++it, ++n)
        out += (out.empty() ? "" : " ") + leaf((*it)->get_atom());
    return out;
}

constexpr CDB_TRAVERSE k_modes[] = {CDB_TRAVERSE_NETLIST, CDB_TRAVERSE_HIERARCHY,
                                    CDB_TRAVERSE_HIERARCHY_WITH_BOUNDARIES, CDB_TRAVERSE_RAW};

} // namespace cdb_test
