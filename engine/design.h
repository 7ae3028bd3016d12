#pragma once

// Coefficient design of the sidechain EQ bands. Pure, so the editor draws exactly what the engine runs.

namespace fj
{
constexpr int kMaxBandas = 24;
constexpr int kMaxSections = 4;

constexpr int kBell = 0;
constexpr int kLowCut = 1;
constexpr int kHighCut = 2;

constexpr int kBoth = 0;
constexpr int kMid = 1;
constexpr int kSide = 2;
constexpr int kLeft = 3;
constexpr int kRight = 4;

constexpr double kMinFreq = 1.0;       // Hz
constexpr double kMaxFreqRatio = 0.49; // of the sample rate
constexpr double kMinQ = 0.1;
constexpr double kMaxQ = 40.0;

// One band as the user describes it.
struct Band
{
    bool on = false;
    int type = kBell;      // kBell, kLowCut or kHighCut; any other value designs to nothing
    double freq = 1000.0;  // Hz
    double gainDb = 0.0;   // dB, bells only
    double q = 1.0;        // bells only; the cuts are Butterworth
    int slope = 24;        // dB/octave, cuts only
    int placement = kBoth; // kBoth, kMid, kSide, kLeft or kRight
};

struct Curve
{
    Band bands[kMaxBandas];
    double gainScale = 1.0; // multiplies every bell's gain
};

// Sections {b0, b1, b2, a1, a2} with a0 = 1; unused sections hold the identity {1, 0, 0, 0, 0}.
struct Biquads
{
    double s[kMaxSections][5];
    int count;
};

// The frequency and Q a design uses: clamped to what it can build, a non-finite value taking the default.
double frecuenciaValida (double freq, double fs) noexcept;
double qValida (double q) noexcept;

Biquads design (const Band& band, double fs) noexcept;
} // namespace fj
