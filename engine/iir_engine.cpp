#include "engine/iir_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace fj
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0; // Hz

    // One glide step toward the target; the snap ends the redesigns once the move is inaudible.
    void acerca (double& actual, double objetivo, double k, double snap) noexcept
    {
        actual = objetivo + (actual - objetivo) * k;
        if (std::abs (actual - objetivo) < snap)
            actual = objetivo;
    }

    // Left and right side by side in one vector register: both channels in the instructions of one.
    using Par = double __attribute__ ((vector_size (16)));

    // x - x is 0 for a finite x and NaN otherwise, and a NaN stays in a sum: two samples to a register, with
    // no branch, in four sums so that no add waits on the one before.
    bool finitas (const double* L, const double* R, int n) noexcept
    {
        Par a = { 0.0, 0.0 }, b = { 0.0, 0.0 }, c = { 0.0, 0.0 }, d = { 0.0, 0.0 };
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Par l0, l1, r0, r1;
            std::memcpy (&l0, L + i, sizeof l0);
            std::memcpy (&l1, L + i + 2, sizeof l1);
            std::memcpy (&r0, R + i, sizeof r0);
            std::memcpy (&r1, R + i + 2, sizeof r1);
            a += l0 - l0;
            b += r0 - r0;
            c += l1 - l1;
            d += r1 - r1;
        }
        double suma = ((a[0] + a[1]) + (b[0] + b[1])) + ((c[0] + c[1]) + (d[0] + d[1]));
        for (; i < n; ++i)
            suma += (L[i] - L[i]) + (R[i] - R[i]);
        return suma == 0.0;
    }

    double gananciaValida (double db) noexcept { return std::isfinite (db) ? db : 0.0; }

    int placementValido (int placement) noexcept
    {
        return placement >= kBoth && placement <= kRight ? placement : kBoth;
    }

    using Estado = double[kMaxSections][2][2];

    // Transposed direct form II, one channel.
    void cascada (const Biquads& bq, Estado& z, int canal, double* x, int n) noexcept
    {
        for (int k = 0; k < bq.count; ++k)
        {
            const double b0 = bq.s[k][0], b1 = bq.s[k][1], b2 = bq.s[k][2], a1 = bq.s[k][3], a2 = bq.s[k][4];
            double z1 = z[k][canal][0], z2 = z[k][canal][1];
            for (int i = 0; i < n; ++i)
            {
                const double in = x[i];
                const double y = b0 * in + z1;
                z1 = b1 * in - a1 * y + z2;
                z2 = b2 * in - a2 * y;
                x[i] = y;
            }
            z[k][canal][0] = z1;
            z[k][canal][1] = z2;
        }
    }

    // Sections of consecutive stereo bands, in series, run as one cascade.
    struct Cascada
    {
        static constexpr int kMax = kMaxBandas * kMaxSections;
        const double* coef[kMax]; // {b0, b1, b2, a1, a2}
        Estado* estado[kMax];
        int seccion[kMax];
        int cuantas = 0;

        void anade (const Biquads& bq, Estado& z) noexcept
        {
            for (int k = 0; k < bq.count; ++k)
            {
                coef[cuantas] = bq.s[k];
                estado[cuantas] = &z;
                seccion[cuantas++] = k;
            }
        }

        // Every section per sample: each section's recursion depends only on its own past, so the processor
        // overlaps the sections of consecutive samples instead of waiting on one recursion at a time. The number
        // of sections is fixed at compile time so that the states stay in registers. The step itself is a
        // template argument: plain arithmetic, or fused multiply-adds where the processor has them.
        template <int kSecciones, typename Paso>
        void corre (int desde, double* L, double* R, int n, Paso paso) noexcept
        {
            Par c[kSecciones][5], z1[kSecciones], z2[kSecciones];
            for (int k = 0; k < kSecciones; ++k)
            {
                for (int j = 0; j < 5; ++j)
                    c[k][j] = Par{ coef[desde + k][j], coef[desde + k][j] };
                const auto& z = (*estado[desde + k])[seccion[desde + k]];
                z1[k] = Par{ z[0][0], z[1][0] };
                z2[k] = Par{ z[0][1], z[1][1] };
            }
            for (int i = 0; i < n; ++i)
            {
                Par x = { L[i], R[i] };
                for (int k = 0; k < kSecciones; ++k)
                    x = paso (c[k], x, z1[k], z2[k]);
                L[i] = x[0];
                R[i] = x[1];
            }
            for (int k = 0; k < kSecciones; ++k)
            {
                auto& z = (*estado[desde + k])[seccion[desde + k]];
                z[0][0] = z1[k][0];
                z[1][0] = z1[k][1];
                z[0][1] = z2[k][0];
                z[1][1] = z2[k][1];
            }
        }

        // Transposed direct form II, both channels.
        template <int kSecciones>
        void correSimple (int desde, double* L, double* R, int n) noexcept
        {
            corre<kSecciones> (desde, L, R, n,
                               [] (const Par* c, Par x, Par& z1, Par& z2)
                               {
                                   const Par y = c[0] * x + z1;
                                   z1 = c[1] * x - c[3] * y + z2;
                                   z2 = c[2] * x - c[4] * y;
                                   return y;
                               });
        }

        template <int kSecciones>
        __attribute__ ((target ("fma"), flatten)) void correFma (int desde, double* L, double* R, int n) noexcept
        {
            corre<kSecciones> (
                desde, L, R, n, [](const Par* c, Par x, Par& z1, Par& z2) __attribute__ ((target ("fma"))) {
                    const Par y = _mm_fmadd_pd (c[0], x, z1);
                    z1 = _mm_fnmadd_pd (c[3], y, _mm_fmadd_pd (c[1], x, z2));
                    z2 = _mm_fnmadd_pd (c[4], y, c[2] * x);
                    return y;
                });
        }

        // The same steps as correFma, staggered: half the instructions, and the same results.
        template <int kSecciones>
        void correEscalonada (int desde, double* L, double* R, int n) noexcept
        {
            Secciones s;
            for (int k = 0; k < kSecciones; ++k)
            {
                s.coef[k] = coef[desde + k];
                s.z[k] = (*estado[desde + k])[seccion[desde + k]];
            }
            s.cuantas = kSecciones;
            fj::correEscalonada<(kSecciones + 1) / 2> (s, L, R, n, [] (int, double, double) {});
        }

        template <int kSecciones>
        void corre (int desde, double* L, double* R, int n, bool fma) noexcept
        {
            if (fma && kSecciones > 1 && n >= kLargoEscalonada)
                correEscalonada<kSecciones> (desde, L, R, n);
            else if (fma)
                correFma<kSecciones> (desde, L, R, n);
            else
                correSimple<kSecciones> (desde, L, R, n);
        }

        // Runs and empties the cascade, up to eight sections at a time.
        void corre (double* L, double* R, int n, bool fma) noexcept
        {
            for (int desde = 0; desde < cuantas; desde += 8)
                switch (std::min (8, cuantas - desde))
                {
                    case 1:
                        corre<1> (desde, L, R, n, fma);
                        break;
                    case 2:
                        corre<2> (desde, L, R, n, fma);
                        break;
                    case 3:
                        corre<3> (desde, L, R, n, fma);
                        break;
                    case 4:
                        corre<4> (desde, L, R, n, fma);
                        break;
                    case 5:
                        corre<5> (desde, L, R, n, fma);
                        break;
                    case 6:
                        corre<6> (desde, L, R, n, fma);
                        break;
                    case 7:
                        corre<7> (desde, L, R, n, fma);
                        break;
                    default:
                        corre<8> (desde, L, R, n, fma);
                        break;
                }
            cuantas = 0;
        }
    };
} // namespace

