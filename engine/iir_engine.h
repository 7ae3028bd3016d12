#pragma once

#include "engine/design.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <limits>

namespace fj
{
// Stereo sections in series, as the staggered run reads and leaves them.
struct Secciones
{
    static constexpr int kMax = 8;
    const double* coef[kMax]{}; // {b0, b1, b2, a1, a2}
    double (*z[kMax])[2]{};     // [channel]{z1, z2}
    int cuantas = 0;
};

constexpr int kLargoEscalonada = 64; // samples: shorter runs do not pay for the staggered run's ends

// Runs s.cuantas (at most 2 * kRegistros) sections in transposed direct form II on both channels with fused
// multiply-adds, two sections to a four-lane register, staggered: at step t, section k filters sample t - k, so the
// sections in a register never wait on each other, and each step's output moves one section on at the next. Every
// sample sees the same arithmetic as one section after another would give it. porMuestra (i, l, r) runs as soon as
// sample i is out, with its two channels, so that a caller's own per-sample work shares the loop with the filters'
// recursions; it is taken and given back by value, so that what it carries from sample to sample can stay in
// registers. The steps at either end, where some sections have no sample yet or any more, keep those sections'
// states as they were.
template <int kRegistros, class PorMuestra>
__attribute__ ((target ("avx,fma"))) PorMuestra correEscalonada (const Secciones& s, double* L, double* R, int n,
                                                                 PorMuestra porMuestra) noexcept
{
    constexpr int kRetardo = 2 * kRegistros - 1; // steps from a sample's entry to its exit
    __m256d c[kRegistros][5], z1[kRegistros], z2[kRegistros], y[kRegistros], numero[kRegistros];
    for (int r = 0; r < kRegistros; ++r)
    {
        const int a = 2 * r, b = a + 1;
        const bool hayB = b < s.cuantas; // else a pass-through section fills the upper half
        static constexpr double kPasa[5] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
        const double* cb = hayB ? s.coef[b] : kPasa;
        for (int j = 0; j < 5; ++j)
            c[r][j] = _mm256_setr_pd (s.coef[a][j], s.coef[a][j], cb[j], cb[j]);
        const auto za = s.z[a];
        if (hayB)
        {
            const auto zb = s.z[b];
            z1[r] = _mm256_setr_pd (za[0][0], za[1][0], zb[0][0], zb[1][0]);
            z2[r] = _mm256_setr_pd (za[0][1], za[1][1], zb[0][1], zb[1][1]);
        }
        else
        {
            z1[r] = _mm256_setr_pd (za[0][0], za[1][0], 0.0, 0.0);
            z2[r] = _mm256_setr_pd (za[0][1], za[1][1], 0.0, 0.0);
        }
        y[r] = _mm256_setzero_pd();
        numero[r] = _mm256_setr_pd (a, a, b, b);
    }

    // One step. Outside the run (enMarcha false) the sections that have no sample at this step keep their states.
    auto paso = [&](int t, bool enMarcha) __attribute__ ((always_inline, target ("avx,fma")))
    {
        const __m128d x = t < n ? _mm_setr_pd (L[t], R[t]) : _mm_setzero_pd();
        __m256d entrada[kRegistros];
        entrada[0] = _mm256_insertf128_pd (_mm256_castpd128_pd256 (x), _mm256_castpd256_pd128 (y[0]), 1);
        for (int r = 1; r < kRegistros; ++r)
            entrada[r] = _mm256_permute2f128_pd (y[r - 1], y[r], 0x21);
        for (int r = 0; r < kRegistros; ++r)
        {
            const __m256d e = entrada[r];
            const __m256d yr = _mm256_fmadd_pd (c[r][0], e, z1[r]);
            const __m256d n1 = _mm256_fnmadd_pd (c[r][3], yr, _mm256_fmadd_pd (c[r][1], e, z2[r]));
            const __m256d n2 = _mm256_fnmadd_pd (c[r][4], yr, _mm256_mul_pd (c[r][2], e));
            y[r] = yr;
            if (enMarcha)
            {
                z1[r] = n1;
                z2[r] = n2;
            }
            else
            {
                // Section k has a sample at step t when t - n < k <= t.
                const __m256d tiene = _mm256_and_pd (_mm256_cmp_pd (numero[r], _mm256_set1_pd (t), _CMP_LE_OQ),
                                                     _mm256_cmp_pd (numero[r], _mm256_set1_pd (t - n), _CMP_GT_OQ));
                z1[r] = _mm256_blendv_pd (z1[r], n1, tiene);
                z2[r] = _mm256_blendv_pd (z2[r], n2, tiene);
            }
        }
        if (t >= kRetardo)
        {
            const __m128d sale = _mm256_extractf128_pd (y[kRegistros - 1], 1);
            _mm_storel_pd (L + t - kRetardo, sale);
            _mm_storeh_pd (R + t - kRetardo, sale);
            porMuestra (t - kRetardo, _mm_cvtsd_f64 (sale), _mm_cvtsd_f64 (_mm_unpackhi_pd (sale, sale)));
        }
    };

    const int fin = n + kRetardo;
    int t = 0;
    for (; t < std::min (kRetardo, fin); ++t)
        paso (t, false);
    for (; t < n; ++t)
        paso (t, true);
    for (; t < fin; ++t)
        paso (t, false);

    for (int r = 0; r < kRegistros; ++r)
    {
        alignas (32) double v1[4], v2[4];
        _mm256_store_pd (v1, z1[r]);
        _mm256_store_pd (v2, z2[r]);
        for (int mitad = 0; mitad < 2 && 2 * r + mitad < s.cuantas; ++mitad)
        {
            auto z = s.z[2 * r + mitad];
            z[0][0] = v1[2 * mitad];
            z[1][0] = v1[2 * mitad + 1];
            z[0][1] = v2[2 * mitad];
            z[1][1] = v2[2 * mitad + 1];
        }
    }
    return porMuestra;
}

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
    // The same, and where the EQ is settled stereo bands, the block at least kLargoEscalonada samples and the
    // processor has fused multiply-adds, porMuestra (i, l, r) runs on each sample inside the filters' loop as soon
    // as the sample is out, so that the processor overlaps their recursions with the caller's work: then the call
    // returns true, with porMuestra as the last sample left it. Otherwise it returns false, having only filtered,
    // and the caller runs its own loop over the block. The samples are the same either way. porMuestra may read
    // samples up to its index, and must not change them.
    template <class PorMuestra>
    bool procesa (double* L, double* R, int n, PorMuestra& porMuestra) noexcept;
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

