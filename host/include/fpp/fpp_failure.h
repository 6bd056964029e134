// What the placer hands a module's user_error when a placement fails.
//
// FPP_FAILED_CONSTRAINT names the first constraint that left a cell unplaceable: a requirement
// (kind 0: its symbol) or a link (kind 1: its cells and ports), the cell it is reported for, a
// mark the placer sets for the kind of failure, and the locations it tried.
//
// FPP_MSG_OVERRIDE holds the message a module supplies in place of the placer's own. It owns the
// message: assigning another frees the earlier one, and the destructor frees what is left unless
// the placer took it with release(). The flag is set by a module that recognises the failed
// constraint as one of its own without supplying a message.
#pragma once

#include <fpp/fpp_design_sys.h>
#include <fpp/fpp_device_sys.h>
#include <fpp/fpp_symbol.h>
#include <msg/msg.h>

#include <memory>
#include <set>

struct FPP_FAILED_CONSTRAINT {
    enum KIND : int { REQUIREMENT = 0, LINK = 1 };

    int kind = REQUIREMENT;
    FPP_SYMBOL symbol;                       // the failed requirement's symbol (kind 0)
    FPP_CELL* source_cell = nullptr;         // the failed link (kind 1)
    FPP_SYMBOL source_port;
    FPP_CELL* destination_cell = nullptr;
    FPP_SYMBOL destination_port;
    FPP_CELL* cell = nullptr;                // the cell the failure is reported for
    int mark = 0;
    std::set<FPP_LOCATION*, FPP_LESS_PTR_BY_ID<FPP_LOCATION>> locations;
};

class FPP_MSG_OVERRIDE {
public:
    FPP_MSG_OVERRIDE() = default;
    ~FPP_MSG_OVERRIDE() = default;
    FPP_MSG_OVERRIDE(const FPP_MSG_OVERRIDE&) = delete;
    FPP_MSG_OVERRIDE& operator=(const FPP_MSG_OVERRIDE&) = delete;

    // Takes the message over (null: holds none), freeing the one held before.
    FPP_MSG_OVERRIDE& operator=(MSG_POST* message)
    {
        set_message(message);
        return *this;
    }
    void set_message(MSG_POST* message)
    {
        if (message != m_message.get())
            m_message.reset(message);
    }
    MSG_POST* message() const { return m_message.get(); }
    bool has_message() const { return m_message != nullptr; }
    // Hands the message to the caller, who then owns it.
    MSG_POST* release() { return m_message.release(); }

    bool flag() const { return m_flag; }
    void set_flag(bool flag) { m_flag = flag; }

private:
    std::unique_ptr<MSG_POST> m_message;
    bool m_flag = false;
};