void IirEngine::Juego::limpia() noexcept { std::fill (&z[0][0][0], &z[0][0][0] + sizeof (z) / sizeof (double), 0.0); }

void IirEngine::Juego::corre (double* L, double* R, int n, bool fma) noexcept
{
    if (!activo)
        return;
    switch (placement)
    {
        case kMid:
        case kSide:
        {
            double m[kTramo], s[kTramo];
            for (int i = 0; i < n; ++i)
            {
                m[i] = 0.5 * (L[i] + R[i]);
                s[i] = 0.5 * (L[i] - R[i]);
            }
            cascada (bq, z, 0, placement == kMid ? m : s, n);
            for (int i = 0; i < n; ++i)
            {
                L[i] = m[i] + s[i];
                R[i] = m[i] - s[i];
            }
            break;
        }
        case kLeft:
            cascada (bq, z, 0, L, n);
            break;
        case kRight:
            cascada (bq, z, 1, R, n);
            break;
        default:
        {
            Cascada c;
            c.anade (bq, z);
            c.corre (L, R, n, fma);
            break;
        }
    }
}

void IirEngine::prepara (double frecuenciaMuestreo)
{
    fs = frecuenciaMuestreo > 0.0 && std::isfinite (frecuenciaMuestreo) ? frecuenciaMuestreo : kFsPorDefecto;
    kGlide = std::exp (-kTramo / (kGlideS * fs));
    pasoCruce = 1.0 / (kCruceS * fs);
    conFma = __builtin_cpu_supports ("fma");
    for (auto& r : bandas)
        r = Ranura{};
    posTramo = 0;
    nActivas = 0;
    primera = true;
    quieto = false;
}

