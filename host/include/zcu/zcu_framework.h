// The compilation framework. get_zcu_instance() is null unless a compilation framework runs
// (sim::set_zcu_instance); a framework may have no facade.
#pragma once

class CMP_FACADE;

class ZCU_FRAMEWORK {
public:
    explicit ZCU_FRAMEWORK(CMP_FACADE* facade = nullptr) : m_facade(facade) {}
    static ZCU_FRAMEWORK* get_zcu_instance();
    // May be null.
    CMP_FACADE* get_facade() const { return m_facade; }
    void set_facade(CMP_FACADE* facade) { m_facade = facade; }

private:
    CMP_FACADE* m_facade;
};
