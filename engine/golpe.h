#pragma once

#include "engine/ajustes.h"

#include <cmath>

namespace ad
{
// Per-mode constants of the drum hit detector and of the band decay that follows it.
struct ModoAjustes
{
    double hpHz;           // Hz, high-pass corner of the hit band
    double lpHz;           // Hz, low-pass corner of the hit band
    double subidaGolpe;    // dB, rise over the baseline a hit needs
    double sangradoLimpio; // dB, band peak over low peak for a clean hit
    bool pruebaSangrado;   // run the kick-bleed test
    double abanico[4];     // per-band closing factors, lows to highs
    double sangradoMinimo; // dB, least band peak over low peak
    double sangradoRef;    // dB, allowed drop under the last clean hit
    double caidaRefDbS;    // dB per second, fall of the decay's reference level
    double ventanaMs;      // ms, confirmation window
    double margenVentana;  // dB under the threshold where a rise may open a window
    double margenFinal;    // dB under the threshold the level may be when the window ends
    double postGolpeMs;    // ms after a hit with the lower rise requirement
    double subidaPost;     // dB, rise needed during that time
    double margenCaida;    // dB under the threshold where the decay starts
    double margenDirecto;  // dB over the threshold where a re-armed detector fires at once
    double caidaBanda;     // dB, a band stays open while within this of its hit peak
    double ventanaBandaMs; // ms after a hit during which that test applies
    double margenFuerte;   // dB, strength margin of a hit; 0 makes every hit strong
};

// The row of a mode; anything out of range reads as GENERAL.
const ModoAjustes& ajustesDe (int modo) noexcept;

// Topology-preserving state-variable filter with Butterworth damping: one step gives both outputs.
struct FiltroSv
{
    static constexpr double kMinHz = 5.0;        // Hz, lowest corner
    static constexpr double kMaxRelativo = 0.49; // highest corner, as a fraction of fs

    struct Salida
    {
        double bajos; // low-pass
        double altos; // high-pass
    };

    void ajusta (double hz, double fs) noexcept
    {
        const double fc = std::fmin (std::fmax (hz, kMinHz), kMaxRelativo * fs);
        g = std::tan (kPi * fc / fs);
        a = 1.0 / (1.0 + g * (g + kAmortiguacion));
    }

    void limpia() noexcept { s1 = s2 = 0.0; }

    Salida paso (double u) noexcept
    {
        const double b = a * (g * (u - s2) + s1);
        const double l = s2 + g * b;
        s1 = 2.0 * b - s1;
        s2 = 2.0 * l - s2;
        return { l, u - kAmortiguacion * b - l };
    }

    static constexpr double kAmortiguacion = 1.4142135623730951; // sqrt 2: Butterworth
    static constexpr double kPi = 3.141592653589793;

    double g = 0.0, a = 1.0;   // coefficients
    double s1 = 0.0, s2 = 0.0; // state
};

// Drum-mode hit detector: band-passes the detection signal to the instrument's range, follows its level
// against a slowly rising baseline and tells, sample by sample, whether a hit has just happened.
// Audio thread only.
class Golpe
{
public:
    static constexpr double kSueloDb = -120.0; // dB, what silence reads
    static constexpr double kSuavesDb = 18.0;  // dB, how far SOFT HITS lowers every comparison

    // Rate-dependent constants and the 120 Hz filters, then set() and the rest state.
    void prepara (double fs, int modo, double umbral, bool suaves);

    // Mode row, threshold and SOFT HITS; filter states, envelope and counters run on.
    void set (int modo, double umbral, bool suaves) noexcept;

    void reposo() noexcept;

    static constexpr int kTrozo = 256; // samples per filtra()

    // Signed detection sample in; true when a hit fires on this sample.
    bool paso (double x) noexcept;

    // The same in two halves: filtra() runs the band filters and the envelope over up to kTrozo samples at once (they
    // depend on nothing else), then decide (j) runs the rest for the j-th.
    void filtra (const double* x, int n) noexcept;

