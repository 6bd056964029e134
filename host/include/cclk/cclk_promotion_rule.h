// Core-clock promotion rules: which connections the host's core-clock promotion treats as clock
// connections of a placement module. A module makes a rule with create() and fills it; the host
// keeps the rule (the module neither keeps nor frees it) and applies it when it promotes clocks.
//
// What a rule holds: the output-port kinds and the element kinds of the driving side, the
// input-port kinds and the element kinds of the driven side, individual input terminals, a list
// of clock types, a flag and the owner's text. A kind added twice is kept once (ordered sets for
// port kinds, dense hash sets for element kinds). A new rule is empty, its flag false, its
// clock-type list empty.
#pragma once

#include <cdb/db_port_type.h>
#include <dev/dev_element.h>
#include <ztl/ztl_dense_hash_set.h>

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class CDB_ATOM_ITERM;

// The clock types a rule applies to; -1 stands for every type.
enum CDB_CLKBUF_CLOCK_TYPE_ENUM : int {
    CDB_CLKBUF_CLOCK_TYPE_ANY = -1,
    CDB_CLKBUF_CLOCK_TYPE_GLOBAL = 0,
    CDB_CLKBUF_CLOCK_TYPE_REGIONAL = 1,
    CDB_CLKBUF_CLOCK_TYPE_PERIPHERY = 2,
};

class CCLK_PROMOTION_RULE {
public:
    using ELEMENT_SET = ZTL::DENSE_HASH_SET<DEV_ELEMENT_ENUM, ZTL_OPS<DEV_ELEMENT_ENUM, void>>;

    // A new empty rule, kept by the host's promotion (journalled, category "cclk").
    static CCLK_PROMOTION_RULE* create();

    CCLK_PROMOTION_RULE(const CCLK_PROMOTION_RULE&) = delete;
    CCLK_PROMOTION_RULE& operator=(const CCLK_PROMOTION_RULE&) = delete;

    std::set<DB_OUTPUT_PORT_TYPE> m_oport_types;            // driving side
    ELEMENT_SET m_oport_elements;
    std::set<DB_INPUT_PORT_TYPE> m_iport_types;             // driven side
    ELEMENT_SET m_iport_elements;
    std::unordered_set<CDB_ATOM_ITERM*> m_iterms;           // individual driven terminals
    std::vector<CDB_CLKBUF_CLOCK_TYPE_ENUM> m_clock_types;
    bool m_flag = false;
    std::string m_owner;

private:
    friend struct CCLK_PROMOTION_RULE_ACCESS;
    CCLK_PROMOTION_RULE() = default;
    ~CCLK_PROMOTION_RULE() = default;
};
