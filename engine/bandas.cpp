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
    constexpr int kTerminosBessel = 39;           // enough for I0 of the window's beta in double precision
    constexpr double kCeros[Bandas::kTrozo] = {}; // the sums of a cut that adds nothing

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

    // Registers of two doubles (any x86-64), four (AVX2) and eight (AVX-512). Lanes run across output samples, so
    // every output is summed in the same order whatever the width; the wider two fuse each multiply-add, so they
    // agree with each other bit for bit and with the two-lane sums to rounding.
    typedef double Par __attribute__ ((vector_size (16)));
    typedef double Cuatro __attribute__ ((vector_size (32)));
    typedef double Ocho __attribute__ ((vector_size (64)));

    // Inlined into each width's function, so that they compile for its registers.
#define VORKEL_EN_LINEA inline __attribute__ ((always_inline))

    // Into a named register only: an array element whose address is taken would keep the whole array in memory.
    template <typename V>
    VORKEL_EN_LINEA void lee (V& r, const double* p) noexcept
    {
        __builtin_memcpy (&r, p, sizeof r);
    }

    // One output of one filter: the middle tap first, then the folded pairs from the outside in. The wide paths fuse
    // each multiply-add explicitly, as their register lanes do.
    template <bool fundido>
    VORKEL_EN_LINEA double sumaUna (const double* t, const double* w, int mitad, int largo) noexcept
    {
        double a = t[mitad] * w[mitad];
        for (int k = 0; k < mitad; ++k)
        {
            const double f = w[k] + w[largo - 1 - k];
            if constexpr (fundido)
                a = __builtin_fma (t[k], f, a);
            else
                a += t[k] * f;
        }
        return a;
    }

    // C of the three filters (t and s hold theirs) over n outputs; output j sees the window w + j. Three registers of
    // outputs per step keep the sums in registers. Each filter's sums do not depend on which others run beside it.
    template <typename V, bool fundido, int C>
    VORKEL_EN_LINEA void sumasCortes (const double* const* t, const double* w, int n, int mitad,
                                      double* const* s) noexcept
    {
        constexpr int kCarriles = sizeof (V) / sizeof (double);
        constexpr int kPaso = 3 * kCarriles;
        const int largo = 2 * mitad + 1;
        int j = 0;
        for (; j + kPaso <= n; j += kPaso)
        {
            const double* p = w + j;
            V m[3];
            for (int v = 0; v < 3; ++v)
            {
                V r;
                lee (r, p + v * kCarriles + mitad);
                m[v] = r;
            }
            V a[C][3];
            for (int c = 0; c < C; ++c)
                for (int v = 0; v < 3; ++v)
                    a[c][v] = t[c][mitad] * m[v];
            const double* q = p + largo - 1;
            for (int k = 0; k < mitad; ++k)
            {
                V f[3];
                for (int v = 0; v < 3; ++v)
                {
                    V delante, detras;
                    lee (delante, p + v * kCarriles + k);
                    lee (detras, q + v * kCarriles - k);
                    f[v] = delante + detras;
                }
                for (int c = 0; c < C; ++c)
                {
                    const double h = t[c][k];
                    for (int v = 0; v < 3; ++v)
                        a[c][v] += h * f[v];
                }
            }
            for (int c = 0; c < C; ++c)
                for (int v = 0; v < 3; ++v)
                {
                    const V r = a[c][v];
                    __builtin_memcpy (s[c] + j + v * kCarriles, &r, sizeof r);
                }
        }
        // One register of outputs at a time for what is left, in the same order.
        for (; j + kCarriles <= n; j += kCarriles)
        {
            const double* p = w + j;
            V m;
            lee (m, p + mitad);
            V a[C];
            for (int c = 0; c < C; ++c)
                a[c] = t[c][mitad] * m;
            const double* q = p + largo - 1;
            for (int k = 0; k < mitad; ++k)
            {
                V f, detras;
                lee (f, p + k);
                lee (detras, q - k);
                f += detras;
                for (int c = 0; c < C; ++c)
                    a[c] += t[c][k] * f;
            }
            for (int c = 0; c < C; ++c)
            {
                const V r = a[c];
                __builtin_memcpy (s[c] + j, &r, sizeof r);
            }
        }
        for (; j < n; ++j)
            for (int c = 0; c < C; ++c)
                s[c][j] = sumaUna<fundido> (t[c], w + j, mitad, largo);
    }

    template <typename V, bool fundido>
    VORKEL_EN_LINEA void sumasTrozo (const double* const* t, const double* w, int n, int mitad, int cuantas,
                                     double* const* s) noexcept
    {
        if (cuantas == 3)
            sumasCortes<V, fundido, 3> (t, w, n, mitad, s);
        else if (cuantas == 2)
            sumasCortes<V, fundido, 2> (t, w, n, mitad, s);
        else
            sumasCortes<V, fundido, 1> (t, w, n, mitad, s);
    }

    void sumasEstrechas (const double* const* t, const double* w, int n, int mitad, int cuantas,
                         double* const* s) noexcept
    {
        sumasTrozo<Par, false> (t, w, n, mitad, cuantas, s);
    }

    __attribute__ ((target ("avx2,fma"))) void sumasAnchas (const double* const* t, const double* w, int n, int mitad,
                                                            int cuantas, double* const* s) noexcept
    {
        sumasTrozo<Cuatro, true> (t, w, n, mitad, cuantas, s);
    }

    __attribute__ ((target ("avx512f,avx2,fma"))) void
    sumasMuyAnchas (const double* const* t, const double* w, int n, int mitad, int cuantas, double* const* s) noexcept
    {
        sumasTrozo<Ocho, true> (t, w, n, mitad, cuantas, s);
    }

    bool hayFma() noexcept { return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"); }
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

    for (Canal& c : canales)
    {
        c.historia.assign (static_cast<size_t> (largo - 1 + kTrozo), 0.0);
        for (auto& v : c.suma)
            v.assign (static_cast<size_t> (kTrozo), 0.0);
    }
    limpia();
}

