#include "engine/motor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace ad
{
namespace
{
    constexpr double kFactorSuavizado = 4.0; // smoothed controls move 4x faster than the fade: 1.25 ms
    constexpr double kSnapControl = 1e-9;
    constexpr double kMinLineal = 1e-6; // -120 dB

    inline double finito (double x) noexcept { return std::isfinite (x) ? x : 0.0; }

    // Two samples to a register: SSE2 is every x86-64's, so the input loop needs no wider path chosen at load.
    using Par = double __attribute__ ((vector_size (16)));
    using Bits = std::int64_t __attribute__ ((vector_size (16)));

    inline Par magnitudes (Par x) noexcept
    {
        const Bits signo = { std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() };
        return (Par)((Bits)x & ~signo);
    }

    // finito on two samples, without a branch (NaN and the infinities fail the comparison); their bits are or-ed
    // into bits.
    inline Par finitos (Par x, Bits& bits) noexcept
    {
        constexpr double kMax = std::numeric_limits<double>::max();
        const Bits vale = magnitudes (x) <= Par{ kMax, kMax };
        const Bits b = (Bits)x & vale;
        bits |= b;
        return (Par)b;
    }

    // The largest magnitude among n samples, two to a register.
    double picoDe (const double* x, int n) noexcept
    {
        Par a = { 0.0, 0.0 }, b = { 0.0, 0.0 };
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            Par u, v;
            std::memcpy (&u, x + i, sizeof u);
            std::memcpy (&v, x + i + 2, sizeof v);
            u = magnitudes (u);
            v = magnitudes (v);
            a = a > u ? a : u;
            b = b > v ? b : v;
        }
        double pico = std::max (std::max (a[0], a[1]), std::max (b[0], b[1]));
        for (; i < n; ++i)
            pico = std::max (pico, std::abs (x[i]));
        return pico;
    }

    // The output's peak over a block: the left channel alone for a mono track.
    double picoDe (const double* L, const double* R, bool mono, int n) noexcept
    {
        return mono ? picoDe (L, n) : std::max (picoDe (L, n), picoDe (R, n));
    }

    // One stretch of the track, sanitised in place, into the rings and, unless dL is null, for detection; a mono
    // track copies L into the right ring and leaves R alone.
    void entraTramo (double* L, double* R, bool mono, double* aL, double* aR, double* dL, double* dR, int n,
                     Bits& bits) noexcept
    {
        int j = 0;
        for (; j + 2 <= n; j += 2)
        {
            Par l, r;
            std::memcpy (&l, L + j, sizeof l);
            l = finitos (l, bits);
            std::memcpy (L + j, &l, sizeof l);
            if (mono)
                r = l;
            else
            {
                std::memcpy (&r, R + j, sizeof r);
                r = finitos (r, bits);
                std::memcpy (R + j, &r, sizeof r);
            }
            std::memcpy (aL + j, &l, sizeof l);
            std::memcpy (aR + j, &r, sizeof r);
            if (dL != nullptr)
            {
                std::memcpy (dL + j, &l, sizeof l);
                std::memcpy (dR + j, &r, sizeof r);
            }
        }
        if (j < n)
        {
            const double l = finitos (Par{ L[j], 0.0 }, bits)[0];
            const double r = mono ? l : finitos (Par{ R[j], 0.0 }, bits)[0];
            L[j] = l;
            if (!mono)
                R[j] = r;
            aL[j] = l;
            aR[j] = r;
            if (dL != nullptr)
            {
                dL[j] = l;
                dR[j] = r;
            }
        }
    }

    inline void sigue (double& s, double objetivo, double k) noexcept
    {
        s += (objetivo - s) * k;
        if (std::abs (objetivo - s) < kSnapControl)
            s = objetivo;
    }

    // The detection magnitude (GENERAL) or signed sample (drum modes) for a routing.
    inline double magnitud (int ruta, double l, double r) noexcept
    {
        switch (ruta)
        {
            case Ruta::L:
                return std::abs (l);
            case Ruta::R:
                return std::abs (r);
            case Ruta::Mid:
                return std::abs ((l + r) * 0.5);
            case Ruta::Side:
                return std::abs ((l - r) * 0.5);
            default:
                return std::max (std::abs (l), std::abs (r));
        }
    }

    inline double conSigno (int ruta, double l, double r) noexcept
    {
        switch (ruta)
        {
            case Ruta::L:
                return l;
            case Ruta::R:
                return r;
            case Ruta::Mid:
                return (l + r) * 0.5;
            case Ruta::Side:
                return (l - r) * 0.5;
            default:
                return std::abs (l) >= std::abs (r) ? l : r;
        }
    }

    // The track sample the drum decay measures, as PROCESS routes it.
    inline double pista (int ruta, double l, double r) noexcept
    {
        return ruta == Ruta::All   ? (std::abs (r) > std::abs (l) ? r : l)
               : ruta == Ruta::L   ? l
               : ruta == Ruta::R   ? r
               : ruta == Ruta::Mid ? (l + r) * 0.5
                                   : (l - r) * 0.5;
    }
} // namespace

