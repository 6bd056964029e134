/*
 * Builds the messages the library reports and registers their ids and kinds with the host at load.
 * The factory bodies come from expanding cpll_msgs.def with the macros at the end, so the texts,
 * severities and arguments are set there. An error factory goes straight to l_build, while info
 * and warning factories first ask the default index whether their id is suppressed.
 */
#include "cpll_msgs.h"

#include <gen/mem_initializer.h>

#include <memory>

namespace {

const MEM_INITIALIZER s_mem_initializer("CPLL");

// The registration table: each error followed by its infos.
const unsigned cpll_msg_ids[] = {
    16301, 16302, 18101, 18102, 18103, 22261, 22262, 22263, 18218, 20425, 18805, 20724, 18515, 18559, 18560,
    19063, 19064, 22863, 19241, 19252, 19258, 19309, 19445, 19451, 19461, 19815, 19816, 19822, 20075, 20181,
    20076, 20297, 22069, 20375, 20521, 20561, 20660, 22851, 22872, 22873, 22883, 22892, 23160, 23227, 23527,
};

constexpr MSG_POST_TYPE e = MSG_POST_TYPE_ERROR;
constexpr MSG_POST_TYPE i = MSG_POST_TYPE_INFO;
constexpr MSG_POST_TYPE w = MSG_POST_TYPE_WARNING;
// Paired with cpll_msg_ids by position: 16301 is an error and 16302 its info. The assertion below
// compares lengths alone, so an id inserted in one table needs its kind at the same place in the
// other.
const MSG_POST_TYPE cpll_msg_id_types[] = {
    e, i, e, i, i, e, i, i, e, e, e, e, e, e, i,
    e, i, e, w, e, e, e, e, e, e, e, w, e, w, e,
    e, e, e, e, e, e, e, e, e, e, e, e, e, e, e,
};

static_assert(std::size(cpll_msg_ids) == 45 && std::size(cpll_msg_id_types) == 45);

const MSG_ID_REGISTRAR cpll_msg_id_registrar(cpll_msg_ids, cpll_msg_id_types, 45);

const char* l_arg(const std::string& s) { return s.c_str(); }
int l_arg(int n) { return n; }

template <typename MSG, typename... ARGS>
MSG* l_build(unsigned id, int severity, const char* text, const ARGS&... args)
{
    // Held by a smart pointer until release, so an exception while filling does not leak the
    // message.
    auto msg = std::make_unique<MSG>(nullptr);
    msg->fill_args(text, l_arg(args)...);
    // A negative severity keeps the level the message already has; 0 counts as a level and is set.
    if (severity >= 0)
        msg->set_severity_level(severity);
    msg->set_id(id);
    return msg.release();
}

template <typename MSG, typename NULL_MSG, typename... ARGS>
MSG* l_build_unless_suppressed(unsigned id, int severity, const char* text, const ARGS&... args)
{
    // Tested before building, so a suppressed message costs no text filling; the caller still gets
    // an object of its own to delete.
    if (MSG_INDEX::get_default_index()->is_suppressed(id))
        return new NULL_MSG();
    return l_build<MSG>(id, severity, text, args...);
}

} // namespace

// The text must be a string literal, as it is joined at compile time with a suffix such as
// "/ECPLL_MORE_PLLS_THAN_IO_BANKS".
#define CPLL_MSG_E(id, name, severity, text, params, ...)                                                   \
    MSG_E* MSG_CPLL::E::name params                                                                         \
    {                                                                                                       \
        return l_build<MSG_E>(id, severity, text "/ECPLL_" #name __VA_OPT__(, ) __VA_ARGS__);               \
    }
#define CPLL_MSG_I(id, name, severity, text, params, ...)                                                   \
    MSG_I* MSG_CPLL::I::name params                                                                         \
    {                                                                                                       \
        return l_build_unless_suppressed<MSG_I, MSG_I_NULL>(id, severity,                                   \
                                                            text "/ICPLL_" #name __VA_OPT__(, ) __VA_ARGS__); \
    }
#define CPLL_MSG_W(id, name, severity, text, params, ...)                                                   \
    MSG_W* MSG_CPLL::W::name params                                                                         \
    {                                                                                                       \
        return l_build_unless_suppressed<MSG_W, MSG_W_NULL>(id, severity,                                   \
                                                            text "/WCPLL_" #name __VA_OPT__(, ) __VA_ARGS__); \
    }
#define CPLL_MSG(kind, ...) CPLL_MSG_##kind(__VA_ARGS__)
#include "cpll_msgs.def"
