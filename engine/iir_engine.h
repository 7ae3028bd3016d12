#pragma once

#include "engine/design.h"

#include <cmath>

namespace fj
{
// Up to kMaxBandas bands in series on a stereo pair. Frequency, Q and gain glide in the log domain once
// per 16-sample step; a change of a band's structure crossfades from the old filter to the new one.
class IirEngine
{
public:
    void prepara (double fs);
    void reinicia() noexcept;
    void set (const Curve& curve) noexcept;
    // L and R must be separate buffers.
    void procesa (double* L, double* R, int n) noexcept;
    int activas() const noexcept;
    // ln(Hz) of a band as glided so far.
    double lnFrecuencia (int banda) const noexcept;

private:
    static constexpr int kTramo = 16;       // samples per glide step
    static constexpr double kGlideS = 0.02; // s, glide time constant
    static constexpr double kCruceS = 0.01; // s, structural crossfade
    static constexpr double kSnapLn = 1e-6; // ln units
    static constexpr double kSnapDb = 1e-3; // dB

    // What a band's filter is made of; a change here needs a crossfade, not a glide.
    struct Clave
    {
        int type = kBell;
        int slope = 0; // 0 for bells
        int placement = kBoth;
        bool on = false; // true for bells, which glide in and out instead

        bool operator== (const Clave& o) const noexcept
        {
            return type == o.type && slope == o.slope && placement == o.placement && on == o.on;
        }
    };

    struct Valores
    {
        double lnFreq = 0.0; // ln(Hz)
        double lnQ = 0.0;    // ln(Q)
        double gainDb = 0.0; // dB

        bool operator== (const Valores& o) const noexcept
        {
            return lnFreq == o.lnFreq && lnQ == o.lnQ && gainDb == o.gainDb;
        }
    };

    struct Juego
    {
        bool activo = false;
        Biquads bq{};
        int placement = kBoth;
        double z[kMaxSections][2][2]{}; // [section][channel]{z1, z2}

        void limpia() noexcept;
        // Filters at most one step of samples in place; an inactive set lets them through. fma: the processor
        // has fused multiply-adds.
        void corre (double* L, double* R, int n, bool fma) noexcept;
    };

    struct Ranura
    {
        Clave clave;
        Valores objetivo, actual, disenado;
        bool coefValidos = false;
        Juego juegoActual;  // the band as it should sound
        Juego juegoViejo;   // the band as it sounded before its last structural change
        double cruce = 0.0; // weight of the old set, 1 -> 0

        Band ultima;            // last description given to set
        bool pendiente = false; // a structural change waits for the running crossfade to end
    };

    void aplica (int i, const Band& b) noexcept;
    void arranca (Ranura& r) noexcept;
    void disena (Ranura& r) noexcept;
    void pasoGlide() noexcept;
    void listaDeActivas() noexcept;
    // Filters at most one glide step of samples, or any number when soloEstereoAsentadas().
    void filtraTramo (double* L, double* R, int n) noexcept;
    bool soloEstereoAsentadas() const noexcept;
    void limpiaEstados() noexcept;

    double fs = 48000.0;                                 // Hz
    double kGlide = std::exp (-kTramo / (kGlideS * fs)); // per 16-sample step
    double pasoCruce = 1.0 / (kCruceS * fs);             // per sample
    double escala = 1.0;                                 // gainScale of the last curve
    int posTramo = 0;                                    // samples into the current step
    int nActivas = 0;
    int lista[kMaxBandas]{}; // bands to run, in band order
    bool conFma = false;     // the processor has fused multiply-adds
    bool primera = true;
    bool quieto = false; // the last glide step changed nothing
    Ranura bandas[kMaxBandas];
};
} // namespace fj
