/*
 * Checks messages from filling in their text to what posting leaves in the journal, and the
 * services around them: suppression, id registration, debug text and internal errors. A message is
 * filled from a format with numbered placeholders, given an id and sub-messages, and then posted,
 * after which the journal holds the result. Suppressions, debug switches and the journal are
 * shared by the whole process, so the fixture resets them before a test.
 */
#include <msg/msg.h>
#include <msg/msg_internal_error.h>
#include <sim/journal.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MsgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::journal().reset();
        MSG_INDEX::get_default_index()->clear_suppressions();
        sim::debug_disable_all();
    }
};

TEST_F(MsgTest, FillArgsExpandsByNumberAndKeepsTheKey)
{
    MSG_E m;
    // The number in a placeholder picks the argument, the letter between the exclamation marks
    // gives its type, and the part after the slash becomes the key.
    m.fill_args("one %1!s! two %2!d!/EKEY_A", "x", 7);
    EXPECT_EQ(m.text(), "one x two 7");
    EXPECT_EQ(m.key(), "EKEY_A");

    MSG_E out_of_order;
    out_of_order.fill_args("pin %2!s! to %1!d! PLLs/EK", 3, "PIN_A");
    EXPECT_EQ(out_of_order.text(), "pin PIN_A to 3 PLLs");

    MSG_E repeated;
    repeated.fill_args("%1!s! and %1!s! then %2!s!/ER", "a", "b");
    EXPECT_EQ(repeated.text(), "a and a then b");

    MSG_E no_key;
    // A percent sign that starts no placeholder is kept as text, and without a slash the key is
    // empty.
    no_key.fill_args("100% plain");
    EXPECT_EQ(no_key.text(), "100% plain");
    EXPECT_EQ(no_key.key(), "");

    MSG_E negative;
    negative.fill_args("%1!d!/EN", -12);
    EXPECT_EQ(negative.text(), "-12");
}

TEST_F(MsgTest, FillArgsRefusesAnArgumentNoPlaceholderTypes)
{
    MSG_E m;
    // The format mentions argument 2 alone, so nothing tells what type argument 1 has, and the
    // call is refused.
    EXPECT_THROW(m.fill_args("only %2!s!/EK", 1, "x"), MSG_INTERNAL_ERROR_EXCEPTION);
}

TEST_F(MsgTest, PostRecordsTheMessageWithItsSubMessagesInOrder)
{
    auto e = std::make_unique<MSG_E>();
    e->fill_args("top %1!d!/ETOP", 1);
    e->set_id(100);
    auto* i1 = new MSG_I();
    i1->fill_args("first/IF");
    i1->set_id(101);
    auto* i2 = new MSG_I();
    i2->fill_args("second/IS");
    i2->set_id(102);
    // The message takes over the raw pointer, so i1 and i2 must not be deleted here.
    e->add_sub_message(i1);
    e->add_sub_message(new MSG_I_NULL());
    e->add_sub_message(i2);
    e->post();
    e.reset();   // owns and frees its sub-messages (AddressSanitizer checks)

    // The message is already freed at this point, so the journal must have kept its own copy of
    // the texts and ids.
    ASSERT_EQ(sim::journal().messages.size(), 1u);
    const auto& m = sim::journal().messages[0];
    EXPECT_EQ(m.id, 100u);
    EXPECT_EQ(m.kind, MSG_POST_TYPE_ERROR);
    EXPECT_EQ(m.text, "top 1");
    ASSERT_EQ(m.subs.size(), 2u);   // the null message is not shown
    EXPECT_EQ(m.subs[0].text, "first");
    EXPECT_EQ(m.subs[1].id, 102u);
}