EqAjustes EqAjustes::de (const MotorAjustes& a) noexcept
{
    EqAjustes e;
    e.on = a.eqOn;
    e.graves = a.eqGraves;
    e.agudos = a.eqAgudos;
    e.c1 = a.eqC1;
    e.c2 = a.eqC2;
    e.gravesHz = a.eqGravesHz;
    e.agudosHz = a.eqAgudosHz;
    e.c1Hz = a.eqC1Hz;
    e.c1Db = a.eqC1Db;
    e.c1Q = a.eqC1Q;
    e.c2Hz = a.eqC2Hz;
    e.c2Db = a.eqC2Db;
    e.c2Q = a.eqC2Q;
    return e;
}

fj::Curve EqAjustes::curva() const noexcept
{
    constexpr int kBajo = 1, kAlto = 2, kCampana = 0;
    constexpr int kPendiente = 24; // dB/oct
    constexpr double kQCorte = 0.707;

    fj::Curve c;
    for (auto& b : c.bands)
        b = fj::Band{ false, kCampana, 1000.0, 0.0, 1.0, kPendiente, 0 };

    c.bands[0] = fj::Band{ on && graves, kBajo, gravesHz, 0.0, kQCorte, kPendiente, 0 };
    c.bands[1] = fj::Band{ on && agudos, kAlto, agudosHz, 0.0, kQCorte, kPendiente, 0 };
    c.bands[2] = fj::Band{ on && c1, kCampana, c1Hz, c1Db, c1Q, kPendiente, 0 };
    c.bands[3] = fj::Band{ on && c2, kCampana, c2Hz, c2Db, c2Q, kPendiente, 0 };
    c.gainScale = 1.0;
    return c;
}

void Motor::prepara (double sampleRate, int bloqueMaximo)
{
    fs = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : 48000.0;
    maxBloque = std::max (1, bloqueMaximo);
    largoAnillo = maxBloque + 2 + (int)std::ceil (kMaxLookMs * 0.001 * fs);

    anilloL.assign ((size_t)largoAnillo, 0.0);
    anilloR.assign ((size_t)largoAnillo, 0.0);
    detL.assign ((size_t)maxBloque, 0.0);
    detR.assign ((size_t)maxBloque, 0.0);
    for (auto& e : entradaBandas)
        e.assign ((size_t)Bandas::kTrozo, 0.0);
    pasoFundido = 1.0 / (kFundidoSeg * fs);

    detector.prepara (fs);
    detector.set (ajustes.detector, ajustes.rmsMs);
    puerta.prepara (fs);
    puerta.set (ajustes, detector.midoCuadrados());
    puerta.cierra();

    eq.prepara (fs);
    curva = eqAjustes.curva();
    eq.set (curva);

    golpe.prepara (fs, ajustes.modo, ajustes.umbral, ajustes.suaves);
    caida.prepara (fs);
    caida.configura (ajustes, ajustes.modo);
    bandas.prepara (fs);

    reinicia();
}

void Motor::reinicia() noexcept
{
    std::fill (anilloL.begin(), anilloL.end(), 0.0);
    std::fill (anilloR.begin(), anilloR.end(), 0.0);
    escritura = 0;
    detector.reinicia();
    puerta.cierra();
    eq.reinicia();
    eq.set (curva);
    golpe.reposo();
    caida.reposo();
    bandas.limpia();
    preparado = cambioPendiente = false;
    std::fill (std::begin (gananciasBanda), std::end (gananciasBanda), 1.0);
    muestrasSilencio = 0;
    fundido = 1.0;
    gananciaDbAhora = 0.0;
    faltaSidechain = false;
    picoSalida = 1.0; // no idle shortcut before a real block has run
    detectorDbMax = -120.0;
    medidaMax = 0.0;
}

int Motor::lookSamples() const noexcept
{
    if (esModoBateria (ajustes.modo))
        return (int)std::lround (fs * kLookBateriaMs / 1000.0) + bandas.firMitad();

    const double ms = std::clamp ((double)ajustes.lookaheadMs, 0.0, kMaxLookMs);
    return std::min ((int)std::lround (fs * ms / 1000.0), largoAnillo - maxBloque - 2);
}

void Motor::configuraBateria() noexcept
{
    golpe.set (ajustes.modo, ajustes.umbral, ajustes.suaves);
    caida.configura (ajustes, ajustes.modo);
}

void Motor::aplicaAjustes() noexcept
{
    modoEfectivo = ajustes.modo;
    funcionEfectiva = ajustes.funcion;
    procesarEfectivo = ajustes.procesar;
    detectorEfectivo = ajustes.detector;
    lookEnUso = lookSamples();
    lookBandas = lookEnUso - bandas.firMitad();

    configuraBateria();
    detector.set (ajustes.detector, ajustes.rmsMs);
    puerta.set (ajustes, detector.midoCuadrados());
    puerta.cierra();

    mezclaSuave = std::clamp (ajustes.mezcla, 0.0, 1.0);
    faseSuave = ajustes.faseHumedo ? -1.0 : 1.0;
    salidaSuave = std::pow (10.0, ajustes.salidaDb / 20.0);
    deltaSuave = ajustes.delta ? 1.0 : 0.0;
    bypassSuave = ajustes.bypass ? 1.0 : 0.0;
    escucharSuave = ajustes.escuchar ? 1.0 : 0.0;

    preparado = true;
    cambioPendiente = false;
    fundido = 1.0;
}