void IirEngine::reinicia() noexcept
{
    limpiaEstados();
    for (auto& r : bandas)
    {
        r.cruce = 0.0;
        r.juegoViejo.activo = false;
        r.pendiente = false;
    }
    posTramo = 0;
    primera = true;
    quieto = false;
}

void IirEngine::set (const Curve& curve) noexcept
{
    escala = curve.gainScale;
    for (int i = 0; i < kMaxBandas; ++i)
    {
        bandas[i].ultima = curve.bands[i];
        aplica (i, curve.bands[i]);
    }
    primera = false;
    listaDeActivas();
}

int IirEngine::activas() const noexcept { return nActivas; }

double IirEngine::lnFrecuencia (int banda) const noexcept
{
    return bandas[std::clamp (banda, 0, kMaxBandas - 1)].actual.lnFreq;
}

void IirEngine::aplica (int i, const Band& b) noexcept
{
    quieto = false;
    Ranura& r = bandas[i];
    const bool campana = b.type == kBell;
    const Clave clave{ b.type, campana ? 0 : b.slope, placementValido (b.placement), campana || b.on };
    const Valores objetivo{ std::log (frecuenciaValida (b.freq, fs)), std::log (qValida (b.q)),
                            campana && b.on ? gananciaValida (b.gainDb * escala) : 0.0 };
    r.pendiente = false;

    if (primera)
    {
        r.clave = clave;
        r.objetivo = r.actual = objetivo;
        r.juegoActual.limpia();
        r.juegoViejo.activo = false;
        r.cruce = 0.0;
        r.coefValidos = false;
        arranca (r);
        return;
    }

    // A bell switched off keeps its structure and glides its gain out.
    if (!b.on && r.clave.type == kBell && (r.juegoActual.activo || r.actual.gainDb != 0.0))
    {
        r.objetivo.gainDb = 0.0;
        return;
    }

    const bool cambia = !(clave == r.clave);
    if (cambia && r.cruce > 0.0)
    {
        // Only one crossfade at a time; the latest description is taken up when this one ends.
        r.pendiente = true;
        return;
    }

    r.objetivo = objetivo;
    if (!cambia)
        return;

    r.clave = clave;
    r.actual = objetivo;
    if (r.juegoActual.activo || clave.type == kLowCut || clave.type == kHighCut)
    {
        r.juegoViejo = r.juegoActual;
        r.cruce = 1.0;
    }
    r.juegoActual.limpia();
    r.coefValidos = false;
    arranca (r);
}

// Designs the band at once, or silences it when it is off or a bell at 0 dB.
void IirEngine::arranca (Ranura& r) noexcept
{
    if (!r.clave.on || (r.clave.type == kBell && r.actual.gainDb == 0.0))
        r.juegoActual.activo = false;
    else
        disena (r);
}

void IirEngine::disena (Ranura& r) noexcept
{
    Band b;
    b.on = true;
    b.type = r.clave.type;
    b.freq = std::exp (r.actual.lnFreq);
    b.gainDb = r.actual.gainDb;
    b.q = std::exp (r.actual.lnQ);
    b.slope = r.clave.slope;
    b.placement = r.clave.placement;
    r.juegoActual.bq = design (b, fs);
    r.juegoActual.placement = r.clave.placement;
    r.juegoActual.activo = true;
    r.disenado = r.actual;
    r.coefValidos = true;
}

void IirEngine::pasoGlide() noexcept
{
    // A step that changed nothing means every band has reached its target: the next ones would change nothing
    // either, until set() gives new targets.
    if (quieto)
        return;
    bool cambio = false;
    for (auto& r : bandas)
    {
        const Valores antes = r.actual;
        acerca (r.actual.lnFreq, r.objetivo.lnFreq, kGlide, kSnapLn);
        acerca (r.actual.lnQ, r.objetivo.lnQ, kGlide, kSnapLn);
        acerca (r.actual.gainDb, r.objetivo.gainDb, kGlide, kSnapDb);
        cambio |= !(r.actual == antes);

        if (!r.clave.on || (r.clave.type == kBell && r.actual.gainDb == 0.0))
        {
            if (r.juegoActual.activo)
            {
                r.juegoActual.activo = false;
                r.juegoActual.limpia();
                cambio = true;
            }
        }
        else if (!r.juegoActual.activo || !r.coefValidos || !(r.actual == r.disenado))
        {
            disena (r);
            cambio = true;
        }
    }
    listaDeActivas();
    quieto = !cambio;
}

void IirEngine::listaDeActivas() noexcept
{
    nActivas = 0;
    for (int i = 0; i < kMaxBandas; ++i)
        if (bandas[i].juegoActual.activo || bandas[i].cruce > 0.0)
            lista[nActivas++] = i;
}

