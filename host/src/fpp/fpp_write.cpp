// The text forms of the device and design models (described in host/README.md): one line per
// object, in id order, so that equal models give equal text and a dump can be compared as text.

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>

#include <string>
#include <unordered_map>

namespace {

// Escapes quotes, backslashes and newlines, so that a name cannot break the rule of one line per
// object.
std::string l_quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Escaping the backslash too keeps the forms distinct: a real newline becomes \n, while a
        // backslash followed by the letter n becomes \\n.
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    out += '"';
    return out;
}

std::string l_symbol(FPP_SYMBOL symbol)
{
    return symbol.is_null() ? std::string("-") : symbol.text();
}

// The marker for no payload is shown as a dash and not as its number.
std::string l_payload(unsigned payload)
{
    return payload == FPP_NO_PAYLOAD ? std::string("-") : std::to_string(payload);
}

// An empty list gives a dash, so a field is never left blank. Ids 3 and 7 with a comma give 3,7.
template <typename LIST, typename TEXT>
std::string l_joined(const LIST& items, char separator, TEXT text)
{
    if (items.empty())
        return "-";
    std::string out;
    for (const auto& item : items) {
        // Nonempty output is what shows that an item came before, so text must return something
        // for the first item.
        if (!out.empty())
            out += separator;
        out += text(item);
    }
    return out;
}

std::string l_id_list(const std::vector<FPP_LOCATION*>& items)
{
    return l_joined(items, ',', [](const FPP_LOCATION* l) { return std::to_string(l->id()); });
}

// Writes the kind and the fields that the kind's factory sets. The switch must stay in step with
// the factories: a new kind without a case here would print nothing after its name.
void l_write_resource(std::ostream& os, const FPP_RESOURCE& r)
{
    switch (r.kind()) {
    case FPP_RESOURCE::SIMPLE:
        os << "simple " << l_symbol(r.symbol()) << " value=" << r.value().text() << " capacity=" << r.capacity()
           << " weight=" << r.weight();
        break;
    case FPP_RESOURCE::CONSTANT:
        // A constant resource keeps its count in the capacity field.
        os << "constant " << l_symbol(r.symbol()) << " value=" << r.value().text() << " count=" << r.capacity();
        break;
    case FPP_RESOURCE::RANGE:
        os << "range " << l_symbol(r.symbol()) << ' ' << r.low() << ".." << r.high() << " capacity=" << r.capacity();
        break;
    case FPP_RESOURCE::OPTION:
        os << "option " << l_symbol(r.symbol()) << ' '
           << l_joined(r.options(), '|', [](const FPP_VAL& v) { return v.text(); }) << " capacity=" << r.capacity();
        break;
    }
}

} // namespace

// Writes a header, then each location followed by its resources, then the routing nodes if asked
// for. The header gives the number of routing nodes even when they are not listed.
void FPP_DEVICE::write(std::ostream& os, bool with_routing) const
{
    os << "fpp_device locations=" << m_locations.size() << " rr_nodes=" << m_rr_nodes.size() << '\n';
    // Resources are named by their first appearance, so that a shared one shows as one name.
    std::unordered_map<const FPP_RESOURCE*, size_t> names;
    for (const FPP_LOCATION* l : m_locations) {
        os << "location " << l->id() << ' ' << l_quoted(l->name())
           << " types=" << l_joined(l->types(), ',', l_symbol) << " payload=" << l_payload(l->payload())
           << " x=" << l->x() << " y=" << l->y() << " z=" << l->z();
        const FPP_BBOX& b = l->bbox();
        // The box is written only when it differs from the single point at x, y. A location at 3,4
        // with the box 3,4,3,4 shows no bbox.
        if (b != FPP_BBOX(l->x(), l->y(), l->x(), l->y()))
            os << " bbox=" << b.x_min << ',' << b.y_min << ',' << b.x_max << ',' << b.y_max;
        os << " children=" << l_id_list(l->children()) << '\n';
        for (const FPP_RESOURCE* r : l->resources()) {
            // names.size() is evaluated before the insertion, so the first resource is R0 and the
            // next new one R1, while a repeated one keeps its number. Numbering by appearance
            // keeps addresses out of the text, which would differ between runs.
            const size_t name = names.try_emplace(r, names.size()).first->second;
            // A shared resource can show as owned at one location and as referenced at another,
            // under the same name.
            os << "  resource R" << name << (l->owns_resource(r) ? " owned " : " referenced ");
            l_write_resource(os, *r);
            os << '\n';
        }
    }
    if (!with_routing)
        return;
    for (const FPP_RR_NODE* n : m_rr_nodes) {
        os << "rr_node " << n->id() << " location="
           << (n->location() ? std::to_string(n->location()->id()) : std::string("-")) << " port="
           << l_symbol(n->port()) << " name=" << l_quoted(n->name()) << " payload=" << l_payload(n->payload());
        // These two words appear only for nodes that depart from the usual case, so their absence
        // carries meaning for a reader of the dump.
        if (n->is_internal())
            os << " internal";
        if (!n->is_routable())
            os << " unroutable";
        os << " attributes=" << l_joined(n->attributes(), ',', l_symbol) << " fanouts="
           << l_joined(n->fanouts(), ',', [](const FPP_RR_NODE* f) { return std::to_string(f->id()); }) << '\n';
    }
}

