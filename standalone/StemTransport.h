#pragma once
#include <atomic>
#include <cstdint>

namespace sennwick::standalone
{
/** The transport that the message thread and the audio thread share: play, the play head, a
    seek waiting for the next block and the loop region. The strip and the player ask for play,
    seek and loop; the render takes the seek and moves the play head. Every value is an atomic
    of its own, so any method may be called from either thread: no lock, no allocation. */
class StemTransport
{
public:
    /** A region [start, end) in samples; one that does not lie inside the song plays the whole
        song instead. */
    struct Loop
    {
        std::int64_t start = 0, end = 0;
    };

    bool isPlaying() const noexcept { return playing.load(); }
    void setPlaying (bool shouldPlay) noexcept { playing.store (shouldPlay); }

    /** Where the play head is, in samples at the session's rate. */
    std::int64_t position() const noexcept { return playPosition.load(); }
    /** Moves the play head: the render's own step, or a position put back after an export. */
    void setPosition (std::int64_t samples) noexcept { playPosition.store (samples); }

    /** Asks the render to move the play head to samples at the start of its next block. */
    void seek (std::int64_t samples) noexcept { pendingSeek.store (samples); }
    /** The position a seek not yet taken goes to, or -1 when there is none. */
    std::int64_t seekTarget() const noexcept { return pendingSeek.load(); }
    /** The seek not yet taken, or -1, leaving none: the render's one exchange per block. */
    std::int64_t takeSeek() noexcept { return pendingSeek.exchange (-1); }

    /** The play head back at the start, with no seek waiting: a song just loaded or dropped. */
    void rewind() noexcept
    {
        playPosition.store (0);
        pendingSeek.store (-1);
    }

    /** The region the song loops in while it plays; start and end are stored one after the
        other, and the render reads them once per chunk. */
    void setLoop (std::int64_t start, std::int64_t end) noexcept
    {
        loopStart.store (start);
        loopEnd.store (end);
    }
    void clearLoop() noexcept { setLoop (0, 0); }
    Loop loop() const noexcept { return { loopStart.load(), loopEnd.load() }; }

private:
    std::atomic<bool> playing { false };
    std::atomic<std::int64_t> playPosition { 0 };
    std::atomic<std::int64_t> pendingSeek { -1 };
    std::atomic<std::int64_t> loopStart { 0 };
    std::atomic<std::int64_t> loopEnd { 0 };
};
} // namespace sennwick::standalone