void Bandas::limpia() noexcept
{
    for (Canal& c : canales)
    {
        std::fill (c.historia.begin(), c.historia.end(), 0.0);
        c.inicio = largo - 1;
        c.n = 0;
        c.sumadas = 0;
    }
}

bool Bandas::hayRegistrosAnchos() noexcept { return hayFma() && __builtin_cpu_supports ("avx512f"); }

Bandas::Bandas() noexcept { usaRegistrosAnchos (true); }

void Bandas::usaRegistrosAnchos (bool si) noexcept
{
    sumas = si && hayRegistrosAnchos() ? sumasMuyAnchas : hayFma() ? sumasAnchas : sumasEstrechas;
}

void Bandas::usaDosCarriles() noexcept { sumas = sumasEstrechas; }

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

void Bandas::carga (int canal, const double* x, int n) noexcept
{
    Canal& c = canales[canal];
    // The piece goes after the previous one; when it no longer fits, the samples the filters still need move to
    // the front.
    int inicio = c.inicio + c.n;
    if (inicio + n > static_cast<int> (c.historia.size()))
    {
        double* h = c.historia.data();
        std::memmove (h, h + inicio - (largo - 1), sizeof (double) * static_cast<size_t> (largo - 1));
        inicio = largo - 1;
    }
    std::memcpy (c.historia.data() + inicio, x, sizeof (double) * static_cast<size_t> (n));
    c.inicio = inicio;
    c.n = n;
    c.sumadas = 0;
}

void Bandas::suma (Canal& c, int cortes, const double** s) noexcept
{
    const double* t[3];
    double* destino[3];
    int cuantas = 0;
    for (int k = 0; k < 3; ++k)
        if ((cortes & ~c.sumadas) >> k & 1)
        {
            t[cuantas] = coefs[k].data();
            destino[cuantas++] = c.suma[k].data();
        }
    if (cuantas > 0)
    {
        const double* w = c.historia.data() + c.inicio - (largo - 1); // window of the piece's first sample
        sumas (t, w, c.n, mitad, cuantas, destino);
        c.sumadas |= cortes;
    }
    for (int k = 0; k < 3; ++k)
        s[k] = (cortes >> k & 1) ? c.suma[k].data() : kCeros;
}

double Bandas::mezcla (int canal, int j, const double* g) noexcept
{
    Canal& c = canales[canal];
    const double* h = c.historia.data() + c.inicio + j;
    const double d6000 = g[2] - g[3];
    const double d2000 = g[1] - g[2];
    const double d500 = g[0] - g[1];
    const double y = g[3] * h[-mitad];
    const int cortes = (d500 != 0.0) | (d2000 != 0.0) << 1 | (d6000 != 0.0) << 2;
    if (cortes == 0)
        return y;
    const double* s[3];
    suma (c, cortes, s);
    return y + d6000 * s[2][j] + d2000 * s[1][j] + d500 * s[0][j];
}

void Bandas::mezclaTrozo (int canal, const double* const* g, double* y) noexcept
{
    Canal& c = canales[canal];
    const double* h = c.historia.data() + c.inicio - mitad;
    const double *g0 = g[0], *g1 = g[1], *g2 = g[2], *g3 = g[3];
    const int n = c.n;
    // Per cut: whether the gains on either side differ anywhere in the piece, two samples at a time, or-ed without
    // an early exit.
    typedef long long Mascara __attribute__ ((vector_size (16)));
    Mascara m0 = {}, m1 = {}, m2 = {};
    int par = 0;
    for (; par + 2 <= n; par += 2)
    {
        Par a0, a1, a2, a3;
        lee (a0, g0 + par);
        lee (a1, g1 + par);
        lee (a2, g2 + par);
        lee (a3, g3 + par);
        m0 |= a0 != a1;
        m1 |= a1 != a2;
        m2 |= a2 != a3;
    }
    bool distintas[3] = { (m0[0] | m0[1]) != 0, (m1[0] | m1[1]) != 0, (m2[0] | m2[1]) != 0 };
    if (par < n)
    {
        distintas[0] |= g0[par] != g1[par];
        distintas[1] |= g1[par] != g2[par];
        distintas[2] |= g2[par] != g3[par];
    }
    const int cortes = (distintas[0] ? 1 : 0) | (distintas[1] ? 2 : 0) | (distintas[2] ? 4 : 0);
    if (cortes == 0)
    {
        for (int j = 0; j < n; ++j)
            y[j] = g3[j] * h[j];
        return;
    }
    // The same sums as mezcla(); a cut whose gains stay equal is not filtered, and adds exact zeros.
    const double* s[3];
    suma (c, cortes, s);
    const double *s0 = s[0], *s1 = s[1], *s2 = s[2];
    for (int j = 0; j < n; ++j)
        y[j] = g3[j] * h[j] + (g2[j] - g3[j]) * s2[j] + (g1[j] - g2[j]) * s1[j] + (g0[j] - g1[j]) * s0[j];
}

double Bandas::procesa (int canal, double x, const double* g) noexcept
{
    carga (canal, &x, 1);
    return mezcla (canal, 0, g);
}

long Bandas::memoria() const noexcept
{
    size_t doubles = 0;
    for (const auto& h : coefs)
        doubles += h.capacity();
    for (const Canal& c : canales)
    {
        doubles += c.historia.capacity();
        for (const auto& v : c.suma)
            doubles += v.capacity();
    }
    return static_cast<long> (doubles * sizeof (double));
}
} // namespace ad
