// The message being composed from the station's keying and the bodies that post it to the mail
// service. Plain C++; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cw::mail {

// Parts of this many characters together or more go in two requests.
inline constexpr std::size_t MAX_CONTENT = 5000;

// The Morse part with its closing space: "-500" appended, or "-50+50-500" for an empty part.
std::string endedMorse(std::string_view morse);

// "<msg><DE>call</DE><TO>to</TO><Orvanta>DALVO_V1.3" LF morse "</Orvanta>"
// ["<TextMail>text</TextMail>"] "</msg>". The parts go in with "<" neutralised; morse is taken as
// given (the caller ends it).
std::string singleBody(std::string_view call, std::string_view to, std::string_view morse, std::string_view text);
// "<DE>call</DE><Orvanta>DALVO_V1.3" LF morse "</Orvanta>", no end value added.
std::string splitMorseBody(std::string_view call, std::string_view morse);
// "<DE>call</DE><TextMail>text</TextMail>".
std::string splitTextBody(std::string_view call, std::string_view text);

// The text a reader sees of a stored body: its text part with "<" restored, on one line (line
// breaks and tabs as blanks, NUL bytes left out); empty for a message of Morse timing only.
std::string readableText(std::string_view body);

// Whether a next-message reply (the message's time, then the stored body) carries this posted body.
bool replyHoldsBody(std::string_view reply, std::string_view body);

// The composed message: the Morse timing text and the text gathered since the last post.
// A post takes a snapshot; once a part's request succeeded, exactly what that snapshot held of
// the part is removed, so keying gathered while the request waited stays for the next message,
// and a clear during the request is not undone.
class ComposedMessage {
  public:
    struct Snapshot {
        std::string morse;
        std::string text;
        std::uint64_t generation = 0;
    };

    std::string morse;
    std::string text;

    bool empty() const { return morse.empty() && text.empty(); }
    Snapshot snapshot() const { return {morse, text, generation_}; }
    void clear() {
        morse.clear();
        text.clear();
        ++generation_;
    }
    // What was keyed after the snapshot starts the next message: its leading silence goes too.
    void removeSentMorse(const Snapshot& s) {
        if (removeSent(morse, s.morse, s.generation) && !s.morse.empty())
            dropLeadingSilence();
    }
    void removeSentText(const Snapshot& s) { removeSent(text, s.text, s.generation); }

  private:
    bool removeSent(std::string& part, const std::string& sent, std::uint64_t generation) const {
        if (generation != generation_ || part.compare(0, sent.size(), sent) != 0)
            return false;
        part.erase(0, sent.size());
        return true;
    }
    // A gathered record's silence before it is a space value followed by CR LF.
    void dropLeadingSilence() {
        const std::size_t lineEnd = morse.find_first_not_of("0123456789", 1);
        if (morse.starts_with('-') && lineEnd > 1 && morse.compare(lineEnd, 2, "\r\n") == 0)
            morse.erase(0, lineEnd + 2);
    }

    std::uint64_t generation_ = 0;
};

} // namespace cw::mail