void Motor::ponEq (const EqAjustes& nuevos) noexcept
{
    eqAjustes = nuevos;
    curva = eqAjustes.curva();
    eq.set (curva);
}

void Motor::aplicaCambio() noexcept
{
    const int funcionVieja = funcionEfectiva;
    const int modoViejo = modoEfectivo;
    const int detectorViejo = detectorEfectivo;

    pliegaDetector(); // the measure's unit may change with the detector
    lookEnUso = lookSamples();
    lookBandas = lookEnUso - bandas.firMitad();
    funcionEfectiva = ajustes.funcion;
    procesarEfectivo = ajustes.procesar;
    detectorEfectivo = ajustes.detector;
    modoEfectivo = ajustes.modo;

    detector.set (ajustes.detector, ajustes.rmsMs);
    puerta.set (ajustes, detector.midoCuadrados());

    if (funcionEfectiva != funcionVieja || modoEfectivo != modoViejo)
    {
        puerta.cierra();
        detector.reinicia();
    }
    else if (detectorEfectivo != detectorViejo)
    {
        detector.reinicia();
    }

    configuraBateria();
    if (modoEfectivo != modoViejo)
    {
        golpe.reposo();
        caida.reposo();
    }

    if (esModoBateria (modoEfectivo))
        llenaBandas();
    piezaFin = 0; // the next drum-mode sample measures a piece with the new settings
}

int Motor::indiceAnillo (int retardo) const noexcept
{
    const int i = escritura - retardo; // retardo never exceeds the ring's length
    return i < 0 ? i + largoAnillo : i;
}

void Motor::llenaBandas() noexcept
{
    bandas.limpia();
    piezaFin = 0; // the next drum-mode sample loads a piece from the refilled histories
    const double unos[4] = { 1.0, 1.0, 1.0, 1.0 };
    const int largo = 2 * bandas.firMitad() + 1;
    int i = indiceAnillo (lookBandas + largo);

    for (int k = 0; k < largo; ++k)
    {
        const double l = anilloL[(size_t)i];
        const double r = anilloR[(size_t)i];
        switch (procesarEfectivo)
        {
            case Ruta::All:
                bandas.procesa (0, l, unos);
                bandas.procesa (1, r, unos);
                break;
            case Ruta::L:
                bandas.procesa (0, l, unos);
                break;
            case Ruta::R:
                bandas.procesa (0, r, unos);
                break;
            case Ruta::Mid:
                bandas.procesa (0, (l + r) * 0.5, unos);
                break;
            default:
                bandas.procesa (0, (l - r) * 0.5, unos);
                break;
        }
        if (++i == largoAnillo)
            i = 0;
    }
}

inline __attribute__ ((always_inline)) double Motor::gananciaGeneral (int detectar, double xL, double xR) noexcept
{
    const double medida = detector.mide (finito (magnitud (detectar, xL, xR)));
    medidaMax = std::max (medidaMax, medida);
    Puerta::Medida<Detector> nivel (detector, medida);
    gananciaDbAhora = puerta.pasoCon (nivel);
    // A settled gain keeps its factor; a moving one mostly steps it.
    return factorGanancia.de (gananciaDbAhora);
}

// GENERAL's work on one sample of a block, run inside the EQ's loop. What it carries from sample to sample it holds
// by value, so that it stays in registers there.
struct Motor::PasoGeneral
{
    Motor* m;
    double* L;
    double* R;
    bool mono;
    int detectar;
    int seco; // the ring's index of the sample's dry signal

    // Sample i, whose detection signal is l, r.
    __attribute__ ((always_inline)) void operator() (int i, double l, double r) noexcept
    {
        const double g = m->gananciaGeneral (detectar, l, r);
        L[i] = g * m->anilloL[(size_t)seco];
        if (!mono)
            R[i] = g * m->anilloR[(size_t)seco];
        if (++seco == m->largoAnillo)
            seco = 0;
    }
};

void Motor::bloqueGeneral (double* L, double* R, bool mono, int detectar, int n) noexcept
{
    PasoGeneral paso{ this, L, R, mono, detectar, indiceAnillo (lookEnUso) };
    // The EQ hands over each sample as it filters it where it can, so that its recursions and the gate's share one
    // loop.
    if (eqAjustes.on && eq.procesa (detL.data(), detR.data(), n, paso))
    {
        // The peak after the loop, where it runs in vector registers.
        picoSalida = picoDe (L, R, mono, n);
    }
    else
    {
        // Any EQ has filtered the whole block: the plain loop.
        double pico = 0.0;
        int seco = paso.seco;
        for (int i = 0; i < n; ++i)
        {
            const double g = gananciaGeneral (detectar, detL[(size_t)i], detR[(size_t)i]);
            const double yL = g * anilloL[(size_t)seco];
            L[i] = yL;
            pico = std::max (pico, std::abs (yL));
            if (!mono)
            {
                const double yR = g * anilloR[(size_t)seco];
                R[i] = yR;
                pico = std::max (pico, std::abs (yR));
            }
            if (++seco == largoAnillo)
                seco = 0;
        }
        picoSalida = pico;
    }
    escritura = (int)((escritura + (std::int64_t)n) % largoAnillo);
    pliegaDetector();
}

