/*
 * Builds the message bodies that post composed Morse timing and text to the mail service. A single
 * request holds both parts, and a split post sends the Morse and text parts separately. Every
 * value passes through neutraliseTags before it goes in. It also reads a stored body back as one
 * line of plain text and checks whether a reply carries a posted body.
 */
#include "mailclient/engine/message_body.h"

#include "common/cwconst.h"
#include "mailclient/engine/tags.h"

namespace cw::mail {

namespace {

std::string orvantaElement(std::string_view morse) {
    // The version and a line feed come before the Morse, so the timing text starts on its own
    // line.
    return std::string(XML_ORVANTA) + DALVO_VERSION + "\n" + neutraliseTags(morse) + XML_ORVANTA_END;
}

std::string element(const char* open, std::string_view value, const char* close) {
    return std::string(open) + neutraliseTags(value) + close;
}

} // namespace

std::string endedMorse(std::string_view morse) {
    // An empty part still gets a timing value, so the Orvanta element is never empty.
    return morse.empty() ? std::string("-50+50-500") : std::string(morse) + "-500";
}

std::string singleBody(std::string_view call, std::string_view to, std::string_view morse, std::string_view text) {
    std::string body = std::string(XML_MSG) + element(XML_DE, call, XML_DE_END) + element(XML_TO, to, XML_TO_END) +
                       orvantaElement(morse);
    // A body with no text part leaves out the TextMail element altogether.
    if (!text.empty())
        body += element(XML_TEXTMAIL, text, XML_TEXTMAIL_END);
    return body + XML_MSG_END;
}

std::string splitMorseBody(std::string_view call, std::string_view morse) {
    return element(XML_DE, call, XML_DE_END) + orvantaElement(morse);
}

std::string splitTextBody(std::string_view call, std::string_view text) {
    return element(XML_DE, call, XML_DE_END) + element(XML_TEXTMAIL, text, XML_TEXTMAIL_END);
}

std::string readableText(std::string_view body) {
    std::string text;
    // The text part is taken with GetXMLData and its "<" restored before being flattened onto one
    // line.
    for (const char c : restoreTags(GetXMLData(XML_TEXTMAIL, body))) {
        if (c == '\0')
            continue;
        text += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    }
    return text;
}

bool replyHoldsBody(std::string_view reply, std::string_view body) {
    // An empty body is never reported as held, even though every string ends with an empty string.
    return !body.empty() && reply.ends_with(body);
}

} // namespace cw::mail