// Writes the cells, each followed by its indented requirements, restrictions, qualifications and
// region, then the links and the merge groups. Placement is part of the text but routes are not,
// so two designs that differ only in routing dump alike.
void FPP_DESIGN::write(std::ostream& os) const
{
    os << "fpp_design cells=" << m_cells.size() << " links=" << m_links.size() << '\n';
    for (const FPP_CELL* c : m_cells) {
        os << "cell " << c->id() << ' ' << l_quoted(c->name()) << " type=" << l_symbol(c->type())
           << " payload=" << l_payload(c->payload());
        // The user name is left out when it equals the name.
        if (c->user_name() != c->name())
            os << " user=" << l_quoted(c->user_name());
        os << " parent=";
        // Three cases: a dash for no parent, the id when the parent is a cell, and a star when
        // there is a parent but parent_cell finds no cell for it.
        if (c->parent() == nullptr)
            os << '-';
        else if (const FPP_CELL* p = c->parent_cell())
            os << p->id();
        else
            os << '*';
        os << " merge_group=" << c->merge_group() << " location="
           << (c->location() ? std::to_string(c->location()->id()) : std::string("-")) << '\n';
        for (const FPP_REQUIREMENT& r : c->requirements())
            os << "  requirement " << l_symbol(r.symbol()) << " value=" << r.value().text() << " count=" << r.count()
               << " flags=" << r.flags() << '\n';
        for (const FPP_PORT_RESTRICTION& r : c->port_restrictions())
            os << "  port_restriction " << l_symbol(r.port) << ' ' << l_symbol(r.attribute) << " mode=" << r.mode
               << '\n';
        for (const FPP_PORT_QUALIFICATION& q : c->port_qualifications())
            os << "  port_qualification " << l_symbol(q.port) << ' ' << l_symbol(q.qualification) << '\n';
        const FPP_REGION_CONSTRAINT& region = c->region_constraint();
        // An empty region gets no line. In one that is not empty, the location or the boxes may
        // still be absent and show as a dash.
        if (!region.is_empty())
            os << "  region location="
               << (region.location() ? std::to_string(region.location()->id()) : std::string("-")) << " boxes="
               << l_joined(region.boxes(), ';',
                           [](const FPP_BBOX& b) {
                               // Commas separate the numbers within a box, which is why boxes are
                               // joined by semicolons: 0,0,3,1;5,5,6,6.
                               return std::to_string(b.x_min) + ',' + std::to_string(b.y_min) + ',' +
                                      std::to_string(b.x_max) + ',' + std::to_string(b.y_max);
                           })
               << '\n';
    }
    for (const FPP_LINK* l : m_links) {
        // Ends are written as cell id, dot, port: cell 12 port Q driving cell 15 port D gives 12.Q
        // -> 15.D.
        os << "link " << l->id() << ' ' << l->source_cell()->id() << '.' << l_symbol(l->source_port()) << " -> "
           << l->destination_cell()->id() << '.' << l_symbol(l->destination_port());
        if (l->is_optional())
            os << " optional";
        os << '\n';
    }
    // Cells appear in the order the group holds them; they are not sorted here.
    for (const auto& [group, cells] : m_merge_groups)
        os << "merge_group " << group << " cells="
           << l_joined(cells, ',', [](const FPP_CELL* c) { return std::to_string(c->id()); }) << '\n';
}
