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
    void removeSentMorse(const Snapshot& s) { removeSent(morse, s.morse, s.generation); }
    void removeSentText(const Snapshot& s) { removeSent(text, s.text, s.generation); }

  private:
    void removeSent(std::string& part, const std::string& sent, std::uint64_t generation) const {
        if (generation == generation_ && part.compare(0, sent.size(), sent) == 0)
            part.erase(0, sent.size());
    }

    std::uint64_t generation_ = 0;
};

} // namespace cw::mail