namespace
{
    // y[j] = f (a[j], b[j]), with non-finite results as zeros.
    template <typename F>
    inline __attribute__ ((always_inline)) void ruteaCon (double* y, const double* a, const double* b, int n,
                                                          F f) noexcept
    {
        for (int j = 0; j < n; ++j)
            y[j] = finito (f (a[j], b[j]));
    }

    // y[j] = f (ruta, a[j], b[j]), a loop per routing: with the routing a constant, f's choice folds away and each
    // loop runs in vector registers.
    template <typename F>
    inline __attribute__ ((always_inline)) void rutea (double* y, const double* a, const double* b, int n, int ruta,
                                                       F f) noexcept
    {
        switch (ruta)
        {
            case Ruta::All:
                return ruteaCon (y, a, b, n, [f] (double l, double r) { return f (Ruta::All, l, r); });
            case Ruta::L:
                return ruteaCon (y, a, b, n, [f] (double l, double r) { return f (Ruta::L, l, r); });
            case Ruta::R:
                return ruteaCon (y, a, b, n, [f] (double l, double r) { return f (Ruta::R, l, r); });
            case Ruta::Mid:
                return ruteaCon (y, a, b, n, [f] (double l, double r) { return f (Ruta::Mid, l, r); });
            default:
                return ruteaCon (y, a, b, n, [f, ruta] (double l, double r) { return f (ruta, l, r); });
        }
    }

    typedef double Cuatro __attribute__ ((vector_size (32)));