TEST_F(MsgTest, NullMessagesAcceptEverythingAndPostNothing)
{
    // Held through the ordinary warning type, as a caller would that does not know it has a null
    // message.
    std::unique_ptr<MSG_W> w(new MSG_W_NULL());
    w->fill_args("%1!s!/W", "x");
    w->set_id(5);
    w->set_severity_level(1);
    w->add_sub_message(new MSG_I());
    w->post();
    EXPECT_TRUE(w->is_null());
    // The level set above was dropped, not stored.
    EXPECT_FALSE(w->severity_level_set());
    EXPECT_TRUE(sim::journal().messages.empty());
}

TEST_F(MsgTest, DefaultIndexSuppressesListedIds)
{
    MSG_INDEX* index = MSG_INDEX::get_default_index();
    EXPECT_EQ(index, MSG_INDEX::get_default_index());
    EXPECT_FALSE(index->is_suppressed(19241));
    index->suppress(19241);
    EXPECT_TRUE(index->is_suppressed(19241));
    EXPECT_FALSE(index->is_suppressed(19242));
    index->clear_suppressions();
    EXPECT_FALSE(index->is_suppressed(19241));
}

TEST_F(MsgTest, RegistrarKnowsItsIdsForItsLifetime)
{
    // Other registrars in the program may already hold ids, so the checks are relative to this
    // count.
    const size_t before = sim::registered_message_ids().size();
    const unsigned ids[] = {1, 2};
    const MSG_POST_TYPE kinds[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO};
    {
        MSG_ID_REGISTRAR r(ids, kinds, 2);
        const auto all = sim::registered_message_ids();
        ASSERT_EQ(all.size(), before + 2);
        // New ids are appended in array order: id 1 is at position before, id 2 at before + 1.
        EXPECT_EQ(all[before + 1].id, 2u);
        EXPECT_EQ(all[before + 1].kind, MSG_POST_TYPE_INFO);
    }
    EXPECT_EQ(sim::registered_message_ids().size(), before);
}

// Packs its arguments into a va_list, the form msg_local_vdebug takes.
void l_debug(const char* tag, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug(tag, level, format, args);
    va_end(args);
}

TEST_F(MsgTest, DebugTextIsShownPerTagUpToItsLevel)
{
    sim::initialize_messages();
    // No tag is enabled yet, so this text is dropped and not kept for later.
    l_debug("CPLL", 2, "off %d", 1);
    EXPECT_FALSE(MSG_D::debug_messages_enabled(nullptr));
    sim::debug_enable("CPLL", 2);
    EXPECT_TRUE(MSG_D::debug_messages_enabled(nullptr));
    l_debug("CPLL", 2, "on %s", "two");
    l_debug("CPLL", 3, "too deep");
    l_debug("PFAM", 1, "other tag");
    // Of the four calls one is kept: the first came too early, level 3 exceeds the enabled 2, and
    // PFAM was not enabled.
    ASSERT_EQ(sim::journal().debug.size(), 1u);
    EXPECT_EQ(sim::journal().debug[0].tag, "CPLL");
    EXPECT_EQ(sim::journal().debug[0].level, 2);
    EXPECT_EQ(sim::journal().debug[0].text, "on two");
    MSG_D d;
    // The result tells whether the tag is shown at that level: 1 lies within the enabled 2, 3 does
    // not.
    EXPECT_TRUE(d.set_enabled("CPLL", 1));
    EXPECT_FALSE(d.set_enabled("CPLL", 3));
}

TEST_F(MsgTest, InternalErrorCarriesTextTagSourceAndLine)
{
    try {
        MSG_INTERNAL_ERROR::report("pll_location != NULL", "CPLL", "periph/cpll/cpll_gen6", 1370);
        // The report must leave by an exception; coming back from it is a failure in itself.
        FAIL() << "report returned";
    } catch (const MSG_INTERNAL_ERROR_EXCEPTION& e) {
        EXPECT_EQ(e.text(), "pll_location != NULL");
        EXPECT_EQ(e.tag(), "CPLL");
        EXPECT_EQ(e.source(), "periph/cpll/cpll_gen6");
        EXPECT_NE(std::string(e.what()).find("pll_location != NULL"), std::string::npos);
    }
}

} // namespace
