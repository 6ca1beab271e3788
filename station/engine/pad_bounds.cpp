#include "station/engine/pad_bounds.h"

namespace cw {

std::vector<std::size_t> LineBreaksForAppend(std::size_t lineLength, bool lineEndsWithBlank,
                                             std::string_view text) {
    std::vector<std::size_t> breaks;
    std::size_t length = lineLength;
    // A long line that ends in a blank breaks before the next character that would lengthen it.
    bool breakDue = lineEndsWithBlank && length >= PAD_LINE_SOFT_LIMIT;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            length = 0;
            breakDue = false;
            continue;
        }
        if (breakDue || length >= PAD_LINE_HARD_LIMIT) {
            breaks.push_back(i);
            length = 0;
        }
        ++length;
        breakDue = c == ' ' && length >= PAD_LINE_SOFT_LIMIT;
    }
    return breaks;
}

} // namespace cw