    // Both sets of filters in one loop, the seven of them side by side, one register lane each. The hit detector's
    // four: its high-pass and first low-pass on the detection sample, then its band low-pass and second low-pass on
    // what those two gave. The decay's three: its 500 Hz filter on the track sample, then its 2000 and 6000 Hz
    // filters, each on the high-pass of the one before; its fourth lane runs idle on zeros.
    //
    // Each cascade runs staggered: at step j its first filter takes sample j, its second sample j - 1, its third
    // j - 2, each on what the one above it gave on the step before. One step's lanes then wait on nothing of that
    // step, and every lane does what FiltroSv::paso does, in the same order, so the samples are those of the
    // filters run one at a time.
    //
    // The hit detector takes the detection signal as detectar routes it, the decay the track as ruta does (r is l
    // for a mono track); picking them here costs the loop nothing, as it waits on its filters anyway.
    inline __attribute__ ((always_inline)) void filtraJuntosEn (Golpe::Medida& golpe, Caida::Medida& caida,
                                                                const double* detL, const double* detR, int detectar,
                                                                const double* l, const double* r, int ruta,
                                                                int n) noexcept
    {
        // The two inputs first, in a loop of their own that waits on nothing; two zeros after them feed the steps
        // that only empty the cascades.
        double xs[Golpe::kTrozo + 2], ts[Golpe::kTrozo + 2];
        rutea (xs, detL, detR, n, detectar, [] (int k, double a, double b) { return conSigno (k, a, b); });
        rutea (ts, l, r, n, ruta, [] (int k, double a, double b) { return pista (k, a, b); });
        xs[n] = xs[n + 1] = ts[n] = ts[n + 1] = 0.0;

        FiltroSv* const fg[4] = { &golpe.pasaAltos, &golpe.bajo1, &golpe.pasaBajos, &golpe.bajo2 };
        FiltroSv* const fc[3] = { &caida.filtros[0], &caida.filtros[1], &caida.filtros[2] };
        Cuatro gG, aG, s1G, s2G, gC = {}, aC = Cuatro{} + 1.0, s1C = {}, s2C = {};
        for (int k = 0; k < 4; ++k)
        {
            gG[k] = fg[k]->g;
            aG[k] = fg[k]->a;
            s1G[k] = fg[k]->s1;
            s2G[k] = fg[k]->s2;
        }
        for (int k = 0; k < 3; ++k)
        {
            gC[k] = fc[k]->g;
            aC[k] = fc[k]->a;
            s1C[k] = fc[k]->s1;
            s2C[k] = fc[k]->s2;
        }

        // Locals, so that the stores below cannot be taken to change them.
        double env = golpe.env;
        int cuentaEnv = golpe.cuentaEnv;
        const double ataque = golpe.coefAtaque, soltar = golpe.coefSoltar;
        const int hold = golpe.muestrasHold;
        double* const bandas = golpe.bandas;
        double* const graves = golpe.bajos;
        double* const envs = golpe.envs;
        double* const picos1 = caida.picos[1];
        double* const picos2 = caida.picos[2];
        double* const picos3 = caida.picos[3];
        const double decae = caida.decaePico;
        Cuatro picos = { 0.0, caida.p1, caida.p2, caida.p3 }; // the decay's peak followers, lanes as its filters
        typedef long long Mascara __attribute__ ((vector_size (32)));
        const Mascara sinSigno = Mascara{} + 0x7fffffffffffffffLL;

        Cuatro bajosG = {}, altosG = {}, bajosC = {}, altosC = {}; // the step before's outputs

        // One step; on the cascades' first two and last two steps some stages have no sample, and stay as they were.
        auto paso = [&](int j, auto borde) __attribute__ ((always_inline))
        {
            constexpr bool enBorde = decltype (borde)::value;
            const bool primera = enBorde && j >= n;           // stage 1 has no sample
            const bool segunda = enBorde && (j < 1 || j > n); // stage 2 has none
            const bool tercera = enBorde && j < 2;            // stage 3 has none

            // Lanes 2 and 3 of the hit detector take what 0 and 1 gave, lanes 1 and 2 of the decay what 0 and 1
            // gave; 0, 1 and the decay's 0 the new samples; the decay's 3 runs idle on zeros.
            const Cuatro xv = Cuatro{} + xs[j], tv = { ts[j], 0.0, 0.0, 0.0 };
            const Cuatro dadasG = __builtin_shufflevector (altosG, bajosG, 0, 0, 0, 5);
            const Cuatro uG = __builtin_shufflevector (dadasG, xv, 4, 5, 2, 3);
            const Cuatro uC = __builtin_shufflevector (altosC, tv, 4, 0, 1, 5);

            const Cuatro bG = aG * (gG * (uG - s2G) + s1G);
            const Cuatro bC = aC * (gC * (uC - s2C) + s1C);
            const Cuatro lG = s2G + gG * bG;
            const Cuatro lC = s2C + gC * bC;
            Cuatro n1G = 2.0 * bG - s1G, n2G = 2.0 * lG - s2G;
            Cuatro n1C = 2.0 * bC - s1C, n2C = 2.0 * lC - s2C;
            if (primera)
            {
                n1G = __builtin_shufflevector (n1G, s1G, 4, 5, 2, 3);
                n2G = __builtin_shufflevector (n2G, s2G, 4, 5, 2, 3);
                n1C = __builtin_shufflevector (n1C, s1C, 4, 1, 2, 3);
                n2C = __builtin_shufflevector (n2C, s2C, 4, 1, 2, 3);
            }
            if (segunda)
            {
                n1G = __builtin_shufflevector (n1G, s1G, 0, 1, 6, 7);
                n2G = __builtin_shufflevector (n2G, s2G, 0, 1, 6, 7);
                n1C = __builtin_shufflevector (n1C, s1C, 0, 5, 2, 3);
                n2C = __builtin_shufflevector (n2C, s2C, 0, 5, 2, 3);
            }
            if (tercera)
            {
                n1C = __builtin_shufflevector (n1C, s1C, 0, 1, 6, 3);
                n2C = __builtin_shufflevector (n2C, s2C, 0, 1, 6, 3);
            }
            s1G = n1G;
            s2G = n2G;
            s1C = n1C;
            s2C = n2C;
            bajosG = lG;
            bajosC = lC;
            altosG = uG - FiltroSv::kAmortiguacion * bG - lG;
            altosC = uC - FiltroSv::kAmortiguacion * bC - lC;

            // The decay's peaks: its second filter's low-pass, its third's low-pass and high-pass.
            const Cuatro medidos = (Cuatro)((Mascara)__builtin_shufflevector (bajosC, altosC, 0, 1, 2, 6) & sinSigno);
            const Cuatro caidos = picos * decae;
            Cuatro nuevos = medidos < caidos ? caidos : medidos; // std::max (medido, caido), lane by lane
            if (segunda)
                nuevos = __builtin_shufflevector (nuevos, picos, 0, 5, 2, 3);
            if (tercera)
                nuevos = __builtin_shufflevector (nuevos, picos, 0, 1, 6, 7);
            picos = nuevos;

            if (!segunda)
            {
                const double banda = bajosG[2];
                bandas[j - 1] = banda;
                graves[j - 1] = bajosG[3];
                sigueEnvolvente (std::fabs (banda), env, cuentaEnv, ataque, soltar, hold);
                envs[j - 1] = env;
                picos1[j - 1] = picos[1];
            }
            if (!tercera)
            {
                picos2[j - 2] = picos[2];
                picos3[j - 2] = picos[3];
            }
        };

        int j = 0;
        if (n >= 2)
        {
            paso (0, std::true_type{});
            paso (1, std::true_type{});
            for (j = 2; j < n; ++j)
                paso (j, std::false_type{});
        }
        for (; j < n + 2; ++j)
            paso (j, std::true_type{});

        for (int k = 0; k < 4; ++k)
        {
            fg[k]->s1 = s1G[k];
            fg[k]->s2 = s2G[k];
        }
        for (int k = 0; k < 3; ++k)
        {
            fc[k]->s1 = s1C[k];
            fc[k]->s2 = s2C[k];
        }
        golpe.env = env;
        golpe.cuentaEnv = cuentaEnv;
        caida.p1 = picos[1];
        caida.p2 = picos[2];
        caida.p3 = picos[3];
    }

    void filtraJuntosComun (Golpe::Medida& golpe, Caida::Medida& caida, const double* detL, const double* detR,
                            int detectar, const double* l, const double* r, int ruta, int n) noexcept
    {
        filtraJuntosEn (golpe, caida, detL, detR, detectar, l, r, ruta, n);
    }

    // With AVX2 each group of four filters fits one register; with AVX-512 there are thirty-two registers, so that
    // nothing waits on the stack. Nothing is fused in any version (this file builds without fusing), so all compute
    // the same samples.
    __attribute__ ((target ("avx2"))) void filtraJuntosMedio (Golpe::Medida& golpe, Caida::Medida& caida,
                                                              const double* detL, const double* detR, int detectar,
                                                              const double* l, const double* r, int ruta,
                                                              int n) noexcept
    {
        filtraJuntosEn (golpe, caida, detL, detR, detectar, l, r, ruta, n);
    }

