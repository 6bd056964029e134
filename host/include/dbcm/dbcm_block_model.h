// The block model of a block type in the configuration-bit model: the definitions of the
// attributes a block of that type has. DBCM_INSTANCE::get_block_model gives the model of the
// instance's type, DBCM_DEVICE::get_block_model the model of a type; a type nothing was defined
// for has an empty model (every lookup answers null).
//
// A definition has a name, its legal values and whether the attribute is settable: an
// attribute the model lists but marks not settable is kept by the device for compatibility and
// carries no bits. Defining an attribute interns its name and values in namespace 1, so a lookup
// of a legal value (ZSYM::get) finds it once the device is built.
//
// Definitions are made by the device's builder (generators, tests) through
// DBCM_DEVICE::define_attribute; defining one again replaces it.
#pragma once

#include <dbcm/dbcm_namespace.h>

#include <map>
#include <string>
#include <vector>

class DBCM_ATTRIBUTE_DEFINITION {
public:
    DBCM_ATTRIBUTE_DEFINITION(ZSYM name, bool settable, std::vector<ZSYM> values)
        : m_name(name), m_settable(settable), m_values(std::move(values))
    {
    }
    ZSYM get_name() const { return m_name; }
    bool is_settable() const { return m_settable; }
    // The legal values, in the order they were defined.
    const std::vector<ZSYM>& get_values() const { return m_values; }

private:
    ZSYM m_name;
    bool m_settable;
    std::vector<ZSYM> m_values;
};

class DBCM_BLOCK_MODEL {
public:
    // The definition of the attribute; null when the model has none.
    const DBCM_ATTRIBUTE_DEFINITION* get_attribute_definition(ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute) const;
    void define(const DBCM_ATTRIBUTE_DEFINITION& definition);

private:
    std::map<ZSYM, DBCM_ATTRIBUTE_DEFINITION> m_attributes;
};
