// Restoring several stored values where one that does not convert must not keep the others from
// coming back: each restore runs, its conversion failure is noted, and the failures are thrown
// together at the end. Without this, a restore cut short leaves every later control at its
// design value, and the next save writes those over what the user had stored.
// Plain C++, no locking: used on the thread that owns the store.
#pragma once

#include "common/config_lines.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace cw {

class ConversionFailures {
public:
    // Runs restore; a ConfigConversionError it throws is noted instead of passed on.
    template <class Restore>
    void Run(Restore&& restore) {
        try {
            std::forward<Restore>(restore)();
        } catch (const ConfigConversionError& e) {
            Note(e.what());
        }
    }

    // A value restored twice and failing twice is noted once.
    void Note(const std::string& message) {
        if (std::find(messages_.begin(), messages_.end(), message) == messages_.end())
            messages_.push_back(message);
    }

    // One ConfigConversionError holding every noted failure, one a line; nothing when none.
    void ThrowIfAny() const {
        if (messages_.empty())
            return;
        std::string text = messages_.front();
        for (std::size_t i = 1; i < messages_.size(); ++i)
            text += '\n' + messages_[i];
        throw ConfigConversionError(text);
    }

private:
    std::vector<std::string> messages_;
};

} // namespace cw
