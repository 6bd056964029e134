/*
 * Keeps the attribute definitions of each block type. A model is made empty the first time its
 * type is asked for, so a type without definitions gives an empty model and not null.
 */
#include <dbcm/dbcm_block_model.h>
#include <dbcm/dbcm_chip.h>
#include <dbcm/dbcm_device.h>

#include <memory>

const DBCM_ATTRIBUTE_DEFINITION* DBCM_BLOCK_MODEL::get_attribute_definition(
    ZSYM_SCOPED_SYMBOL<BCM_NAMESPACE> attribute) const
{
    const auto it = m_attributes.find(attribute.sym());
    return it == m_attributes.end() ? nullptr : &it->second;
}

void DBCM_BLOCK_MODEL::define(const DBCM_ATTRIBUTE_DEFINITION& definition)
{
    // A second definition of the same name replaces the first.
    m_attributes.insert_or_assign(definition.get_name(), definition);
}

const DBCM_BLOCK_MODEL* DBCM_DEVICE::get_block_model(ZSYM type) const
{
    // Indexing adds an empty slot for a new type. The model sits behind a unique_ptr, so the
    // returned pointer stays good as more types are added.
    std::unique_ptr<DBCM_BLOCK_MODEL>& model = m_block_models[type];
    if (!model)
        model = std::make_unique<DBCM_BLOCK_MODEL>();
    return model.get();
}

void DBCM_DEVICE::define_attribute(const std::string& type, const std::string& attribute, bool settable,
                                   const std::vector<std::string>& values)
{
    std::vector<ZSYM> symbols;
    symbols.reserve(values.size());
    for (const std::string& value : values)
        symbols.push_back(ZSYM::use(ZSYM_NS_CONFIG_MODEL, value));
    // Called for its side effect: it fills the slot that the next statement dereferences.
    get_block_model(ZSYM::use(ZSYM_NS_CONFIG_MODEL, type));
    m_block_models[ZSYM::use(ZSYM_NS_CONFIG_MODEL, type)]->define(
        DBCM_ATTRIBUTE_DEFINITION(ZSYM::use(ZSYM_NS_CONFIG_MODEL, attribute), settable, std::move(symbols)));
}

const DBCM_BLOCK_MODEL* DBCM_INSTANCE::get_block_model() const
{
    const DBCM_DEVICE* device = m_chip->get_device();
    return device->get_block_model(device->get_tree().get_type(m_id));
}
