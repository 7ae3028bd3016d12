#pragma once

#include "engine/ajustes.h"
#include "engine/golpe.h"

#include <algorithm>
#include <cmath>

namespace ad
{
// Band-wise decay of the drum modes: after each hit all four band gains open, then fall together toward the
// REDUCTION floor while the upper bands, once they stop ringing, close sooner and deeper. Audio thread only.
class Caida
{
public:
    static constexpr double kExtraMinDb = 13.0;   // dB, least extra depth of the upper bands
    static constexpr double kSueloDb = -300.0;    // dB, floor of the common decay
    static constexpr double kRefSueloDb = -120.0; // dB, floor of the strong-hit reference

    Caida() noexcept;

    // Four-lane registers for the band gains where the processor has them (the gains are the same to the bit); false
    // forces the plain per-band loop.
    void usaRegistrosAnchos (bool si) noexcept;

    // Stores the rate, sets the band filters, recomputes the constants from the last configuration, then rest.
    void prepara (double fs);

    // REDUCTION, BLEED, LENGTH, SOFT HITS and the mode's row; the running state is kept.
    void configura (const MotorAjustes& ajustes, int modo) noexcept;

    void reposo() noexcept;

    static constexpr int kTrozo = 256; // samples per filtra()

    // muestra: the undelayed track sample as routed for processing; the rest comes from the hit detector.
    void paso (double muestra, bool golpe, double nivelDb, double umbralEf) noexcept;

    // The same in two halves: filtra() measures the band energies of up to kTrozo samples at once (they depend
    // on nothing else), then decaeTrozo() runs the rest for them.
    void filtra (const double* muestras, int n) noexcept;

    // filtra() one sample at a time, as a value that a loop keeps in registers; the drum engine's joined loop reads
    // its filters directly. medida() starts it on a new piece; guarda() takes its state back.
    struct Medida
    {
        FiltroSv filtros[3];
        double p1, p2, p3;
        double decaePico;
        double* picos[4];

        // The track's own energy per upper band keeps that band open while it still rings.
        void paso (double muestra, int j) noexcept
        {
            const double u = std::isfinite (muestra) ? muestra : 0.0;
            const FiltroSv::Salida r2000 = filtros[1].paso (filtros[0].paso (u).altos);
            p1 = std::max (std::fabs (r2000.bajos), p1 * decaePico);
            picos[1][j] = p1;
            const FiltroSv::Salida r6000 = filtros[2].paso (r2000.altos);
            p2 = std::max (std::fabs (r6000.bajos), p2 * decaePico);
            p3 = std::max (std::fabs (r6000.altos), p3 * decaePico);
            picos[2][j] = p2;
            picos[3][j] = p3;
        }
    };
    Medida medida() noexcept;
    void guarda (const Medida& m) noexcept;

    // The rest for the n samples filtra() measured: golpes[j] and nivelesDb[j] from the hit detector for the j-th;
    // salida[b][j], unless salida is null, gets band b's gain after it.
    void decaeTrozo (int n, const bool* golpes, const double* nivelesDb, double umbralEf,
                     double* const* salida) noexcept;

    const double* ganancias() const noexcept { return ganancia; } // linear, lows to highs
    bool cerrada() const noexcept;

    // Idle shortcut: the strong-hit reference falls over the skipped samples.
    void decaeReposo (int n) noexcept;

    double acumuladoDb() const noexcept { return acumDb; }
    double suelo() const noexcept { return lineal; }                    // linear floor
    double extraDb (int k) const noexcept { return extraCalculado[k]; } // dB, extra closing of band k
    double objetivo (int k) const noexcept { return objetivos[k]; }     // linear, band k's gain before the slew
    double referenciaDb() const noexcept { return refDb; }
    // linear, upper band k's peak, at the last sample decayed
    double picoBanda (int k) const noexcept { return pico[k]; }

private:
    void recalcula() noexcept;
    // Band k's target, and its gain one slew step toward it.
    void sigueObjetivo (int k, double objetivo) noexcept;
    // The common decay and the hit's strength for the j-th sample of a piece; what the bands need of it goes into
    // the trozo arrays.
    void decaeComun (int j, bool golpe, double nivelDb, double umbralEf) noexcept;
    // Then the four band gains over the piece: band by band, or four lanes at once.
    void bandas (int n, double* const* salida) noexcept;
    void bandasAnchas (int n, double* const* salida) noexcept;