void IirEngine::limpiaEstados() noexcept
{
    for (auto& r : bandas)
    {
        r.juegoActual.limpia();
        r.juegoViejo.limpia();
    }
}

void IirEngine::procesa (double* L, double* R, int n) noexcept
{
    int hecho = 0;
    int entradaFinita = -1; // not looked at yet
    while (hecho < n)
    {
        if (posTramo == 0)
            pasoGlide();
        int m = std::min (kTramo - posTramo, n - hecho);
        // Settled bands that all filter both channels: the glide steps ahead would change nothing, so what is left
        // runs as one piece. Not over a non-finite input, whose reset stays within its step.
        if (quieto && m < n - hecho && soloEstereoAsentadas())
        {
            if (entradaFinita < 0)
                entradaFinita = finitas (L + hecho, R + hecho, n - hecho) ? 1 : 0;
            if (entradaFinita == 1)
                m = n - hecho;
        }
        filtraTramo (L + hecho, R + hecho, m);
        posTramo = (posTramo + m) % kTramo;
        hecho += m;
    }
}

bool IirEngine::juntables (const double* L, const double* R, int n, Secciones& s) noexcept
{
    // When the glide is still, procesa filters what is left of a block as one piece; the run inside the caller's
    // loop takes only blocks where that piece is the whole block and its sections are those correEscalonada would
    // run.
    if (!conFma || !quieto || nActivas == 0 || !soloEstereoAsentadas())
        return false;
    s.cuantas = 0;
    for (int k = 0; k < nActivas; ++k)
    {
        Juego& j = bandas[lista[k]].juegoActual;
        for (int sec = 0; sec < j.bq.count; ++sec)
        {
            if (s.cuantas == Secciones::kMax)
                return false;
            s.coef[s.cuantas] = j.bq.s[sec];
            s.z[s.cuantas++] = j.z[sec];
        }
    }
    return s.cuantas > 0 && finitas (L, R, n);
}

void IirEngine::terminaJuntas (int n, bool finitas) noexcept
{
    posTramo = (posTramo + n) % kTramo;
    // A diverged filter would never recover by itself.
    if (!finitas)
        limpiaEstados();
}

bool IirEngine::soloEstereoAsentadas() const noexcept
{
    for (int k = 0; k < nActivas; ++k)
    {
        const Ranura& r = bandas[lista[k]];
        if (r.cruce > 0.0 || (r.juegoActual.activo && r.juegoActual.placement != kBoth))
            return false;
    }
    return true;
}

void IirEngine::filtraTramo (double* L, double* R, int n) noexcept
{
    bool terminoCruce = false;
    Cascada estereo; // the settled stereo bands met so far, not yet run
    for (int k = 0; k < nActivas; ++k)
    {
        Ranura& r = bandas[lista[k]];
        if (r.cruce <= 0.0 && r.juegoActual.activo && r.juegoActual.placement == kBoth)
        {
            estereo.anade (r.juegoActual.bq, r.juegoActual.z);
            continue;
        }
        estereo.corre (L, R, n, conFma);
        if (r.cruce <= 0.0)
        {
            r.juegoActual.corre (L, R, n, conFma);
            continue;
        }

        double nuevoL[kTramo], nuevoR[kTramo], viejoL[kTramo], viejoR[kTramo];
        std::copy (L, L + n, nuevoL);
        std::copy (R, R + n, nuevoR);
        std::copy (L, L + n, viejoL);
        std::copy (R, R + n, viejoR);
        r.juegoActual.corre (nuevoL, nuevoR, n, conFma);
        r.juegoViejo.corre (viejoL, viejoR, n, conFma);
        for (int i = 0; i < n; ++i)
        {
            L[i] = nuevoL[i] + (viejoL[i] - nuevoL[i]) * r.cruce;
            R[i] = nuevoR[i] + (viejoR[i] - nuevoR[i]) * r.cruce;
            if (r.cruce > 0.0)
            {
                r.cruce -= pasoCruce;
                if (r.cruce <= 0.0)
                {
                    r.cruce = 0.0;
                    r.juegoViejo.activo = false;
                    terminoCruce = true;
                }
            }
        }
    }
    estereo.corre (L, R, n, conFma);

    // A diverged filter would never recover by itself.
    if (!finitas (L, R, n))
    {
        limpiaEstados();
        for (int i = 0; i < n; ++i)
        {
            if (!std::isfinite (L[i]))
                L[i] = 0.0;
            if (!std::isfinite (R[i]))
                R[i] = 0.0;
        }
    }

    if (terminoCruce)
    {
        for (int i = 0; i < kMaxBandas; ++i)
            if (bandas[i].pendiente && bandas[i].cruce <= 0.0)
                aplica (i, bandas[i].ultima);
        listaDeActivas();
    }
}
} // namespace fj
