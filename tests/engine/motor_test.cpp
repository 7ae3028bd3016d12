#include "engine/motor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace ad;

namespace
{
constexpr double kFs = 48000.0;
constexpr int kBloque = 512;
constexpr double kPi = 3.14159265358979323846;

std::vector<double> tono (double hz, double db, int n, int desde = 0)
{
    std::vector<double> x ((size_t)n);
    const double a = std::pow (10.0, db / 20.0);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = a * std::sin (2.0 * kPi * hz * (desde + i) / kFs);
    return x;
}

std::vector<double> concatena (std::initializer_list<std::vector<double>> partes)
{
    std::vector<double> todo;
    for (const auto& p : partes)
        todo.insert (todo.end(), p.begin(), p.end());
    return todo;
}

struct Motorcito
{
    Motor m;

    explicit Motorcito (const MotorAjustes& a, double fs = kFs, int bloque = kBloque)
    {
        m.ajustes = a;
        m.prepara (fs, bloque);
        m.ponEq (EqAjustes::de (a));
        m.aplicaAjustes();
    }

    // Stereo in place, both channels the same signal unless a right channel is given.
    std::vector<double> corre (std::vector<double> L, std::vector<double> R = {})
    {
        if (R.empty())
            R = L;
        for (size_t i = 0; i < L.size(); i += (size_t)m.maxBloque)
        {
            const int n = (int)std::min (L.size() - i, (size_t)m.maxBloque);
            m.bloque (L.data() + i, R.data() + i, false, nullptr, nullptr, n);
        }
        return L;
    }
};

MotorAjustes abierto()
{
    MotorAjustes a;
    a.reduccion = 0.0; // the closed gain is unity: the engine is a pure delay
    return a;
}
} // namespace

