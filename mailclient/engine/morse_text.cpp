/*
 * Converts between a message's Morse timing text and station records. gatherPiece writes one keyed
 * record as signed millisecond values, and readMorseText parses that text back into value lists of
 * at most TX_ARRAY_SZ. splitWords cuts the text part into word records, and AddText appends while
 * applying backspaces. The functions share no state. A space at a record's index 0 is what puts CR
 * LF into the gathered text, and readMorseText ends a record there.
 */
#include "mailclient/engine/morse_text.h"

#include <algorithm>

namespace cw::mail {

std::string gatherPiece(const TCwData& record, bool gatheredEmpty) {
    // Only the first piece of the gathered text drops a leading space, so the text never starts
    // with silence. Later pieces keep it, and it starts a new line.
    const int start = (gatheredEmpty && record.Morse[0] < 0) ? 1 : 0;
    const int end = std::min<int>(record.MorseIdx, TX_ARRAY_SZ + 1);
    std::string piece;
    for (int i = start; i < end; ++i) {
        // Clamping happens before the sign test, so a value below MIN_MORSE_SPACE is written as
        // MIN_MORSE_SPACE. A mark of 180 gives "+180", and a space gets its minus sign from
        // to_string.
        const std::int32_t v = std::max(record.Morse[i], static_cast<std::int32_t>(MIN_MORSE_SPACE));
        if (v > 0) {
            piece += '+';
            piece += std::to_string(v);
        } else if (v < 0) {
            piece += std::to_string(v);
            if (i == 0)
                piece += "\r\n";
        }
    }
    return piece;
}

void AddText(std::string& buffer, std::string_view text) {
    for (const char c : text) {
        // A backspace on an empty buffer is dropped, not stored.
        if (c == BKSPC) {
            if (!buffer.empty())
                buffer.pop_back();
        } else {
            buffer += c;
        }
    }
}

MorseRecords readMorseText(std::string_view m) {
    MorseRecords out;
    std::vector<std::int32_t> current;
    const auto flush = [&] {
        if (!current.empty())
            out.records.push_back(std::move(current));
        current.clear();
    };
    std::size_t i = 0;
    while (i < m.size()) {
        const char c = m[i];
        if (c == '+' || c == '-') {
            std::size_t j = i + 1;
            std::int64_t magnitude = 0;
            bool tooLarge = false;
            // Digits are still consumed after the limit is passed, so an overlong number is
            // skipped as one value and not reread as a second one.
            while (j < m.size() && m[j] >= '0' && m[j] <= '9') {
                if (!tooLarge) {
                    magnitude = magnitude * 10 + (m[j] - '0');
                    // The bound is one larger for "-" because -2147483648 fits in int32 while
                    // +2147483648 does not.
                    tooLarge = magnitude > (c == '-' ? 2147483648LL : 2147483647LL);
                }
                ++j;
            }
            if (j == i + 1 || tooLarge) {
                ++out.skippedValues;
                // For a lone sign, j already equals i + 1, so the scan always advances past the
                // sign.
                i = std::max(j, i + 1);
                continue;
            }
            // A value that arrives while TX_ARRAY_SZ values are held starts a new record.
            if (current.size() >= static_cast<std::size_t>(TX_ARRAY_SZ))
                flush();
            current.push_back(static_cast<std::int32_t>(c == '-' ? -magnitude : magnitude));
            i = j;
            continue;
        }
        // CR or LF closes any non-empty record. Any other separator closes one only once it holds
        // TX_ARRAY_SZ - 1 values. An empty record is never pushed.
        if (!current.empty() && (c == CR || c == LF || current.size() >= static_cast<std::size_t>(TX_ARRAY_SZ - 1)))
            flush();
        ++i;
    }
    flush();
    return out;
}

std::vector<std::string> splitWords(std::string_view t) {
    static constexpr std::size_t longestWord = 118;
    std::vector<std::string> words;
    std::string w;
    for (const char c : t) {
        if (c == 0)
            continue;  // it would end the word record's text there
        if (c == LF || c == CR || c == SPACE) {
            if (c == SPACE)
                w += c;
            // Empty words are pushed too, so CR LF yields two records and the second is empty.
            words.push_back(std::move(w));
            w.clear();
        } else if (w.size() >= longestWord) {
            words.push_back(std::move(w));
            w.assign(1, c);
        } else {
            w += c;
        }
    }
    // The last word ends with a blank, so the text of the next message played does not run into
    // it at the station.
    if (!w.empty())
        words.push_back(std::move(w) + ' ');
    return words;
}

} // namespace cw::mail
