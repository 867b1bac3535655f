// Writes the four stems of the demo song "Call Back" (A minor, 100 BPM, 50 s) as 44.1 kHz 24-bit
// stereo FLAC files: a sung lead line, adlibs, backing vocals leaning right, and a beat of drums
// and bass. Everything is synthesised here from a fixed seed, so the same program always writes
// the same bytes: voices are additive harmonics shaped by vowel formants, drums are decaying
// oscillators and filtered noise.
//
//   sennwick_demosong <output folder>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
// One beat is 0.6 s, or 26460 samples.
constexpr double kBeat = 60.0 / 100.0;        // 100 BPM
constexpr double kSongSeconds = 50.0;         // 20 bars, a last chord and its ring-out
constexpr double kPi = juce::MathConstants<double>::pi;
// 2,205,000 samples per channel. Every stem has this length, so the files line up when started
// together.
const int kLength = (int) (kSongSeconds * kRate);
constexpr int kBits = 16; // resolution of the stems inside their 24-bit files

// Equal temperament around A4: 69 gives 440 Hz and 57 gives 220 Hz. Fractions are allowed, which
// glide, vibrato and detune rely on.
double hz (double midi) { return 440.0 * std::pow (2.0, (midi - 69.0) / 12.0); }
// Converts a position counted from the start of the song, so rounding does not build up from note
// to note.
int at (double beats) { return (int) std::lround (beats * kBeat * kRate); }

// A whole-song mix buffer. Sounds are added on top of each other with no limit on level, and
// finish() brings the sum to its final peak.
struct Stereo
{
    std::vector<float> l = std::vector<float> ((size_t) kLength, 0.0f);
    std::vector<float> r = std::vector<float> ((size_t) kLength, 0.0f);

    void add (int i, double v, double panL, double panR)
    {
        // Sounds may overrun either end and are simply cut. A consonant before beat 0 has negative
        // indices, and the lead's last note, from 48 s, would ring to about 50.1 s.
        if (i < 0 || i >= kLength)
            return;
        l[(size_t) i] += (float) (v * panL);
        r[(size_t) i] += (float) (v * panR);
    }

    double peak() const
    {
        double p = 0;
        for (size_t i = 0; i < l.size(); ++i)
            p = std::max ({ p, (double) std::abs (l[i]), (double) std::abs (r[i]) });
        return p;
    }

    /** Scales the stem to a peak level and rounds it to steps of 2^-(bits - 1): the files stay
        24-bit, and the encoder drops the low bits that are always zero, which keeps them small. */
    void finish (double peakDBFS, int bits)
    {
        // One gain serves both channels, which keeps the panning. The floor of 1e-9 avoids
        // dividing by zero for a silent stem, which stays silent.
        const double g = std::pow (10.0, peakDBFS / 20.0) / std::max (1e-9, peak());
        // 32768 steps for 16 bits, so 0.3 becomes 9830 / 32768. Effects must come before this, as
        // they would move samples off the steps.
        const double steps = std::ldexp (1.0, bits - 1);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = (float) (std::round (l[i] * g * steps) / steps);
            r[i] = (float) (std::round (r[i] * g * steps) / steps);
        }
    }
};

/** A biquad from the usual cookbook formulas. */
struct Biquad
{
    // The defaults pass the input through unchanged. z1 and z2 carry the filter's memory between
    // samples, so each sound needs its own filter.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    // Only the first letter of kind counts: 'l' is low-pass, 'h' is high-pass and anything else is
    // band-pass with a gain of 1 at its centre. f must lie between 0 and half the sample rate, and
    // q must be above 0.
    static Biquad make (const char* kind, double f, double q)
    {
        const double w = 2 * kPi * f / kRate, c = std::cos (w), alpha = std::sin (w) / (2 * q);
        Biquad b;
        double a0 = 1 + alpha;
        if (kind[0] == 'l')
        {
            b.b0 = (1 - c) / 2; b.b1 = 1 - c; b.b2 = (1 - c) / 2;
        }
        else if (kind[0] == 'h')
        {
            b.b0 = (1 + c) / 2; b.b1 = -(1 + c); b.b2 = (1 + c) / 2;
        }
        else
        {
            b.b0 = alpha; b.b1 = 0; b.b2 = -alpha;
        }
        b.a1 = -2 * c;
        b.a2 = 1 - alpha;
        // Dividing by a0 here lets process() leave it out.
        b.b0 /= a0; b.b1 /= a0; b.b2 /= a0; b.a1 /= a0; b.a2 /= a0;
        return b;
    }