    // filtra() one sample at a time, as a value that a loop keeps in registers; the drum engine's joined loop reads
    // its filters directly. medida() starts it on a new piece; guarda() takes its state back once it has run the
    // piece's first n samples, and measures their levels.
    struct Medida
    {
        FiltroSv pasaAltos, pasaBajos, bajo1, bajo2;
        double env;
        int cuentaEnv;
        double coefAtaque, coefSoltar;
        int muestrasHold;
        double *bandas, *bajos, *envs;

        void paso (double x, int j) noexcept
        {
            const double u = std::isfinite (x) ? x : 0.0;
            const double b = pasaBajos.paso (pasaAltos.paso (u).altos).bajos;
            bandas[j] = b;
            bajos[j] = bajo2.paso (bajo1.paso (u).bajos).bajos;
            sigueEnvolvente (std::fabs (b), env, cuentaEnv, coefAtaque, coefSoltar, muestrasHold);
            envs[j] = env;
        }
    };
    Medida medida() noexcept;
    void guarda (const Medida& m, int n) noexcept;

    bool decide (int j) noexcept;

    double nivelDb() const noexcept { return nivel; }
    double umbralEf() const noexcept { return umbralEfectivo; }

    // Idle shortcut: only the clean-hit reference keeps decaying over skipped samples.
    void decaeReposo (int n) noexcept;

    double baseDb() const noexcept { return base; }
    bool ventanaAbierta() const noexcept { return cuentaVentana > 0; }
    double referencia() const noexcept { return refGolpe; }
    double ultimaBanda() const noexcept { return banda; } // last hit-band sample, signed
    double ultimoBajo() const noexcept { return bajo; }   // last sample under 120 Hz, signed

private:
    void abreVentana (double absBajo, double absBanda) noexcept;
    bool decideVentana() noexcept;
    bool pruebaDeSangrado() noexcept;

    // Configuration
    int modo = Kick;
    double fs = 48000.0;           // Hz
    double umbral = -40.0;         // dB
    double umbralEfectivo = -40.0; // dB
    bool suaves = false;
    bool pruebaSangrado = false;
    double subidaGolpe = 0.0;   // dB
    double margenVentana = 0.0; // dB
    double margenFinal = 0.0;   // dB
    double subidaPost = 0.0;    // dB
    double margenDirecto = 0.0; // dB
    double factorLimpio = 1.0;  // linear
    double factorMinimo = 1.0;  // linear
    double factorRef = 1.0;     // linear
    double coefBase = 0.0;      // per sample
    double coefRef = 1.0;       // per sample
    double coefAtaque = 0.0;    // per sample
    double coefSoltar = 0.0;    // per sample
    int muestrasHold = 0;       // samples
    int muestrasVentana = 1;    // samples
    int muestrasBase = 0;       // samples
    int muestrasPost = 0;       // samples

    FiltroSv pasaAltos, pasaBajos, bajo1, bajo2;

    // State
    double env = 0.0;               // linear
    int cuentaEnv = 0;              // samples
    double nivel = kSueloDb;        // dB, at the last decided sample
    double base = kSueloDb;         // dB
    double baseGuardada = kSueloDb; // dB
    double maxBajo = 0.0;           // linear
    double maxBanda = 0.0;          // linear
    double refGolpe = 0.0;          // linear
    int cuentaVentana = 0;          // samples
    int cuentaBase = 0;             // samples
    int cuentaPost = 0;             // samples
    bool armado = true;
    bool rechazado = false;
    double banda = 0.0;          // last hit-band sample
    double bajo = 0.0;           // last sample under 120 Hz
    double bandas[kTrozo] = {};  // the filtered piece: hit band
    double bajos[kTrozo] = {};   // and under 120 Hz
    double niveles[kTrozo] = {}; // dB, the envelope's level (the envelope itself until guarda())
};
} // namespace ad
