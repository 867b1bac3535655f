#pragma once

namespace sennwick::ui
{
/** Lets at most one frame refresh through per interval (seconds). */
class FrameThrottle
{
public:
    explicit FrameThrottle (double intervalSeconds = 0.0125) : interval (intervalSeconds) {}

    /** True (and the time is kept) when the last refresh is at least the interval ago. */
    bool admit (double now) noexcept;

private:
    double interval;
    double last = -1.0;
};
} // namespace sennwick::ui