    double process (double x)
    {
        const double y = b0 * x + z1;
        // z1 needs the old z2, so these two updates cannot be swapped.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

//==============================================================================================
// Voices

struct Formants
{
    // Centre frequency and bandwidth in Hz, and linear gain. blend() pairs entries by index, so
    // the same slot must hold the matching resonance in each vowel.
    double f[4], bw[4], gain[4];
};

Formants vowel (char v)
{
    // Sung vowels of a light alto; the fourth formant is the ring that carries a voice.
    switch (v)
    {
        case 'a': return { { 800, 1200, 2800, 3500 }, { 90, 100, 140, 200 }, { 1.0, 0.55, 0.25, 0.12 } };
        case 'e': return { { 450, 1900, 2600, 3500 }, { 70, 110, 140, 200 }, { 1.0, 0.45, 0.30, 0.12 } };
        case 'i': return { { 320, 2400, 3000, 3600 }, { 60, 120, 150, 200 }, { 1.0, 0.30, 0.25, 0.12 } };
        case 'o': return { { 500, 850, 2700, 3500 }, { 80, 90, 140, 200 }, { 1.0, 0.60, 0.15, 0.10 } };
        case 'u': return { { 340, 720, 2500, 3400 }, { 60, 80, 140, 200 }, { 1.0, 0.40, 0.10, 0.06 } };
        case 'c': return { { 600, 880, 2500, 3400 }, { 80, 90, 140, 200 }, { 1.0, 0.65, 0.20, 0.10 } }; // "call"
        case 'b': return { { 700, 1700, 2500, 3500 }, { 90, 110, 140, 200 }, { 1.0, 0.55, 0.28, 0.12 } }; // "back"
        default:  return { { 280, 1100, 2500, 3400 }, { 60, 120, 160, 200 }, { 1.0, 0.20, 0.08, 0.04 } }; // hum
    }
}

// t = 0 gives a and t = 1 gives b. Halfway from the hum to 'a', the first formant lies at 540 Hz,
// between 280 and 800.
Formants blend (const Formants& a, const Formants& b, double t)
{
    Formants out {};
    for (int j = 0; j < 4; ++j)
    {
        out.f[j] = a.f[j] + (b.f[j] - a.f[j]) * t;
        out.bw[j] = a.bw[j] + (b.bw[j] - a.bw[j]) * t;
        out.gain[j] = a.gain[j] + (b.gain[j] - a.gain[j]) * t;
    }
    return out;
}

// Sums one bell-shaped curve per formant. Each adds its full gain at its centre and half of it
// half a bandwidth away: for 'a', the 800 Hz formant is 90 Hz wide and adds 0.5 at 845 Hz. The
// small starting value keeps harmonics between formants from vanishing.
double envelopeAt (const Formants& f, double frequency)
{
    double e = 0.004;
    for (int j = 0; j < 4; ++j)
    {
        const double d = (frequency - f.f[j]) / (0.5 * f.bw[j]);
        e += f.gain[j] / (1 + d * d);
    }
    return e;
}

/** One sung note: start and length in beats, pitch, vowel and the consonant before it
    ('k' a dry burst, 'b' a soft thump, 's' a hiss, 'm' a hummed onset, ' ' none). */
struct Note
{
    double start, beats, midi;
    char vowel, consonant = ' ';
};

// main() fills this by position, so the order of the members matters. The pan values are plain
// factors for each channel and need not add up to anything.
struct VoiceStyle
{
    double gain = 1.0;
    double vibratoCents = 30.0;
    double breath = 0.02;
    double panL = 0.7, panR = 0.7;
    double detuneCents = 0.0;
};

// Sings a line note by note into a shared buffer. All notes draw from one random sequence, and the
// number of draws depends on note length alone, so a new pitch or vowel leaves the noise of later
// notes as it was, while a new length changes it.
class Singer
{
public:
    explicit Singer (int seed) : random (seed) {}

    void sing (Stereo& out, const std::vector<Note>& line, const VoiceStyle& style)
    {
        // Starting from the first note's own pitch means that it has no glide. Notes must be in
        // time order, since each glides from the one before it in the list.
        double previous = line.empty() ? 60 : line.front().midi;
        for (const auto& n : line)
        {
            note (out, n, previous, style);
            previous = n.midi;
        }
    }

private:
    void note (Stereo& out, const Note& n, double fromMidi, const VoiceStyle& style)
    {
        const int start = at (n.start);
        // The tone stops a little early, but its release reaches into the next note: one beat
        // sounds for 0.576 s plus 0.09 s, against 0.6 s to the next beat.
        const double seconds = n.beats * kBeat * 0.96;
        const int length = (int) (seconds * kRate);
        const int release = (int) (0.09 * kRate);
        const auto target = vowel (n.vowel);
        // An 'm' opens from the full hum; other notes start halfway between the hum and their
        // vowel, so each one opens up slightly.
        const auto onset = n.consonant == 'm' ? vowel ('m') : blend (vowel ('m'), target, 0.5);
        // Only steps of less than 7 semitones glide. From 64 to 60 the pitch slides for 60 ms,
        // while the leap from 60 to 67 starts on the new note.
        const double glide = std::abs (n.midi - fromMidi) < 7 ? 0.06 : 0.0;
        const double vibRate = 5.2 + random.nextDouble() * 0.6;
        Biquad breathBand = Biquad::make ("b", 2800, 0.6);
        Biquad hiss = Biquad::make ("h", 5000, 0.7);
        // A low-pass at 500 Hz makes the thump of 'b', and a band-pass at 1800 Hz the dry 'k'.
        // Other consonants leave this filter unused.
        Biquad burst = Biquad::make (n.consonant == 'b' ? "l" : "b", n.consonant == 'b' ? 500 : 1800, 0.8);

        double phase = random.nextDouble() * 2 * kPi, drift = 0;
        // Index 0 stays unused so that the index is the harmonic's number; the cap of 63 below
        // matches this size.
        std::vector<double> amps (64, 0.0);
        int harmonics = 0;
        // Index 0 is the beat itself. The 50 ms before it hold the consonant, and the release
        // follows after length.
        for (int i = -(int) (0.05 * kRate); i < length + release; ++i)
        {
            const double t = (double) i / kRate;
            double v = 0;
            if (i < 0)
            {
                // The consonant, just ahead of the beat.
                const double u = (i + 0.05 * kRate) / (0.05 * kRate);
                // Drawn even when there is no consonant, which keeps the count of random draws the
                // same for each kind of note.
                const double noise = random.nextDouble() * 2 - 1;
                if (n.consonant == 's')
                    v = hiss.process (noise) * 0.06 * std::sin (kPi * u);
                else if ((n.consonant == 'k' || n.consonant == 'b') && u > 0.6)
                    v = burst.process (noise) * (n.consonant == 'k' ? 0.12 : 0.2) * std::exp (-(u - 0.6) * 25);
                out.add (start + i, v * style.gain, style.panL, style.panR);
                continue;
            }

            // Pitch: a glide from the last note, a slow drift, and vibrato that grows in.
            double midi = n.midi + style.detuneCents / 100.0;
            // The remaining distance shrinks as a square: from 64 to 60, the pitch at 30 ms is 61,
            // with a quarter left. With glide at 0 this is never entered, so nothing divides by
            // zero.
            if (t < glide)
                midi += (fromMidi - n.midi) * (1 - t / glide) * (1 - t / glide);
            // A random walk with a weak pull back to zero, so the pitch wanders without running
            // away.
            drift += (random.nextDouble() - 0.5) * 0.002 - drift * 0.0005;
            // Vibrato starts at 0.18 s and reaches full depth at 0.53 s, so short notes stay
            // nearly straight.
            const double vibDepth = std::clamp ((t - 0.18) / 0.35, 0.0, 1.0) * style.vibratoCents / 100.0;
            midi += drift * 0.1 + vibDepth * std::sin (2 * kPi * vibRate * t);
            const double f0 = hz (midi);
            // Adding up the phase sample by sample keeps the wave continuous while the pitch
            // moves.
            phase += 2 * kPi * f0 / kRate;
            // Takes off 1000 whole turns. Harmonic numbers are whole, so each sine keeps its value
            // while the phase stays small enough to be precise.
            if (phase > 2 * kPi * 1000)
                phase -= 2 * kPi * 1000;

            // The costly envelope is refreshed every 32 samples, under a millisecond. Index 0
            // passes the test, so the amplitudes are set before their first use.
            if ((i & 31) == 0)
            {
                const auto shape = blend (onset, target, std::clamp (t / 0.06, 0.0, 1.0));
                // Harmonics stop at 7000 Hz, well below half the sample rate, so none fold back.
                // At 440 Hz that gives 15; the cap of 63 matters only below about 111 Hz.
                harmonics = std::min (63, (int) (7000.0 / f0));
                for (int k = 1; k <= harmonics; ++k)
                    amps[(size_t) k] = envelopeAt (shape, k * f0) * std::pow ((double) k, -0.55);
            }
            for (int k = 1; k <= harmonics; ++k)
                v += amps[(size_t) k] * std::sin (k * phase);

            // Breath only where a note begins, as air ahead of the tone.
            const double air = breathBand.process (random.nextDouble() * 2 - 1) * style.breath * 6 * std::exp (-t / 0.06);
            // The fade-in from zero over 35 ms avoids a click. The tail below falls to about 3% by
            // the end of the 90 ms release.
            const double attack = std::min (1.0, t / 0.035);
            const double tail = i < length ? 1.0 : std::exp (-(i - length) / (0.025 * kRate));
            const double swell = 0.85 + 0.15 * std::min (1.0, t / 0.4);
            out.add (start + i, (v * 0.12 + air) * attack * tail * swell * style.gain, style.panL, style.panR);
        }
    }

    juce::Random random;
};

//==============================================================================================
// The song: A minor, one chord a bar, Am F C G.

constexpr int kBars = 20;
const double kChordRoots[4] = { 57, 53, 60, 55 };      // A3 F3 C4 G3
// Rows are chords and columns are backing voices. The notes are placed so that no voice moves more
// than 2 semitones from one chord to the next, also when the four bars repeat.
const double kChordTones[4][3] = { { 57, 60, 64 }, { 57, 60, 65 }, { 55, 60, 64 }, { 55, 59, 62 } };

std::vector<Note> leadLine()
{
    std::vector<Note> notes;
    auto add = [&] (double offset, std::initializer_list<Note> phrase) {
        // Each note is copied before it is shifted, so a phrase counted from its own beat 0 can be
        // used again, as verseA and chorusA are.
        for (auto n : phrase)
        {
            n.start += offset;
            notes.push_back (n);
        }
    };
    // Verse, bars 5 to 12.
    const std::initializer_list<Note> verseA = {
        { 0.0, 0.5, 64, 'c', 'k' }, { 0.5, 0.5, 64, 'i', 'm' }, { 1.0, 1.0, 62, 'b', 'b' }, { 2.0, 0.5, 60, 'a', ' ' },
        { 2.5, 1.5, 62, 'e', ' ' }, { 4.0, 1.0, 60, 'o', 'm' }, { 5.0, 0.5, 57, 'u', ' ' }, { 5.5, 2.5, 60, 'a', ' ' },
    };
    const std::initializer_list<Note> verseB = {
        { 0.0, 0.5, 67, 'c', 'k' }, { 0.5, 0.5, 67, 'i', 'm' }, { 1.0, 1.0, 64, 'b', 'b' }, { 2.0, 1.0, 62, 'e', ' ' },
        { 3.0, 1.0, 60, 'a', ' ' }, { 4.0, 1.5, 62, 'o', 'm' }, { 5.5, 0.5, 59, 'u', ' ' }, { 6.0, 2.0, 62, 'a', ' ' },
    };
    const std::initializer_list<Note> verseEnd = {
        { 0.0, 0.5, 67, 'c', 'k' }, { 0.5, 0.5, 67, 'i', 'm' }, { 1.0, 1.0, 64, 'b', 'b' }, { 2.0, 1.0, 62, 'e', ' ' },
        { 3.0, 1.0, 60, 'a', ' ' }, { 4.0, 1.0, 62, 'o', 'm' }, { 5.0, 1.0, 59, 'u', ' ' }, { 6.0, 2.0, 57, 'a', 's' },
    };
    // Each phrase lasts 8 beats, or two bars, so the offsets rise by 8. Beat 16 is the start of
    // bar 5.
    add (16, verseA);
    add (24, verseB);
    add (32, verseA);
    add (40, verseEnd);
    // Chorus, bars 13 to 20: "call back" up high.
    const std::initializer_list<Note> chorusA = {
        { 0.0, 1.0, 69, 'c', 'k' }, { 1.0, 1.0, 67, 'b', 'b' }, { 2.0, 0.5, 64, 'a', ' ' }, { 2.5, 1.5, 67, 'e', ' ' },
        { 4.0, 1.0, 69, 'c', 'k' }, { 5.0, 1.0, 72, 'b', 'b' }, { 6.0, 2.0, 69, 'o', ' ' },
    };
    const std::initializer_list<Note> chorusB = {
        { 0.0, 1.0, 67, 'c', 'k' }, { 1.0, 1.0, 64, 'b', 'b' }, { 2.0, 1.0, 67, 'a', ' ' }, { 3.0, 1.0, 64, 'i', 'm' },
        { 4.0, 1.0, 62, 'o', ' ' }, { 5.0, 1.0, 64, 'a', ' ' }, { 6.0, 2.0, 62, 'u', ' ' },
    };
    const std::initializer_list<Note> chorusEnd = {
        { 0.0, 1.0, 67, 'c', 'k' }, { 1.0, 1.0, 64, 'b', 'b' }, { 2.0, 1.0, 67, 'a', ' ' }, { 3.0, 1.0, 64, 'i', 'm' },
        { 4.0, 1.0, 62, 'o', ' ' }, { 5.0, 1.0, 64, 'a', ' ' }, { 6.0, 2.0, 59, 'u', ' ' },
    };
    add (48, chorusA);
    add (56, chorusB);
    add (64, chorusA);
    add (72, chorusEnd);
    add (80, { { 0.0, 3.5, 57, 'a', 'm' } });
    return notes;
}

// Starts are beats from the beginning of the song, not from a phrase as in leadLine(), and must
// stay in time order for the glides.
std::vector<Note> adlibLine()
{
    // Answers in the gaps of the chorus, and a call into it.
    return {
        { 14.5, 0.5, 72, 'e', 'm' }, { 15.0, 1.0, 76, 'e', ' ' },
        { 46.0, 0.5, 74, 'o', ' ' }, { 46.5, 0.5, 72, 'o', ' ' }, { 47.0, 1.0, 76, 'e', 'm' },
        { 54.5, 0.5, 76, 'o', ' ' }, { 55.0, 0.5, 74, 'o', ' ' }, { 55.5, 0.5, 72, 'o', ' ' },
        { 62.5, 1.5, 76, 'e', 'm' },
        { 70.0, 0.5, 72, 'c', 'k' }, { 70.5, 1.5, 69, 'b', 'b' },
        { 78.0, 0.5, 76, 'o', ' ' }, { 78.5, 0.5, 74, 'o', ' ' }, { 79.0, 1.0, 72, 'e', 'm' },
    };
}

// voice is a column of kChordTones, from 0 to 2. The chord repeats every four bars.
std::vector<Note> backingVoice (int voice)
{
    // Held chords: "ooh" in the intro, a hum under the verse, "aah" under the chorus.
    std::vector<Note> notes;
    for (int bar = 0; bar < kBars; ++bar)
    {
        const char v = bar < 4 ? 'u' : bar < 12 ? 'm' : 'a';
        notes.push_back ({ bar * 4.0, 4.0, kChordTones[bar % 4][voice], v, ' ' });
    }
    notes.push_back ({ 80.0, 3.5, kChordTones[0][voice], 'a', ' ' });
    return notes;
}

// Works in place on the whole stem. It changes the overall level, which finish() sets again
// afterwards.
void addReverb (Stereo& s, float roomSize, float wet)
{
    juce::Reverb reverb;
    juce::Reverb::Parameters p;
    p.roomSize = roomSize;
    p.damping = 0.45f;
    p.wetLevel = wet;
    p.dryLevel = 1.0f;
    p.width = 1.0f;
    reverb.setSampleRate (kRate);
    reverb.setParameters (p);
    reverb.processStereo (s.l.data(), s.r.data(), kLength);
}

/** A dotted-eighth echo that bounces between the sides. */
void addEcho (Stereo& s, double feedback)
{
    // 0.75 of a beat is 19845 samples, or 450 ms.
    const int delay = at (0.75);
    for (int i = delay; i < kLength; ++i)
    {
        // Reads samples that already hold earlier echoes, so the loop must run forwards. With a
        // feedback of 0.35 the repeats fall to 0.35, 0.12 and 0.04 while changing sides.
        s.l[(size_t) i] += (float) (s.r[(size_t) (i - delay)] * feedback);
        s.r[(size_t) i] += (float) (s.l[(size_t) (i - delay)] * feedback);
    }
}

Stereo beat()
{
    Stereo s;
    // The drums share this sequence, so adding, removing or reordering a hit changes the noise of
    // those after it.
    juce::Random random (7);
    auto kick = [&] (double beatPos, double gain) {
        const int start = at (beatPos);
        double phase = 0;
        for (int i = 0; i < (int) (0.45 * kRate); ++i)
        {
            const double t = i / kRate;
            // The pitch drops from 143 Hz towards 48 Hz, which gives the punch. The click is noise
            // that fades out over the first 120 samples.
            phase += 2 * kPi * (48 + 95 * std::exp (-t / 0.035)) / kRate;
            const double click = i < 120 ? (random.nextDouble() - 0.5) * (1 - i / 120.0) * 0.6 : 0;
            s.add (start + i, gain * (std::sin (phase) * std::exp (-t / 0.22) + click), 1, 1);
        }
    };
    auto snare = [&] (double beatPos, double gain) {
        const int start = at (beatPos);
        Biquad tone = Biquad::make ("h", 900, 0.7);
        for (int i = 0; i < (int) (0.3 * kRate); ++i)
        {
            const double t = i / kRate;
            // A short 190 Hz tone gives the drum its body, and high-passed noise, which lasts
            // about twice as long, gives the rattle.
            const double body = std::sin (2 * kPi * 190 * t) * std::exp (-t / 0.05) * 0.6;
            const double rattle = tone.process (random.nextDouble() * 2 - 1) * std::exp (-t / 0.11) * 0.7;
            s.add (start + i, gain * (body + rattle), 1.0, 1.0);
        }
    };
    auto hat = [&] (double beatPos, double gain, double decay) {
        const int start = at (beatPos);
        Biquad high = Biquad::make ("h", 7500, 0.8);
        // Six decay times bring the noise down to about 0.25%, so stopping there leaves no audible
        // edge.
        for (int i = 0; i < (int) (decay * 6 * kRate); ++i)
        {
            const double t = i / kRate;
            s.add (start + i, gain * high.process (random.nextDouble() * 2 - 1) * std::exp (-t / decay), 0.55, 0.8);
        }
    };
    auto bassNote = [&] (double beatPos, double beats, double midi, double gain) {
        const int start = at (beatPos);
        const int length = (int) (beats * kBeat * kRate * 0.85);
        const double f = hz (midi);
        Biquad tone = Biquad::make ("l", 700, 0.9);
        double phase = 0;
        for (int i = 0; i < length + 1500; ++i)
        {
            const double t = i / kRate;
            phase += f / kRate;
            // Phase is counted in turns and kept from 0 up to 1, so the saw and the sine come from
            // the same value and stay in step.
            phase -= std::floor (phase);
            const double saw = 2 * phase - 1;
            const double sub = std::sin (2 * kPi * phase);
            // A 4 ms rise avoids a click, then the level sinks from full towards 0.7. After length
            // it fades over 1500 samples, to under 1%.
            const double amp = std::min (1.0, t / 0.004) * (0.7 + 0.3 * std::exp (-t / 0.08))
                               * (i < length ? 1.0 : std::exp (-(i - length) / 300.0));
            s.add (start + i, gain * amp * (0.35 * tone.process (saw) + 0.8 * sub), 1, 1);
        }
    };

    for (int bar = 0; bar < kBars; ++bar)
    {
        const double b = bar * 4.0;
        // Bars count from 0 here, so 12 is bar 13.
        const bool chorus = bar >= 12;
        const bool intro = bar < 4;
        kick (b, 0.9);
        kick (b + 2, 0.9);
        if (chorus)
            kick (b + 2.5, 0.6);
        // In effect the snare enters at the third bar.
        if (! intro || bar >= 2)
        {
            snare (b + 1, 0.55);
            snare (b + 3, 0.55);
        }
        // Eighth notes, louder on the beat. The last one in every second bar rings longer, like an
        // open hat.
        for (int e = 0; e < 8; ++e)
            hat (b + e * 0.5, e % 2 == 0 ? 0.16 : 0.1, (e == 7 && bar % 2 == 1) ? 0.12 : 0.025);
        // A fill before the chorus and before the final chord: four sixteenths rising from 0.2 to
        // 0.44, the first on top of the regular snare.
        if (bar == 11 || bar == 19)
            for (int e = 0; e < 4; ++e)
                snare (b + 3 + e * 0.25, 0.2 + 0.08 * e);

        // Bass on the chord's root, an octave down, in a pushing eighth pattern.
        const double root = kChordRoots[bar % 4] - 12;
        // Each entry is a start in beats, a length in beats and semitones above the root. In an A
        // minor bar the root is 45, so the last two notes are 52 and 57.
        const double pattern[][3] = { { 0, 1.5, 0 }, { 1.5, 0.5, 0 }, { 2, 1, 0 }, { 3, 0.5, 7 }, { 3.5, 0.5, 12 } };
        for (auto& p : pattern)
            bassNote (b + p[0], p[1], root + p[2], intro ? 0.0 : 0.55);
    }
    // The closing hit falls on beat 80, together with the last notes of the lead and the backing.
    kick (80, 1.0);
    bassNote (80, 3, 45, 0.6);
    hat (80, 0.15, 0.4);
    return s;
}

bool writeFlac (const juce::File& file, const Stereo& s)
{
    juce::FlacAudioFormat flac;
    // The output stream would otherwise continue at the end of an old file.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    // Takes a plain pointer and owns the stream only if it succeeds. That is why release() comes
    // after the null check: on failure the unique_ptr still deletes the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), kRate, 2, 24, {}, 8));
    if (writer == nullptr)
        return false;
    stream.release();
    // Whole samples, left-justified in 32 bits, so that each one lands on the exact 24-bit
    // value of its 16-bit step (a float near full scale would round one step off).
    std::vector<int> left ((size_t) kLength), right ((size_t) kLength);
    const double steps = std::ldexp (1.0, kBits - 1);
    auto whole = [steps] (float v) {
        // The positive side has one step less, so a sample of exactly 1.0 becomes 32767 instead of
        // overflowing.
        const auto n = (int) std::clamp (std::lround (v * steps), -(long) steps, (long) steps - 1);
        // Multiplies by 65536, which moves the 16-bit step to the top of the 32-bit value. One
        // step is then 256 in the 24-bit file.
        return n * (1 << (32 - kBits));
    };
    std::transform (s.l.begin(), s.l.end(), left.begin(), whole);
    std::transform (s.r.begin(), s.r.end(), right.begin(), whole);
    // The writer expects a list of channel pointers that ends in null.
    const int* channels[] = { left.data(), right.data(), nullptr };
    return writer->write (channels, kLength);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // If the folder cannot be made, the first stem fails to open and the program reports that
    // file.
    folder.createDirectory();

    Stereo lead;
    // Each sung stem follows the same order: sing, add effects, then finish.
    Singer (11).sing (lead, leadLine(), { 1.0, 32.0, 0.004, 0.72, 0.7, 0.0 });
    addReverb (lead, 0.45f, 0.12f);
    lead.finish (-8.0, kBits);

    Stereo adlibs;
    Singer (23).sing (adlibs, adlibLine(), { 1.0, 40.0, 0.004, 0.8, 0.55, 0.0 });
    // The echo comes before the reverb so that the repeats are heard in the room as well.
    addEcho (adlibs, 0.35);
    addReverb (adlibs, 0.6f, 0.25f);
    adlibs.finish (-14.0, kBits);

    Stereo backing;
    const double pans[3][2] = { { 0.35, 0.75 }, { 0.2, 0.85 }, { 0.45, 0.6 } };
    const double detune[3] = { -6.0, 5.0, 2.0 };
    // Three singers are added into one buffer. Different seeds and a few cents of detune keep them
    // from merging into one voice, and each is louder on the right. Level is set once, on their
    // sum.
    for (int v = 0; v < 3; ++v)
        Singer (31 + v).sing (backing, backingVoice (v), { 1.0, 18.0, 0.0, pans[v][0], pans[v][1], detune[v] });
    addReverb (backing, 0.7f, 0.3f);
    backing.finish (-16.0, kBits);

    Stereo drums = beat();
    drums.finish (-6.0, kBits);

    const struct { const char* name; const Stereo* stem; } stems[] = {
        { "Lead Vocals.flac", &lead },
        { "Adlibs.flac", &adlibs },
        { "Backing Vocals R.flac", &backing },
        { "Beat.flac", &drums },
    };
    // Stops at the first failure; stems already written stay in the folder.
    for (auto& s : stems)
        if (! writeFlac (folder.getChildFile (s.name), *s.stem))
        {
            std::fprintf (stderr, "cannot write %s\n", folder.getChildFile (s.name).getFullPathName().toRawUTF8());
            return 1;
        }
    return 0;
}