TEST (Motor, LookaheadDelaysTheTrackExactly)
{
    struct
    {
        int choice;
        int retardo;
    } casos[] = { { 0, 0 }, { 5, 240 }, { 10, 480 }, { 100, 4800 } };
    for (const auto& c : casos)
    {
        auto a = abierto();
        a.lookaheadMs = c.choice;
        Motorcito e (a);
        EXPECT_EQ (e.m.lookSamples(), c.retardo);
        const auto x = tono (440.0, -12.0, 6000);
        const auto y = e.corre (x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (y[i], i < (size_t)c.retardo ? 0.0 : x[i - (size_t)c.retardo]) << c.choice << " ms, " << i;
    }
}

TEST (Motor, LookaheadNeverOutgrowsTheRing)
{
    for (double fs : { 8000.0, 44100.0, 96000.0, 192000.0 })
        for (int bloque : { 1, 64, 4096 })
        {
            MotorAjustes a;
            a.lookaheadMs = 100;
            Motorcito e (a, fs, bloque);
            EXPECT_EQ (e.m.lookSamples(), std::min ((int)std::lround (fs * 0.1), e.m.largoAnillo - bloque - 2));
            EXPECT_LE (e.m.lookSamples(), e.m.largoAnillo - bloque - 2);
        }
}

TEST (Motor, DrumModesLookAFixed3Point5MsPlusTheSplitter)
{
    for (int modo : { Kick, Snare, Toms })
        for (int look : { 0, 100 })
        {
            MotorAjustes a;
            a.modo = modo;
            a.lookaheadMs = look;
            Motorcito e (a);
            EXPECT_EQ (e.m.bandas.firMitad(), 153);
            EXPECT_EQ (e.m.lookSamples(), 168 + 153);
        }
}

TEST (Motor, OutputStagesReplaceTheOutput)
{
    // A -30 dB tone under a -10 dB threshold: the gate is shut to its -120 dB floor (exact silence).
    const auto x = tono (300.0, -30.0, 20000);
    const int d = 240;
    struct
    {
        const char* nombre;
        bool bypass, delta, escuchar;
        double (*esperado) (const std::vector<double>& x, int i, int d);
    } casos[] = {
        { "closed", false, false, false, [] (const std::vector<double>&, int, int) { return 0.0; } },
        { "bypass", true, false, false,
          [] (const std::vector<double>& s, int i, int r) { return s[(size_t)(i - r)]; } },
        { "delta", false, true, false,
          [] (const std::vector<double>& s, int i, int r) { return -s[(size_t)(i - r)]; } },
        { "listen", false, false, true, [] (const std::vector<double>& s, int i, int) { return s[(size_t)i]; } },
    };
    for (const auto& c : casos)
    {
        MotorAjustes a;
        a.umbral = -10.0;
        a.reduccion = -120.0;
        a.bypass = c.bypass;
        a.delta = c.delta;
        a.escuchar = c.escuchar;
        Motorcito e (a);
        const auto y = e.corre (x);
        for (int i = 2 * d; i < (int)x.size(); ++i)
            ASSERT_EQ (y[(size_t)i], c.esperado (x, i, d)) << c.nombre << " at " << i;
    }
}

TEST (Motor, SwitchesSmoothlyWithoutClicks)
{
    // Bypass switched on while the gate is shut: the 1.25 ms smoothing ramps to the dry signal.
    MotorAjustes a;
    a.umbral = -10.0;
    a.reduccion = -120.0;
    Motorcito e (a);
    const auto x = tono (300.0, -30.0, 4800);
    e.corre (x);
    e.m.ajustes.bypass = true;
    auto siguiente = tono (300.0, -30.0, 4800, 4800);
    const auto y = e.corre (siguiente);
    double saltoMax = 0.0;
    for (size_t i = 1; i < y.size(); ++i)
        saltoMax = std::max (saltoMax, std::abs (y[i] - y[i - 1]));
    const double saltoSeno = 2.0 * kPi * 300.0 / kFs * std::pow (10.0, -1.5);
    EXPECT_LT (saltoMax, 1.2 * saltoSeno);                                       // no step beyond the sine's own slope
    EXPECT_NEAR (y.back(), tono (300.0, -30.0, 1, 2 * 4800 - 1 - 240)[0], 1e-9); // fully bypassed by then
}

TEST (Motor, AFunctionChangeFadesOutSwitchesAndFadesIn)
{
    MotorAjustes a = abierto();
    Motorcito e (a);
    e.corre (tono (500.0, -6.0, 4800));

    // Change GATE to DUCK, as the settings mapping does; watch sample by sample.
    e.m.ajustes.funcion = Funcion::Duck;
    e.m.cambioPendiente = true;
    auto x = tono (500.0, -6.0, 2000, 4800);
    std::vector<double> fundido;
    for (auto& s : x)
    {
        double r = s;
        e.m.bloque (&s, &r, false, nullptr, nullptr, 1);
        fundido.push_back (e.m.fundido);
    }
    const int fade = (int)std::lround (0.005 * kFs);
    EXPECT_EQ (e.m.funcionEfectiva, Funcion::Duck);
    // 5 ms to silence (one sample more when the steps do not sum to exactly 1), then the switch.
    size_t cero = 0;
    while (cero < fundido.size() && fundido[cero] > 0.0)
        ++cero;
    EXPECT_TRUE (cero == (size_t)fade - 1 || cero == (size_t)fade) << cero;
    EXPECT_EQ (x[cero], 0.0);
    EXPECT_NEAR (fundido[cero + (size_t)fade / 2], 0.5, 1.0 / fade);
    EXPECT_EQ (fundido[(size_t)(3 * fade)], 1.0);
    for (int i = 1; i < fade; ++i)
        ASSERT_LT (fundido[(size_t)i], fundido[(size_t)i - 1]);
}

TEST (Motor, LongSilenceAtRestSkipsTheWorkAndResumesWithAnEmptyDelay)
{
    MotorAjustes a;
    Motorcito e (a);
    e.corre (tono (200.0, -10.0, 9600));
    e.corre (std::vector<double> ((size_t)kFs + 30000, 0.0)); // the gate closes and rests

    // The idle path leaves the published output peak alone; the full path would write 0 into it.
    e.m.picoSalida = 5e-8;
    std::vector<double> ceros (kBloque, 0.0), ceros2 = ceros;
    e.m.bloque (ceros.data(), ceros2.data(), false, nullptr, nullptr, kBloque);
    EXPECT_EQ (e.m.picoSalida, 5e-8);
    for (double v : ceros)
        ASSERT_EQ (v, 0.0);

    // A sidechain that carries sound is not silence.
    std::vector<double> sc (kBloque, 0.1);
    e.m.bloque (ceros.data(), ceros2.data(), false, sc.data(), sc.data(), kBloque);
    EXPECT_EQ (e.m.picoSalida, 0.0);

    // The first sound after the rest comes out delayed behind zeros, through the opening gate.
    auto c = tono (200.0, -10.0, 2000);
    const auto y = e.corre (c);
    for (int i = 0; i < 240; ++i)
        ASSERT_EQ (y[(size_t)i], 0.0);
    EXPECT_GT (std::abs (y[600]), 0.0);
}

TEST (Motor, MonoNeverWritesTheRightChannel)
{
    MotorAjustes a;
    Motorcito e (a);
    std::vector<double> L = tono (200.0, -10.0, kBloque), R (kBloque, 42.0);
    e.m.bloque (L.data(), R.data(), true, nullptr, nullptr, kBloque);
    for (double v : R)
        ASSERT_EQ (v, 42.0);
}

TEST (Motor, NonFiniteInputBecomesSilence)
{
    MotorAjustes a;
    Motorcito e (a);
    auto x = tono (200.0, -10.0, 3000);
    x[100] = std::nan ("");
    x[101] = INFINITY;
    auto y = e.corre (x);
    for (double v : y)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_EQ (y[100 + 240], 0.0);
}

TEST (Motor, GeneralGateHoldsWithKeepThenReleases)
{
    // -20 dB tone for 200 ms over a -40 dB threshold, then silence; lookahead 0 to read the gain directly.
    for (bool keep : { false, true })
    {
        MotorAjustes a;
        a.lookaheadMs = 0;
        a.hold = 50.0;
        a.mantener = keep;
        Motorcito e (a, kFs, 1);
        auto x = concatena ({ tono (1000.0, -20.0, 9600), std::vector<double> (30000, 0.0) });
        std::vector<double> g;
        for (auto s : x)
        {
            double r = s;
            e.m.bloque (&s, &r, false, nullptr, nullptr, 1);
            g.push_back (e.m.gananciaDbAhora);
        }
        // The PEAK detector holds 10 ms and falls 20 dB in ~46 ms; the gate then holds (KEEP) or not.
        const size_t bajoUmbral = 9600 + 480 + (size_t)std::lround (0.020 * std::log (10.0) * kFs);
        EXPECT_EQ (g[bajoUmbral - 50], 0.0);
        if (keep)
            EXPECT_EQ (g[bajoUmbral + 2000], 0.0) << "50 ms of hold after the level falls";
        else
            EXPECT_LT (g[bajoUmbral + 2000], -1.0) << "the hold ran out during the tone";
        EXPECT_LT (g[bajoUmbral + 2400 + 4800], -10.0);
    }
}

TEST (Motor, GeneralFunctionsReachTheirCurveAndRecover)
{
    // Lookahead 0 and one-sample blocks, so the published gain can be read sample by sample.
    struct Caso
    {
        const char* nombre;
        int funcion;
        double tolerancia, ratio, ratioSubir;
        std::vector<double> niveles;   // dB of each 100 ms stretch of a 1 kHz tone; -200 is silence
        std::vector<double> ganancias; // expected gain (dB) at the end of each stretch
    };
    const Caso casos[] = {
        // An open gate stays open 3 dB under the threshold with 6 dB of tolerance, and closes 7 dB under.
        { "gate tolerance",
          Funcion::Gate,
          6.0,
          100.0,
          3.0,
          { -30.0, -43.0, -47.0, -200.0 },
          { 0.0, 0.0, -40.0, -40.0 } },
        // A closed gate does not open 3 dB under the threshold.
        { "gate closed", Funcion::Gate, 6.0, 100.0, 3.0, { -200.0, -43.0 }, { -40.0, -40.0 } },
        // DUCK at ratio 2 lowers a level 20 dB over the threshold by 20 dB; tolerance plays no part.
        { "duck", Funcion::Duck, 6.0, 2.0, 3.0, { -20.0, -43.0, -200.0 }, { -20.0, 0.0, 0.0 } },
        // BOOST at ratio 3 raises a level 5 dB over by 10 dB, never more than 12 dB.
        { "boost", Funcion::Boost, 0.0, 100.0, 3.0, { -35.0, -20.0, -200.0 }, { 10.0, 12.0, 0.0 } },
    };
    for (const auto& c : casos)
    {
        MotorAjustes a;
        a.lookaheadMs = 0;
        a.funcion = c.funcion;
        a.tolerancia = c.tolerancia;
        a.ratio = c.ratio;
        a.ratioSubir = c.ratioSubir;
        a.release = 10.0; // ms: each stretch is long enough to settle
        Motorcito e (a, kFs, 1);
        int t = 0;
        for (size_t k = 0; k < c.niveles.size(); ++k)
        {
            const int n = (int)(0.3 * kFs);
            auto x = c.niveles[k] < -199.0 ? std::vector<double> ((size_t)n, 0.0) : tono (1000.0, c.niveles[k], n, t);
            for (auto& s : x)
            {
                double r = s;
                e.m.bloque (&s, &r, false, nullptr, nullptr, 1);
            }
            t += n;
            EXPECT_NEAR (e.m.gananciaDbAhora, c.ganancias[k], 0.01) << c.nombre << ", stretch " << k;
        }
    }
}

TEST (Motor, SwitchingIntoADrumModeGivesValidSplitterOutputAtOnce)
{
    // BLEED 0: all four band gains are equal, so the splitter must return the delayed dry sample scaled.
    for (int ruta : { Ruta::All, Ruta::Mid })
    {
        MotorAjustes a;
        a.procesar = ruta;
        Motorcito e (a, kFs, 1);
        auto x = tono (700.0, -6.0, 4800);
        e.corre (x);

        e.m.ajustes.modo = Kick;
        e.m.cambioPendiente = true;
        auto seguir = tono (700.0, -6.0, 4000, 4800);
        const int retardo = 168 + 153;
        bool cambiado = false;
        for (int i = 0; i < (int)seguir.size(); ++i)
        {
            double l = seguir[(size_t)i], r = l;
            e.m.bloque (&l, &r, false, nullptr, nullptr, 1);
            if (e.m.modoEfectivo != Kick)
                continue;
            if (!cambiado)
            {
                cambiado = true;
                continue; // the switch happens inside this sample, at fade 0
            }
            const int fuente = 4800 + i - retardo;
            const double seco = tono (700.0, -6.0, 1, fuente)[0];
            ASSERT_NEAR (l, e.m.fundido * e.m.gananciasBanda[0] * seco, 1e-12) << "sample " << i;
        }
        EXPECT_TRUE (cambiado);
    }
}

TEST (Motor, DrumPiecesGiveTheGainsOfTheDetectorAndDecayRunSampleBySample)
{
    // The engine filters, decides and decays a piece at a time, with its filters side by side in vector registers;
    // the hit detector and the decay on their own, one sample at a time, must give the same band gains, bit for bit,
    // at every block's end, whatever the registers' width.
    std::mt19937 gen (3);
    std::uniform_real_distribution<double> ruido (-0.003, 0.003);
    std::uniform_int_distribution<int> tamanos (1, 97);
    const int n = (int)(1.5 * kFs);
    std::vector<double> x ((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        const double t = (i % (int)(0.18 * kFs)) / kFs;
        x[(size_t)i] = std::exp (-t / 0.05) * (0.6 * std::sin (2 * kPi * 65 * t) + 0.2 * std::sin (2 * kPi * 1800 * t) +
                                               0.1 * std::sin (2 * kPi * 7500 * t)) +
                       ruido (gen);
    }
    for (int ancho : { 0, 1, 2 })
        for (int modo : { Kick, Snare, Toms })
        {
            MotorAjustes a;
            a.modo = modo;
            a.umbral = -30.0;
            a.reduccion = -60.0;
            a.sangrado = 0.6;
            a.largo = 150.0;
            Motorcito motor (a);
            motor.m.usaFiltros (ancho);
            Golpe golpe;
            golpe.prepara (kFs, modo, a.umbral, a.suaves);
            Caida caida;
            caida.prepara (kFs);
            caida.configura (a, modo);

            std::vector<double> L = x, R = x;
            int comparados = 0;
            double menor = 1.0; // the highest band's least gain seen
            for (int i = 0; i < n;)
            {
                const int b = std::min (tamanos (gen), n - i);
                motor.m.bloque (L.data() + i, R.data() + i, false, nullptr, nullptr, b);
                for (int j = i; j < i + b; ++j)
                {
                    const bool hit = golpe.paso (x[(size_t)j]);
                    caida.paso (x[(size_t)j], hit, golpe.nivelDb(), golpe.umbralEf());
                }
                i += b;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ (motor.m.gananciasBanda[k], caida.ganancias()[k])
                        << "width " << ancho << ", mode " << modo << ", band " << k << ", sample " << i;
                // What the filters gave for the last sample, which the gains above would hide unless it crossed a
                // threshold.
                const double dados[][2] = { { motor.m.golpe.ultimaBanda(), golpe.ultimaBanda() },
                                            { motor.m.golpe.ultimoBajo(), golpe.ultimoBajo() },
                                            { motor.m.golpe.nivelDb(), golpe.nivelDb() },
                                            { motor.m.caida.picoBanda (1), caida.picoBanda (1) },
                                            { motor.m.caida.picoBanda (2), caida.picoBanda (2) },
                                            { motor.m.caida.picoBanda (3), caida.picoBanda (3) } };
                for (const auto& d : dados)
                    ASSERT_EQ (d[0], d[1])
                        << "width " << ancho << ", mode " << modo << ", sample " << i << ", value " << (&d - dados);
                ++comparados;
                menor = std::min (menor, caida.ganancias()[3]);
            }
            EXPECT_GT (comparados, 100);
            EXPECT_LT (menor, 0.5) << "mode " << modo << ": the bands must close between the hits";
        }
}
