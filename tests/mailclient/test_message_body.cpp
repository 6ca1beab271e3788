// Posted bodies and the composed message's bookkeeping.
#include "mailclient/engine/message_body.h"

#include <gtest/gtest.h>

using namespace cw::mail;

TEST(MessageBody, SingleFormTextWithoutKeying) {
    // An empty keying still gets endedMorse's closing timing after the version line, and the text
    // has its own element.
    EXPECT_EQ(singleBody("A1", "CQ", endedMorse(""), "HELLO"),
              "<msg><DE>A1</DE><TO>CQ</TO><Orvanta>DALVO_V1.3\n-50+50-500</Orvanta>"
              "<TextMail>HELLO</TextMail></msg>");
}

// With no text the TextMail element is left out entirely; "-500" is the ending that endedMorse
// appends.
TEST(MessageBody, SingleFormKeyingWithoutTextHasNoTextElement) {
    EXPECT_EQ(singleBody("A1", "B2", endedMorse("+60-60+180"), ""),
              "<msg><DE>A1</DE><TO>B2</TO><Orvanta>DALVO_V1.3\n+60-60+180-500</Orvanta></msg>");
}

TEST(MessageBody, SplitFormPieces) {
    EXPECT_EQ(splitMorseBody("A1", "+60"), "<DE>A1</DE><Orvanta>DALVO_V1.3\n+60</Orvanta>");
    EXPECT_EQ(splitTextBody("A1", "HI"), "<DE>A1</DE><TextMail>HI</TextMail>");
}

// Each field has '<' written as "&lt;" while '>' stays, so no field can open a tag, not even the
// stamp tag that a poll reply is read by.
TEST(MessageBody, NoPartCanOpenATag) {
    const std::string body = singleBody("A<DE>", "<TO>", "+60", "X<ms1970>5");
    EXPECT_EQ(body.find("<ms1970>"), std::string::npos);
    EXPECT_EQ(body, "<msg><DE>A&lt;DE></DE><TO>&lt;TO></TO><Orvanta>DALVO_V1.3\n+60</Orvanta>"
                    "<TextMail>X&lt;ms1970>5</TextMail></msg>");
}

TEST(ComposedMessage, SuccessRemovesOnlyWhatWasSent) {
    ComposedMessage m;
    m.morse = "+60";
    m.text = "E";
    const auto sent = m.snapshot();
    m.morse += "-420\r\n+180";  // keyed while the post waited
    m.text += "T";
    // Removal takes the snapshot's "+60" and also the "-420\r\n" after it, which closed that over.
    m.removeSentMorse(sent);
    m.removeSentText(sent);
    EXPECT_EQ(m.morse, "+180");  // the next over starts with its first mark
    EXPECT_EQ(m.text, "T");

    m.morse = "+60-60";
    const auto second = m.snapshot();
    m.morse += "-60+60";  // no line end: a mark's inner space, kept
    m.removeSentMorse(second);
    EXPECT_EQ(m.morse, "-60+60");
}

// A clear during the post leaves nothing of the sent part, so the new "+60" must survive even
// though it matches the snapshot's text.
TEST(ComposedMessage, ClearDuringAPostIsNotUndone) {
    ComposedMessage m;
    m.morse = "+60";
    const auto sent = m.snapshot();
    m.clear();
    m.morse = "+60";  // new over, same first character
    m.removeSentMorse(sent);
    EXPECT_EQ(m.morse, "+60");
}

// Each line end becomes one blank, so CR LF gives two. A NUL is dropped, a tab becomes a blank,
// and a split text body reads the same way.
TEST(MessageBody, ReadableTextIsTheTextPartOnOneLine) {
    const struct {
        std::string body;
        std::string readable;
    } cases[] = {
        {singleBody("A1", "CQ", "+60", "CQ <AR>\r\nK"), "CQ <AR>  K"},
        {singleBody("A1", "CQ", "+60", std::string("AB\0CD\tE", 7)), "ABCD E"},
        {singleBody("A1", "CQ", "+60", ""), ""},
        {splitTextBody("A1", "HI"), "HI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readableText(c.body), c.readable) << c.body;
}