    __attribute__ ((target ("avx512f,avx512vl"))) void filtraJuntosAncho (Golpe::Medida& golpe, Caida::Medida& caida,
                                                                          const double* detL, const double* detR,
                                                                          int detectar, const double* l,
                                                                          const double* r, int ruta, int n) noexcept
    {
        filtraJuntosEn (golpe, caida, detL, detR, detectar, l, r, ruta, n);
    }

    using FiltraJuntos = void (*) (Golpe::Medida&, Caida::Medida&, const double*, const double*, int, const double*,
                                   const double*, int, int) noexcept;

    // The widest version the processor runs, at most the one asked for: 0 any x86-64, 1 AVX2, 2 AVX-512.
    FiltraJuntos eligeFiltraJuntos (int ancho) noexcept
    {
        __builtin_cpu_init(); // a Motor may be built before the library's own initialiser has run
        if (ancho >= 2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
            return filtraJuntosAncho;
        return ancho >= 1 && __builtin_cpu_supports ("avx2") ? filtraJuntosMedio : filtraJuntosComun;
    }
} // namespace

Motor::Motor()
{
    curva = eqAjustes.curva();
    usaFiltros (2);
}

void Motor::usaFiltros (int ancho) noexcept { filtraJuntos = eligeFiltraJuntos (ancho); }

void Motor::bloqueBateria (double* L, double* R, bool mono, int detectar, int n) noexcept
{
    for (int i = 0; i < n; i = piezaFin)
    {
        // The piece's output goes straight into the block: its filters have read those samples already.
        cargaPieza (i, n, L, R, mono, detectar, L + i, mono ? nullptr : R + i);
        const int cuantos = piezaFin - i;
        escritura = (int)((escritura + (std::int64_t)cuantos) % largoAnillo);
    }
    // The peak after the pieces, where it runs in vector registers.
    picoSalida = picoDe (L, R, mono, n);
    pliegaDetector();
    publicaGananciaBandas();
}

void Motor::publicaGananciaBandas() noexcept
{
    gananciaDbAhora = 20.0 * std::log10 (std::max (kMinLineal, gananciasBanda[0]));
}

void Motor::pliegaDetector() noexcept
{
    detectorDbMax = std::max (detectorDbMax, detector.aDb (medidaMax));
    medidaMax = 0.0;
}

int Motor::cargaGanancia (int i, int n, const double* L, const double* R, bool mono, int detectar) noexcept
{
    // A piece ends where a pending structural change will apply: the filters must not run past it. The fade is
    // replayed with the same steps as the block loop.
    int cuantos = std::min ({ Golpe::kTrozo, Caida::kTrozo, Bandas::kTrozo, n - i });
    if (cambioPendiente)
    {
        double f = fundido;
        for (int k = 1; k < cuantos; ++k)
        {
            f -= pasoFundido;
            if (f <= 0.0)
            {
                cuantos = k;
                break;
            }
        }
    }

    Golpe::Medida mg = golpe.medida();
    Caida::Medida mc = caida.medida();
    filtraJuntos (mg, mc, detL.data() + i, detR.data() + i, detectar, L + i, (mono ? L : R) + i, procesarEfectivo,
                  cuantos);
    golpe.guarda (mg, cuantos);
    caida.guarda (mc);

    // Hits and band gains for the whole piece: nothing else in the block loop feeds them.
    bool golpes[Golpe::kTrozo];
    double niveles[Golpe::kTrozo];
    double nivelMax = detectorDbMax;
    for (int j = 0; j < cuantos; ++j)
    {
        golpes[j] = golpe.decide (j);
        niveles[j] = golpe.nivelDb();
        nivelMax = std::max (nivelMax, niveles[j]);
    }
    detectorDbMax = nivelMax;
    double* const salida[4] = { gananciasPieza[0], gananciasPieza[1], gananciasPieza[2], gananciasPieza[3] };
    caida.decaeTrozo (cuantos, golpes, niveles, golpe.umbralEf(), salida);
    std::copy_n (caida.ganancias(), 4, gananciasBanda);
    return cuantos;
}

void Motor::cargaBandas (int cuantos, bool mono, double* yL, double* yR) noexcept
{
    // The piece's first sample reads the ring at escritura; the piece runs on from there, lookBandas samples back.
    // A stereo track's piece goes to the splitter straight from the rings unless it wraps round them; otherwise it
    // is routed into entradaBandas, a run of the ring at a time.
    const int ruta = procesarEfectivo;
    const int inicio = indiceAnillo (lookBandas);
    const double* xL = anilloL.data() + inicio;
    const double* xR = anilloR.data() + inicio;
    if (ruta != Ruta::All || inicio + cuantos > largoAnillo)
    {
        double* a = entradaBandas[0].data();
        double* b = entradaBandas[1].data();
        for (int hecho = 0, k = inicio, m = 0; hecho < cuantos; hecho += m, k = 0)
        {
            m = std::min (cuantos - hecho, largoAnillo - k);
            const double* l = anilloL.data() + k;
            const double* r = anilloR.data() + k;
            switch (ruta)
            {
                case Ruta::All:
                    std::copy_n (l, m, a + hecho);
                    std::copy_n (r, m, b + hecho);
                    break;
                case Ruta::L:
                    std::copy_n (l, m, a + hecho);
                    break;
                case Ruta::R:
                    std::copy_n (r, m, a + hecho);
                    break;
                case Ruta::Mid:
                    for (int j = 0; j < m; ++j)
                        a[hecho + j] = (l[j] + r[j]) * 0.5;
                    break;
                default:
                    for (int j = 0; j < m; ++j)
                        a[hecho + j] = (l[j] - r[j]) * 0.5;
                    break;
            }
        }
        xL = a;
        xR = b;
    }
    const double* const g[4] = { gananciasPieza[0], gananciasPieza[1], gananciasPieza[2], gananciasPieza[3] };
    bandas.carga (0, xL, cuantos);
    bandas.mezclaTrozo (0, g, yL);
    if (ruta == Ruta::All && !mono)
    {
        bandas.carga (1, xR, cuantos);
        bandas.mezclaTrozo (1, g, yR);
    }
}

void Motor::cargaPieza (int i, int n, const double* L, const double* R, bool mono, int detectar, double* yL,
                        double* yR) noexcept
{
    const int cuantos = cargaGanancia (i, n, L, R, mono, detectar);
    cargaBandas (cuantos, mono, yL, yR);
    piezaInicio = i;
    piezaFin = i + cuantos;
}

long Motor::memoria() const noexcept
{
    size_t doubles = anilloL.capacity() + anilloR.capacity() + detL.capacity() + detR.capacity();
    for (const auto& e : entradaBandas)
        doubles += e.capacity();
    return (long)(doubles * sizeof (double)) + bandas.memoria();
}

bool Motor::puedeReposar() const noexcept
{
    return !cambioPendiente && fundido >= 1.0 && muestrasSilencio >= (std::int64_t)fs && picoSalida < kPicoReposo &&
           enReposo();
}

void Motor::reposa (int n) noexcept
{
    // Once a whole ring length of silence has gone in, the rings hold only zeros and just the index moves.
    if (muestrasSilencio - n < largoAnillo)
        for (int i = 0, e = escritura; i < std::min (n, largoAnillo); ++i)
        {
            anilloL[(size_t)e] = anilloR[(size_t)e] = 0.0;
            if (++e == largoAnillo)
                e = 0;
        }
    escritura = (int)((escritura + (std::int64_t)n) % largoAnillo);
    golpe.decaeReposo (n);
    caida.decaeReposo (n);
}

void Motor::saltaSilencio (int n) noexcept
{
    muestrasSilencio += n;
    reposa (n);
}

bool Motor::enReposo() const noexcept
{
    if (esModoBateria (modoEfectivo))
        return caida.cerrada();

    Curva cerrada = ajustes;
    cerrada.funcion = funcionEfectiva;
    return std::abs (gananciaDbAhora - gananciaEstaticaDb (cerrada, -120.0, ajustes.umbral)) < kReposoDb;
}

void Motor::bloque (double* L, double* R, bool mono, const double* scL, const double* scR, int n) noexcept
{
    if (n <= 0)
        return;

    // One pass: sanitise the track, look for silence, put the whole block into the rings (the splitter then
    // filters it a piece at a time; the rings have room for a block beyond the longest delay, so no sample still
    // to be read is overwritten) and, without a sidechain, copy it for detection. A silent block writes the zeros
    // that the idle shortcut would write.
    const bool conSc = scL != nullptr;
    Bits bits = {}; // every sample's bits or-ed: zero but for the sign only when every sample is zero
    // A stretch at a time up to the rings' end.
    for (int i = 0, e = escritura; i < n;)
    {
        const int tramo = std::min (n - i, largoAnillo - e);
        entraTramo (L + i, R + i, mono, anilloL.data() + e, anilloR.data() + e, conSc ? nullptr : detL.data() + i,
                    detR.data() + i, tramo, bits);
        i += tramo;
        e += tramo;
        if (e == largoAnillo)
            e = 0;
    }
    bool silencio = ((std::uint64_t) (bits[0] | bits[1]) << 1) == 0;
    if (conSc)
        for (int i = 0; i < n; ++i)
        {
            detL[(size_t)i] = finito (scL[i]);
            detR[(size_t)i] = finito (scR[i]);
            silencio = silencio && detL[(size_t)i] == 0.0 && detR[(size_t)i] == 0.0;
        }

    if (!silencio)
    {
        muestrasSilencio = 0;
    }
    else
    {
        muestrasSilencio += n;
        if (puedeReposar())
        {
            reposa (n);
            return;
        }
    }
    piezaFin = 0;

    const double objMezcla = std::clamp (ajustes.mezcla, 0.0, 1.0);
    const double objFase = ajustes.faseHumedo ? -1.0 : 1.0;
    const double objSalida = std::pow (10.0, ajustes.salidaDb / 20.0);
    const double objDelta = ajustes.delta ? 1.0 : 0.0;
    const double objBypass = ajustes.bypass ? 1.0 : 0.0;
    const double objEscuchar = ajustes.escuchar ? 1.0 : 0.0;
    const double k = std::min (1.0, kFactorSuavizado * pasoFundido);
    const int detectar = ajustes.detectar;

    const auto fueraDeObjetivo = [&]
    {
        return mezclaSuave != objMezcla || faseSuave != objFase || salidaSuave != objSalida || deltaSuave != objDelta ||
               bypassSuave != objBypass || escucharSuave != objEscuchar;
    };
    bool suavizando = fueraDeObjetivo();
    const bool objetivosLlanos = objMezcla == 1.0 && objFase == 1.0 && objSalida == 1.0 && objDelta == 0.0 &&
                                 objBypass == 0.0 && objEscuchar == 0.0;
    bool llano = !suavizando && objetivosLlanos;

    // GENERAL on the whole image with every output stage at rest and nothing pending: the same steps without the
    // branches that cannot be taken.
    if (llano && modoEfectivo == General && procesarEfectivo == Ruta::All && fundido == 1.0 && !cambioPendiente)
    {
        bloqueGeneral (L, R, mono, detectar, n);
        return;
    }
    if (eqAjustes.on)
        eq.procesa (detL.data(), detR.data(), n);
    // The drum modes likewise: whole pieces straight to the output.
    if (llano && esModoBateria (modoEfectivo) && procesarEfectivo == Ruta::All && fundido == 1.0 && !cambioPendiente)
    {
        bloqueBateria (L, R, mono, detectar, n);
        return;
    }

    double pico = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if (cambioPendiente)
        {
            fundido -= pasoFundido;
            if (fundido <= 0.0)
            {
                fundido = 0.0;
                cambioPendiente = false;
                aplicaCambio();
            }
        }
        else if (fundido < 1.0)
        {
            fundido = std::min (1.0, fundido + pasoFundido);
        }

        // Once every control has reached its target, the rest of the block needs no smoothing.
        if (suavizando)
        {
            sigue (mezclaSuave, objMezcla, k);
            sigue (faseSuave, objFase, k);
            sigue (salidaSuave, objSalida, k);
            sigue (deltaSuave, objDelta, k);
            sigue (bypassSuave, objBypass, k);
            sigue (escucharSuave, objEscuchar, k);
            suavizando = fueraDeObjetivo();
            llano = !suavizando && objetivosLlanos;
        }

        const int iSeco = indiceAnillo (lookEnUso);
        const double dL = anilloL[(size_t)iSeco];
        const double dR = anilloR[(size_t)iSeco];

        const double xL = detL[(size_t)i];
        const double xR = detR[(size_t)i];

        const int ruta = procesarEfectivo;
        double P0 = ruta == Ruta::R ? dR : dL; // the processed component's dry reference
        if (ruta == Ruta::Mid)
            P0 = (dL + dR) * 0.5;
        else if (ruta == Ruta::Side)
            P0 = (dL - dR) * 0.5;

        double PL, PR; // processed component (PR only for ALL)
        if (modoEfectivo == General)
        {
            const double g = gananciaGeneral (detectar, xL, xR);
            PL = g * (ruta == Ruta::All ? dL : P0);
            PR = g * dR;
        }
        else
        {
            if (i >= piezaFin)
                cargaPieza (i, n, L, R, mono, detectar, salidaPieza[0], salidaPieza[1]);
            const int j = i - piezaInicio;
            PL = salidaPieza[0][j];
            PR = ruta == Ruta::All && !mono ? salidaPieza[1][j] : 0.0;
        }

        if (++escritura == largoAnillo)
            escritura = 0;

        // Every output stage at rest on both channels: the output is the processed signal itself.
        if (llano && fundido == 1.0 && ruta == Ruta::All)
        {
            L[i] = PL;
            pico = std::max (pico, std::abs (PL));
            if (!mono)
            {
                R[i] = PR;
                pico = std::max (pico, std::abs (PR));
            }
            continue;
        }

        // Wet output (mix and phase) and the pure processed output that DELTA compares with the dry.
        const double m = mezclaSuave, p = faseSuave;
        double oL = dL, oR = dR, aL = dL, aR = dR;
        switch (ruta)
        {
            case Ruta::All:
                oL = dL + m * (p * PL - dL);
                oR = dR + m * (p * PR - dR);
                aL = PL;
                aR = PR;
                break;
            case Ruta::L:
                oL = dL + m * (p * PL - P0);
                aL = PL;
                break;
            case Ruta::R:
                oR = dR + m * (p * PL - P0);
                aR = PL;
                break;
            case Ruta::Mid:
                oL += m * (p * PL - P0);
                oR += m * (p * PL - P0);
                aL += PL - P0;
                aR += PL - P0;
                break;
            default:
                oL += m * (p * PL - P0);
                oR -= m * (p * PL - P0);
                aL += PL - P0;
                aR -= PL - P0;
                break;
        }

        double yL = oL * salidaSuave;
        yL += deltaSuave * ((aL - dL) - yL);
        yL += escucharSuave * (xL - yL);
        yL += bypassSuave * (dL - yL);
        yL *= fundido;
        L[i] = yL;
        pico = std::max (pico, std::abs (yL));

        if (!mono)
        {
            double yR = oR * salidaSuave;
            yR += deltaSuave * ((aR - dR) - yR);
            yR += escucharSuave * (xR - yR);
            yR += bypassSuave * (dR - yR);
            yR *= fundido;
            R[i] = yR;
            pico = std::max (pico, std::abs (yR));
        }
    }

    picoSalida = pico;
    pliegaDetector();
    if (esModoBateria (modoEfectivo))
        publicaGananciaBandas();
}
} // namespace ad
