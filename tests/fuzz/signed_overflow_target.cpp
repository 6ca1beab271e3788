// A libFuzzer target with a deliberate signed overflow on every input of three bytes or more:
// a fuzz run must stop at it and keep the input. Not part of the project's fuzz targets.
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t size) {
    // volatile: the compiler must neither fold the sum nor drop it as unused
    volatile int nearTop = INT_MAX - 2;
    static volatile int sum;
    sum = nearTop + static_cast<int>(size);
    return 0;
}
