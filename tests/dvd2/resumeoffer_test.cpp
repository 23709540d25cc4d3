// The offer to resume a disc where an earlier run left it: its text, which keys answer it and
// how, and its patience, with the time passed in.

#include "dvd/interactive/resumeoffer.h"

#include <Qt>
#include <gtest/gtest.h>

namespace {

using engine::Ticks90k;
using interactive::ResumeOffer;
using Answer = ResumeOffer::Answer;

// Half a second is added to the whole seconds, so the text has a fraction to cut off and the
// accepted place can be checked for keeping it.
engine::NavPosition placeAt(std::int64_t seconds)
{
    engine::NavPosition place;
    place.title = 2;
    place.chapter = 5;
    place.audio = 1;
    place.time = Ticks90k(seconds * 90000 + 45000);
    return place;
}

} // namespace

TEST(ResumeOffer, SaysWhereAndHowToAnswer)
{
    // 89999 ticks are one short of a full second, yet the text still reads 0:42:10: the time is
    // cut, never rounded up.
    EXPECT_EQ(interactive::resumeOfferText(Ticks90k((42LL * 60 + 10) * 90000 + 89999)),
              QStringLiteral("Resume at 0:42:10 \u2014 Enter; any other key or 10 s: from the start"));
    ResumeOffer offer;
    EXPECT_TRUE(offer.text(0).isEmpty());
    offer.open(placeAt(3 * 3600 + 7), 1000);
    EXPECT_EQ(offer.text(1000), QStringLiteral("Resume at 3:00:07 \u2014 Enter; any other key or 10 s: from the start"));
}

TEST(ResumeOffer, KeysAnswerIt)
{
    // Modifier keys pressed alone are no answer and leave the offer open, since they may be the
    // start of a combination. Any other key in the table closes it, and only the two Enter keys
    // resume.
    const struct {
        const char *name;
        int key;
        Answer answer;
        bool stillOpen;
    } cases[] = {
        {"Return", Qt::Key_Return, Answer::Resume, false},
        {"keypad Enter", Qt::Key_Enter, Answer::Resume, false},
        {"Space", Qt::Key_Space, Answer::FromTheStart, false},
        {"Escape", Qt::Key_Escape, Answer::FromTheStart, false},
        {"an arrow", Qt::Key_Right, Answer::FromTheStart, false},
        {"a letter", Qt::Key_X, Answer::FromTheStart, false},
        {"Shift alone", Qt::Key_Shift, Answer::NoAnswer, true},
        {"Control alone", Qt::Key_Control, Answer::NoAnswer, true},
        {"Alt alone", Qt::Key_Alt, Answer::NoAnswer, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ResumeOffer offer;
        offer.open(placeAt(60), 500);
        EXPECT_EQ(offer.answerKey(c.key, 600), c.answer);
        EXPECT_EQ(offer.isOpen(600), c.stillOpen);
        // A place can be fetched only after Resume; a refusal and a bare modifier both leave
        // accepted() empty.
        EXPECT_EQ(offer.accepted().has_value(), c.answer == Answer::Resume);
        if (c.answer == Answer::Resume) {
            EXPECT_EQ(offer.accepted()->time, placeAt(60).time);
            EXPECT_EQ(offer.accepted()->title, 2);
            EXPECT_EQ(offer.accepted()->audio, 1);
        }
        // Answered, the next key is nobody's business but the player's.
        if (!c.stillOpen)
            EXPECT_EQ(offer.answerKey(Qt::Key_Return, 700), Answer::NotAsked);
    }
}

TEST(ResumeOffer, TenSecondsWithoutAnAnswerIsFromTheStart)
{
    ResumeOffer offer;
    offer.open(placeAt(60), 2000);
    // The expiry is a point in time, opening time plus patience, and the offer is already closed
    // at that very millisecond, as the next lines check on both sides of it.
    EXPECT_EQ(offer.expiry(), 2000 + ResumeOffer::PatienceMs);
    EXPECT_TRUE(offer.isOpen(2000 + ResumeOffer::PatienceMs - 1));
    EXPECT_FALSE(offer.isOpen(2000 + ResumeOffer::PatienceMs));
    EXPECT_TRUE(offer.text(2000 + ResumeOffer::PatienceMs).isEmpty());
    // Enter after the patience ran out is the disc's key again.
    EXPECT_EQ(offer.answerKey(Qt::Key_Return, 2000 + ResumeOffer::PatienceMs), Answer::NotAsked);
    EXPECT_FALSE(offer.accepted().has_value());
    EXPECT_EQ(offer.expiry(), std::nullopt);
}

TEST(ResumeOffer, ANewDiscAsksAfresh)
{
    ResumeOffer offer;
    offer.open(placeAt(60), 0);
    // Accepted first, so that there is an old answer for the second open() to forget.
    ASSERT_EQ(offer.answerKey(Qt::Key_Return, 10), Answer::Resume);
    // The third argument replaces the usual patience: opened at 50 for 300 ms, the offer ends at
    // 350.
    offer.open(placeAt(120), 50, 300);
    EXPECT_FALSE(offer.accepted().has_value());
    EXPECT_TRUE(offer.isOpen(349));
    EXPECT_FALSE(offer.isOpen(350));
    offer.close();
    // Without close() the offer would still be open at 51, well before its end at 350.
    EXPECT_FALSE(offer.isOpen(51));
}