    bool anchas = false; // bandasAnchas() for bandas()

    // Last configuration
    double reduccion = -40.0; // dB
    double sangrado = 0.0;    // 0 ... 1
    double largo = 320.0;     // ms
    bool suaves = false;
    int modo = Kick;

    // Constants
    double fs = 48000.0;              // Hz
    double lineal = 0.0;              // linear floor
    double paso1 = 0.0;               // dB per sample, common decay
    double paso2 = 0.0;               // dB per sample, extra closing of a band
    double graciaBase = 0.0;          // samples
    double graciaMin = 0.0;           // samples
    double profundidad = kExtraMinDb; // dB
    double caidaRef = 0.0;            // dB per sample
    double razonBanda = 1.0;          // linear
    double ventanaBandaBase = 0.0;    // samples
    double seguimiento = 0.0;         // samples
    double margenFuerteEf = 0.0;      // dB
    double margenCaida = 0.0;         // dB
    double pendiente = 1.0;           // linear per sample
    double decaePico = 0.0;           // per sample
    double abanico[4] = {};           // per-band closing factors
    double sangradoEf = 0.0;          // BLEED clamped to 0 ... 1

    FiltroSv filtros[3]; // band measurement at the splitter's edges

    // State
    double acumDb = kSueloDb;     // dB
    double desdeGolpe = 0.0;      // samples
    double desdeFuerte = 0.0;     // samples
    double refDb = kRefSueloDb;   // dB
    double golpeDb = kRefSueloDb; // dB
    bool fuerte = false;
    bool primera = true;
    double factor = 1.0;                          // 0 ... 1
    double ventanaBanda = 0.0;                    // samples
    double gracia = 0.0;                          // samples
    double cuenta[4] = {};                        // samples, per upper band (index 0 unused)
    double pico[4] = {};                          // linear, per upper band
    double picos[4][kTrozo] = {};                 // linear, per upper band: the measured piece
    double picoGolpe[4] = {};                     // linear, per upper band
    double ganancia[4] = { 1.0, 1.0, 1.0, 1.0 };  // linear
    double objetivos[4] = { 1.0, 1.0, 1.0, 1.0 }; // linear, the last targets

    // Last exponentials and the exponents they were computed for
    double acumCalculado = 0.0;                // dB
    double caidaComun = 1.0;                   // linear
    double extraCalculado[4] = {};             // dB
    double cierre[4] = { 1.0, 1.0, 1.0, 1.0 }; // linear

    // Constant-ratio steps of the exponentials: one decay step, and one more sample of a closing band
    double razonComun = 1.0;                        // linear per step
    double razonCierre[4] = { 1.0, 1.0, 1.0, 1.0 }; // linear per sample
    int pasosComun = 0;                             // ratio steps since the last direct exponential
    double pasosCierre[4] = {};                     // counted in doubles, as the other per-band values
    double cuentaCalculada[4] = {}; // samples: cuenta and gracia when cierre was last brought up to date
    double graciaCalculada[4] = {};

    // Per sample of the piece, from decaeComun() to the bands
    enum : unsigned char
    {
        kNinguno, // no hit's strength decided
        kFuerte,  // a strong hit: the upper bands start counting again from their peaks now
        kDebil    // a weak hit: they reopen to trozoReabre
    };
    unsigned char trozoEvento[kTrozo] = {};
    double trozoReabre[kTrozo] = {}; // samples
    double trozoG[kTrozo] = {};      // linear, the common decay
    double trozoGracia[kTrozo] = {}; // samples
    bool trozoVentana[kTrozo] = {};  // within the window after a strong hit
};
} // namespace ad
