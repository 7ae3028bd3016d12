#pragma once

#include <cstddef>
#include <vector>

namespace ad
{
// Linear-phase four-band splitter: gives every band its own gain and sums them back, each band delayed by
// exactly firMitad() samples. Two histories (left, right) share one set of taps. Audio thread only,
// except prepara().
//
// The three band signals are plain FIR filters of the input, so they are computed a piece at a time: carga()
// takes up to kTrozo samples and mezcla() weighs each of them with its own gains. The sums run across output
// samples (one register lane per output), folding the symmetric taps first, and only for the cuts whose gain
// difference is not 0 somewhere in the piece.
class Bandas
{
public:
    static constexpr double kCortes[3] = { 500.0, 2000.0, 6000.0 }; // Hz
    static constexpr double kMitadSeg = 0.0032;                     // s, half length of the filters
    static constexpr double kBetaKaiser = 5.0;
    static constexpr int kTrozo = 256; // samples per carga()

    // Designs the taps and sizes the histories (the only allocation), then clears them.
    void prepara (double fs);

    void limpia() noexcept;

    // canal 0 runs the left history, 1 the right. Pushes n (1 ... kTrozo) samples; the last piece is forgotten.
    void carga (int canal, const double* x, int n) noexcept;

    // The recombined sample for the j-th sample of the last piece; g holds the four band gains, lows to highs.
    // Products whose gain difference is 0 add exact zeros, so equal gains give the delayed sample itself.
    double mezcla (int canal, int j, const double* g) noexcept;

    // mezcla() over the whole last piece: g[b][j] is band b's gain for its j-th sample; y gets the piece.
    void mezclaTrozo (int canal, const double* const* g, double* y) noexcept;

    // One sample in, one out: carga() of one sample, then mezcla().
    double procesa (int canal, double x, const double* g) noexcept;

    int firMitad() const noexcept { return mitad; }
    int firLargo() const noexcept { return largo; }

    // Low-pass taps at kCortes[corte], firLargo() of them.
    const double* taps (int corte) const noexcept { return coefs[corte].data(); }

    Bandas() noexcept;

    // Eight-lane registers where the processor has them (the results are the same); false forces four lanes where
    // the processor fuses multiply-adds, else two.
    void usaRegistrosAnchos (bool si) noexcept;
    static bool hayRegistrosAnchos() noexcept;

    // The two-lane sums every x86-64 has, without fused multiply-adds.
    void usaDosCarriles() noexcept;

    // Plain dot product of n taps with a contiguous window.
    static double dot (const double* taps, const double* ventana, int n) noexcept;

    // Bytes held by the histories, pieces and taps.
    long memoria() const noexcept;

private:
    struct Canal
    {
        std::vector<double> historia; // the last largo - 1 samples before the piece, then the piece
        std::vector<double> suma[3];  // per cut: the low-passed piece
        int inicio = 0;               // where the piece starts in historia
        int n = 0;                    // samples in the piece
        int sumadas = 0;              // bit k: suma[k] holds this piece
    };

    // The low-passed piece for the cuts in `cortes` (bit k: cut k) that do not hold it yet; s[k] gets each cut's
    // sums, or zeros for a cut not asked for.
    void suma (Canal& c, int cortes, const double** s) noexcept;

    using Sumas = void (*) (const double* const*, const double*, int, int, int, double* const*) noexcept;
    Sumas sumas = nullptr;
    int mitad = 1;
    int largo = 3;
    std::vector<double> coefs[3]; // taps500, taps2000, taps6000
    Canal canales[2];
};
} // namespace ad
