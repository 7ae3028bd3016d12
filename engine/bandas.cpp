#include "engine/bandas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ad
{
namespace
{
    constexpr double kFsPorDefecto = 48000.0; // Hz
    constexpr double kPi = 3.141592653589793;
    constexpr int kTerminosBessel = 39; // enough for I0 of the window's beta in double precision

    // Modified Bessel function of the first kind, order 0, by its power series.
    double besselI0 (double x) noexcept
    {
        double suma = 1.0;
        double termino = 1.0; // (x/2)^k / k!
        for (int k = 1; k <= kTerminosBessel; ++k)
        {
            termino *= (x / 2.0) / k;
            suma += termino * termino;
        }
        return suma;
    }

    // Two doubles per register on any x86-64; explicit lanes keep the sums independent of reassociation.
    typedef double Par __attribute__ ((vector_size (16)));

    inline Par carga (const double* p) noexcept
    {
        Par r;
        std::memcpy (&r, p, sizeof r);
        return r;
    }

    // The last n % 4 folded taps, one at a time.
    template <bool con6000, bool con2000, bool con500>
    inline void sumaCola (const double* const* t, const double* v, const double* u, int desde, int n, double& r6,
                          double& r2, double& r5) noexcept
    {
        for (int i = desde; i < n; ++i)
        {
            const double f = v[i] + u[i];
            if constexpr (con6000)
                r6 += t[2][i] * f;
            if constexpr (con2000)
                r2 += t[1][i] * f;
            if constexpr (con500)
                r5 += t[0][i] * f;
        }
    }

    // The three products without their middle tap: v runs oldest first, u newest first, so f[i] = v[i] + u[i]
    // pairs the samples that share a tap. Only the products whose flag is set cost anything.
    template <bool con6000, bool con2000, bool con500>
    void sumasPlegadas (const double* const* t, const double* v, const double* u, int n, double* s) noexcept
    {
        const int enteros = n - n % 4;
        double r6 = 0.0, r2 = 0.0, r5 = 0.0;
        sumaCola<con6000, con2000, con500> (t, v, u, enteros, n, r6, r2, r5);

        Par a6 = { 0.0, 0.0 }, b6 = { 0.0, 0.0 }, a2 = { 0.0, 0.0 }, b2 = { 0.0, 0.0 };
        Par a5 = { 0.0, 0.0 }, b5 = { 0.0, 0.0 };
        for (int i = 0; i < enteros; i += 4)
        {
            const Par f0 = carga (v + i) + carga (u + i);
            const Par f1 = carga (v + i + 2) + carga (u + i + 2);
            if constexpr (con6000)
            {
                a6 += carga (t[2] + i) * f0;
                b6 += carga (t[2] + i + 2) * f1;
            }
            if constexpr (con2000)
            {
                a2 += carga (t[1] + i) * f0;
                b2 += carga (t[1] + i + 2) * f1;
            }
            if constexpr (con500)
            {
                a5 += carga (t[0] + i) * f0;
                b5 += carga (t[0] + i + 2) * f1;
            }
        }
        const Par s6 = a6 + b6, s2 = a2 + b2, s5 = a5 + b5;
        s[2] = (s6[0] + s6[1]) + r6;
        s[1] = (s2[0] + s2[1]) + r2;
        s[0] = (s5[0] + s5[1]) + r5;
    }

    // The same sums on processors with AVX, four lanes per register: lanes 0-1 accumulate exactly what a* does
    // above and lanes 2-3 what b* does, in the same order and without fused multiply-adds, so the results are
    // bit for bit those of the two-lane version.
    typedef double Cuatro __attribute__ ((vector_size (32)));

    template <bool con6000, bool con2000, bool con500>
    __attribute__ ((target ("avx"))) void sumasPlegadasAvx (const double* const* t, const double* v, const double* u,
                                                            int n, double* s) noexcept
    {
        const int enteros = n - n % 4;
        double r6 = 0.0, r2 = 0.0, r5 = 0.0;
        sumaCola<con6000, con2000, con500> (t, v, u, enteros, n, r6, r2, r5);

        Cuatro a6 = { 0.0, 0.0, 0.0, 0.0 }, a2 = a6, a5 = a6;
        Cuatro x, y, h;
        for (int i = 0; i < enteros; i += 4)
        {
            __builtin_memcpy (&x, v + i, sizeof x);
            __builtin_memcpy (&y, u + i, sizeof y);
            const Cuatro f = x + y;
            if constexpr (con6000)
            {
                __builtin_memcpy (&h, t[2] + i, sizeof h);
                a6 += h * f;
            }
            if constexpr (con2000)
            {
                __builtin_memcpy (&h, t[1] + i, sizeof h);
                a2 += h * f;
            }
            if constexpr (con500)
            {
                __builtin_memcpy (&h, t[0] + i, sizeof h);
                a5 += h * f;
            }
        }
        s[2] = ((a6[0] + a6[2]) + (a6[1] + a6[3])) + r6;
        s[1] = ((a2[0] + a2[2]) + (a2[1] + a2[3])) + r2;
        s[0] = ((a5[0] + a5[2]) + (a5[1] + a5[3])) + r5;
    }

    using Sumas = void (*) (const double* const*, const double*, const double*, int, double*) noexcept;

    // Indexed by which products are needed: bit 0 the 6000 Hz one, bit 1 2000 Hz, bit 2 500 Hz.
    constexpr Sumas kSumas[8] = {
        sumasPlegadas<false, false, false>, sumasPlegadas<true, false, false>, sumasPlegadas<false, true, false>,
        sumasPlegadas<true, true, false>,   sumasPlegadas<false, false, true>, sumasPlegadas<true, false, true>,
        sumasPlegadas<false, true, true>,   sumasPlegadas<true, true, true>,
    };
    constexpr Sumas kSumasAvx[8] = {
        sumasPlegadasAvx<false, false, false>, sumasPlegadasAvx<true, false, false>,
        sumasPlegadasAvx<false, true, false>,  sumasPlegadasAvx<true, true, false>,
        sumasPlegadasAvx<false, false, true>,  sumasPlegadasAvx<true, false, true>,
        sumasPlegadasAvx<false, true, true>,   sumasPlegadasAvx<true, true, true>,
    };
} // namespace

void Bandas::prepara (double fsNueva)
{
    const double fs = (std::isfinite (fsNueva) && fsNueva > 0.0) ? fsNueva : kFsPorDefecto;
    mitad = std::max (1, static_cast<int> (std::floor (kMitadSeg * fs)));
    largo = 2 * mitad + 1;

    const double i0Beta = besselI0 (kBetaKaiser);
    for (int c = 0; c < 3; ++c)
    {
        const double wc = 2.0 * kPi * kCortes[c] / fs;
        std::vector<double>& h = coefs[c];
        h.assign (static_cast<size_t> (largo), 0.0);
        double suma = 0.0;
        for (int n = 0; n < largo; ++n)
        {
            const double d = n - mitad;
            const double sinc = d == 0.0 ? wc / kPi : std::sin (wc * d) / (kPi * d);
            const double r = d / mitad;
            const double ventana = besselI0 (kBetaKaiser * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
            h[static_cast<size_t> (n)] = sinc * ventana;
            suma += h[static_cast<size_t> (n)];
        }
        for (double& t : h)
            t /= suma;
    }

    for (auto* v : { &historiaL, &historiaR, &inversaL, &inversaR })
        v->assign (static_cast<size_t> (2 * largo), 0.0);
    limpia();
}

void Bandas::limpia() noexcept
{
    for (auto* v : { &historiaL, &historiaR, &inversaL, &inversaR })
        std::fill (v->begin(), v->end(), 0.0);
    posL = posR = invL = invR = 0;
}

bool Bandas::hayAvx() noexcept { return __builtin_cpu_supports ("avx"); }

double Bandas::dot (const double* t, const double* v, int n) noexcept
{
    // Independent accumulators let the loop run in vector registers without reassociating the sum.
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0, a7 = 0.0;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        a0 += t[i] * v[i];
        a1 += t[i + 1] * v[i + 1];
        a2 += t[i + 2] * v[i + 2];
        a3 += t[i + 3] * v[i + 3];
        a4 += t[i + 4] * v[i + 4];
        a5 += t[i + 5] * v[i + 5];
        a6 += t[i + 6] * v[i + 6];
        a7 += t[i + 7] * v[i + 7];
    }
    for (; i < n; ++i)
        a0 += t[i] * v[i];
    return ((a0 + a4) + (a1 + a5)) + ((a2 + a6) + (a3 + a7));
}

double Bandas::procesa (int canal, double x, const double* g) noexcept
{
    const bool izquierdo = canal == 0;
    double* h = izquierdo ? historiaL.data() : historiaR.data();
    double* r = izquierdo ? inversaL.data() : inversaR.data();
    int& pos = izquierdo ? posL : posR;
    int& inv = izquierdo ? invL : invR;

    // Writing each sample twice keeps the last `largo` samples contiguous: oldest first from pos in the
    // history, newest first from inv in the reversed one.
    h[pos] = x;
    h[pos + largo] = x;
    pos = pos + 1 == largo ? 0 : pos + 1;
    inv = inv == 0 ? largo - 1 : inv - 1;
    r[inv] = x;
    r[inv + largo] = x;
    const double* ventana = h + pos;
    const double* inversa = r + inv;
    const double medio = ventana[mitad];

    const double d6000 = g[2] - g[3];
    const double d2000 = g[1] - g[2];
    const double d500 = g[0] - g[1];
    double y = g[3] * medio;
    const int cuales = (d6000 != 0.0 ? 1 : 0) | (d2000 != 0.0 ? 2 : 0) | (d500 != 0.0 ? 4 : 0);
    if (cuales == 0)
        return y;

    const double* t[3] = { coefs[0].data(), coefs[1].data(), coefs[2].data() };
    double s[3];
    (anchos ? kSumasAvx : kSumas)[cuales](t, ventana, inversa, mitad, s);
    if (d6000 != 0.0)
        y += d6000 * (s[2] + t[2][mitad] * medio);
    if (d2000 != 0.0)
        y += d2000 * (s[1] + t[1][mitad] * medio);
    if (d500 != 0.0)
        y += d500 * (s[0] + t[0][mitad] * medio);
    return y;
}
} // namespace ad
