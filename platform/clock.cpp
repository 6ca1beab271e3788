#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace cw {

std::uint32_t SteadyClock::now() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count()); // keeps the low 32 bits: the counter wraps
}

void SteadyClock::sleep(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace cw
