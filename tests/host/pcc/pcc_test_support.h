// Shared by the placement-framework tests: internal-error checks, a module that records what the
// run asks of it, and small netlists.
#pragma once

#include <cdb/cdb_atom_netlist.h>
#include <cdb/cdb_atom_netlist_edit.h>
#include <cdb/cdb_atom_node.h>
#include <hdb/hdb_instance_name.h>
#include <msg/msg_internal_error.h>
#include <pcc/pcc.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The tag this test program reports header-code internal errors under.
inline constexpr const char* k_test_tag = "PCC_TEST";

// Runs f and expects the internal error with that text, tag and (when given) source.
template <typename F>
void expect_internal_error(F f, const std::string& text, const std::string& tag, const std::string& source = "")
{
    try {
        f();
        ADD_FAILURE() << "no internal error, expected \"" << text << "\"";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), text);
        EXPECT_EQ(e.tag(), tag);
        if (!source.empty()) {
            EXPECT_EQ(e.source(), source);
        }
    }
}

// A module that only has a name: every stage is the host's default.
class plain_module : public PCC_MODULE {
public:
    explicit plain_module(std::string name = "PLAIN") : m_name(std::move(name)) {}
    const std::string& name() const override { return m_name; }

    // The protected base members, for the tests.
    FPP_DEVICE* device_pair_first() const { return m_device; }
    FPP_DESIGN* design_pair_first() const { return m_design; }

private:
    std::string m_name;
};

// What the recording modules of one test did, in order: "<module> <stage>" and "<module> deleted".
struct stage_log {
    std::vector<std::string> calls;
};

// A module that logs every stage call and answers as told (true unless listed in `answers`).
class recording_module : public PCC_MODULE {
public:
    recording_module(std::string name, stage_log& log) : m_name(std::move(name)), m_log(&log) {}
    ~recording_module() override { m_log->calls.push_back(m_name + " deleted"); }
    const std::string& name() const override { return m_name; }

    std::map<std::string, bool> answers;    // stage -> answer
    std::string throw_in;                   // a stage that raises an internal error
    // Made in create_device / create_design when set.
    std::string location_to_make;
    std::string cell_to_make;
    // What the module saw.
    FPP_DEVICE* seen_device = nullptr;
    FPP_DESIGN* seen_design = nullptr;
    bool seen_require_all = false;
    CDB_ATOM_NETLIST* seen_flow_netlist = nullptr;

    bool is_required() override
    {
        seen_require_all = PCC_ENV::get()->is_all_modules_required();
        seen_flow_netlist = PFLOW_ENV::get()->get_atom_netlist();
        return log("is_required");
    }
    bool netlist_read_assignments() override { return log("netlist_read_assignments"); }
    bool netlist_legalize_without_design() override { return log("netlist_legalize_without_design"); }
    bool create_device() override
    {
        seen_device = m_fpp_device;
        if (!location_to_make.empty())
            create_location(FPP_SYMBOL("TEST_SITE"), location_to_make);
        return log("create_device");
    }
    bool alter_device() override { return log("alter_device"); }
    bool validate_device() override { return log("validate_device"); }
    bool cleanup_device() override { return log("cleanup_device"); }
    bool create_design() override
    {
        seen_design = m_fpp_design;
        if (!cell_to_make.empty())
            create_cell(FPP_SYMBOL("TEST_SITE"), cell_to_make);
        return log("create_design");
    }
    bool alter_design() override { return log("alter_design"); }
    bool validate_design() override { return log("validate_design"); }
    bool cleanup_design() override { return log("cleanup_design"); }
    bool pre_placement_legality_checks() override { return log("pre_placement_legality_checks"); }
    bool modify_placement() override { return log("modify_placement"); }
    bool post_process_legal_placement() override { return log("post_process_legal_placement"); }
    // Stages the run must not call.
    bool netlist_legalize_with_design() override { return log("netlist_legalize_with_design"); }
    bool failed_placement_postop() override { return log("failed_placement_postop"); }

private:
    bool log(const std::string& stage)
    {
        m_log->calls.push_back(m_name + " " + stage);
        if (stage == throw_in)
            MSG_INTERNAL_ERROR::report("test failure", "TEST", "recording_module", 1);
        const auto it = answers.find(stage);
        return it == answers.end() || it->second;
    }

    std::string m_name;
    stage_log* m_log;
};

inline CDB_ATOM_NODE* make_atom(CDB_ATOM_NETLIST& netlist, CDB_ATOM_TYPE type, const std::string& name)
{
    return cdb_create_atom(&netlist, type, HDB_INSTANCE_NAME::use(netlist.get_instance_name(), name));
}

inline void connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE oport, CDB_ATOM_NODE* to, DB_INPUT_PORT_TYPE iport)
{
    cdb_connect(from->get_output_term_by_type(oport, 0), to->get_input_term_by_type(iport, 0));
}

template <typename T>
std::vector<std::string> names_of(const std::vector<T*>& objects)
{
    std::vector<std::string> names;
    for (const T* o : objects)
        names.push_back(o->name());
    return names;
}