    // The sections of a block that can run staggered inside the caller's loop: false unless the whole block would
    // be filtered as one piece of settled stereo bands, at most Secciones::kMax sections in all.
    bool juntables (const double* L, const double* R, int n, Secciones& s) noexcept;
    // After such a run: the step position moves on, and a diverged filter starts again from rest.
    void terminaJuntas (int n, bool finitas) noexcept;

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

// A sample of a staggered run as procesa leaves it: a diverged filter's samples read as silence.
template <class PorMuestra>
struct Suelta
{
    double* L;
    double* R;
    PorMuestra porMuestra;
    bool finitas = true;

    __attribute__ ((always_inline)) void operator() (int i, double l, double r) noexcept
    {
        constexpr double kMax = std::numeric_limits<double>::max();
        if (!(std::abs (l) <= kMax) || !(std::abs (r) <= kMax))
        {
            l = L[i] = std::abs (l) <= kMax ? l : 0.0;
            r = R[i] = std::abs (r) <= kMax ? r : 0.0;
            finitas = false;
        }
        porMuestra (i, l, r);
    }
};

template <class PorMuestra>
bool IirEngine::procesa (double* L, double* R, int n, PorMuestra& porMuestra) noexcept
{
    Secciones s;
    if (n < kLargoEscalonada || !juntables (L, R, n, s))
    {
        procesa (L, R, n);
        return false;
    }
    Suelta<PorMuestra> suelta{ L, R, porMuestra };
    switch ((s.cuantas + 1) / 2)
    {
        case 1:
            suelta = correEscalonada<1> (s, L, R, n, suelta);
            break;
        case 2:
            suelta = correEscalonada<2> (s, L, R, n, suelta);
            break;
        case 3:
            suelta = correEscalonada<3> (s, L, R, n, suelta);
            break;
        default:
            suelta = correEscalonada<4> (s, L, R, n, suelta);
            break;
    }
    terminaJuntas (n, suelta.finitas);
    porMuestra = suelta.porMuestra;
    return true;
}
} // namespace fj
