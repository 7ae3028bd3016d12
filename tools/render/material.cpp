/*
 * Synthesizes the two demonstration signals in code: a stereo drum loop and a mono voice-like
 * signal over hiss and hum. Each public function seeds its own juce::Random and draws every random
 * value from it in a fixed order, so the output depends only on the sample rate, but adding,
 * removing or reordering any call that draws a random number changes the whole result. Both build
 * the clean signal first, scale it to a target peak with escala and only then add noise, so the
 * noise sits at a fixed dBFS level whatever the signal's level.
 */
#include "render/material.h"

#include <cmath>
#include <vector>

namespace render
{
namespace
{
    constexpr double kPi = juce::MathConstants<double>::pi;
    constexpr juce::int64 kSemillaBateria = 1237; // any fixed seed: the same loop on every run
    constexpr juce::int64 kSemillaVoz = 4711;

    // Converts dB to linear amplitude: -6 dB gives about 0.501, -60 dB gives 0.001.
    double lineal (double db) { return std::pow (10.0, db / 20.0); }

    // Uniform noise in [-1, 1) has an RMS of 1/sqrt(3).
    constexpr double kRmsUniforme = 0.57735026918962576;

    // nextDouble lies in [0, 1), so the result lies in [-1, 1).
    double ruido (juce::Random& azar) { return 2.0 * azar.nextDouble() - 1.0; }

    // Normalizes the peak across all channels together; a silent buffer is left untouched, which
    // avoids dividing by zero. Example: peak 0.25 and target -3 dB (0.708) give a gain of about
    // 2.83.
    void escala (juce::AudioBuffer<float>& b, double picoDb)
    {
        const float pico = b.getMagnitude (0, b.getNumSamples());
        if (pico > 0.0f)
            b.applyGain ((float)(lineal (picoDb) / pico));
    }

    void anadeRuido (juce::AudioBuffer<float>& b, double rmsDb, juce::Random& azar)
    {
        // Dividing by the uniform RMS makes the added noise's RMS equal rmsDb: -60 dB gives a peak
        // amplitude of 0.001 / 0.577 ≈ 0.00173. Each channel gets its own noise samples.
        const double amplitud = lineal (rmsDb) / kRmsUniforme;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.addSample (c, i, (float)(amplitud * ruido (azar)));
    }

    // The drum loop.
    constexpr double kTempo = 100.0; // beats per minute
    // At 100 bpm one sixteenth lasts 60 / 100 / 4 = 0.15 s, so the four bars last 9.6 s.
    constexpr double kSegundosPorMinuto = 60.0;
    constexpr int kCompases = 4;            // bars
    constexpr int kPasosPorCompas = 16;     // sixteenth notes
    constexpr int kPasosPorPulso = 4;       // sixteenth notes per beat
    // A hit lasts far longer than a sixteenth, so hits overlap; golpea adds into the buffer rather
    // than writing over it.
    constexpr double kLargoGolpeS = 1.5;    // s rendered per hit
    constexpr double kVariacionDb = 1.5;    // dB, random spread of each hit's level
    constexpr double kPicoBateriaDb = -3.0; // dBFS, the kit's peak
    constexpr double kPisoRuidoDb = -60.0;  // dBFS RMS, the room and preamp noise under the kit

    constexpr double kBomboInicioHz = 150.0; // Hz, pitch at the beater's impact
    constexpr double kBomboFinHz = 50.0;     // Hz
    constexpr double kBomboBarridoS = 0.03;  // s, time constant of the pitch drop
    constexpr double kBomboCaidaS = 0.12;    // s, body decay
    constexpr double kClickS = 0.002;        // s, beater click
    constexpr double kClickNivel = 0.3;      // relative to the body

    // These two arrays are read index by index and must keep the same length.
    constexpr double kCajaCuerpoHz[] = { 185.0, 330.0 }; // Hz, the shell's two modes
    constexpr double kCajaCuerpoNivel[] = { 0.5, 0.3 };
    constexpr double kCajaCuerpoS = 0.06;    // s
    constexpr double kCajaBordonS = 0.1;     // s, snare wires decay
    constexpr double kCajaBordonNivel = 0.7; // relative to the shell
    constexpr double kCajaPasoAltoHz = 1000.0;

    constexpr double kTomBarrido = 0.3;   // relative pitch drop after the hit
    constexpr double kTomBarridoS = 0.05; // s
    constexpr double kTomCaidaS = 0.25;   // s
    constexpr double kTomAtaqueS = 0.004; // s, stick noise
    constexpr double kTomAtaqueNivel = 0.15;

    enum class Pieza
    {
        bombo,
        caja,
        tomAlto,
        tomMedio,
        tomBase
    };

    struct Nota
    {
        int paso; // sixteenth within the bar
        Pieza pieza;
    };

    struct PiezaSonido
    {
        double nivelDb;  // dB before the loop is scaled
        double panorama; // 0 left … 1 right
        double tonoHz;   // toms only
    };

    // Base level, pan and tom pitch for each piece; panorama feeds the constant-power pan in
    // golpea.
    PiezaSonido sonidoDe (Pieza p)
    {
        switch (p)
        {
            case Pieza::bombo:
                return { 0.0, 0.5, 0.0 };
            case Pieza::caja:
                return { -2.0, 0.45, 0.0 };
            case Pieza::tomAlto:
                return { -4.0, 0.3, 196.0 };
            case Pieza::tomMedio:
                return { -4.0, 0.5, 147.0 };
            case Pieza::tomBase:
                return { -3.0, 0.7, 98.0 };
        }
        // Reached only for a value outside the five pieces.
        return {};
    }

    double muestraBombo (double t, double fs, double& fase, juce::Random& azar)
    {
        // Pitch glides exponentially from 150 Hz towards 50 Hz: at t = 0.03 s it is 50 + 100·e^-1
        // ≈ 86.8 Hz. Because the frequency changes, the phase is accumulated sample by sample
        // rather than computed from t.
        const double hz = kBomboFinHz + (kBomboInicioHz - kBomboFinHz) * std::exp (-t / kBomboBarridoS);
        fase += 2.0 * kPi * hz / fs;
        return std::sin (fase) * std::exp (-t / kBomboCaidaS) + kClickNivel * ruido (azar) * std::exp (-t / kClickS);
    }

    // Shell modes plus the wires' rattle, a high-passed noise.
    double muestraCaja (double t, double coefPasoAlto, double& ruidoPrevio, double& bordon, juce::Random& azar)
    {
        // The shell modes have a fixed pitch, so their phase comes straight from t.
        double x = 0.0;
        for (size_t m = 0; m < std::size (kCajaCuerpoHz); ++m)
            x += kCajaCuerpoNivel[m] * std::sin (2.0 * kPi * kCajaCuerpoHz[m] * t) * std::exp (-t / kCajaCuerpoS);
        const double r = ruido (azar);
        // One-pole high-pass y = a·(y_prev + x - x_prev); ruidoPrevio and bordon are references so
        // the filter state carries from one sample to the next within a hit.
        bordon = coefPasoAlto * (bordon + r - ruidoPrevio);
        ruidoPrevio = r;
        return x + kCajaBordonNivel * bordon * std::exp (-t / kCajaBordonS);
    }

    double muestraTom (double t, double fs, double tonoHz, double& fase, juce::Random& azar)
    {
        // The tom starts 1.3 times its pitch and falls back to it: the high tom at 196 Hz starts
        // near 254.8 Hz.
        const double hz = tonoHz * (1.0 + kTomBarrido * std::exp (-t / kTomBarridoS));
        fase += 2.0 * kPi * hz / fs;
        return std::sin (fase) * std::exp (-t / kTomCaidaS) +
               kTomAtaqueNivel * ruido (azar) * std::exp (-t / kTomAtaqueS);
    }

    // Adds one hit into both channels starting at sample inicio; nivelDb is the hit's random level
    // offset.
    void golpea (juce::AudioBuffer<float>& b, double fs, juce::int64 inicio, Pieza pieza, double nivelDb,
                 juce::Random& azar)
    {
        const auto s = sonidoDe (pieza);
        const double g = lineal (s.nivelDb + nivelDb);
        // Constant-power pan: panorama 0.5 gives gL = gR = 0.707·g, keeping gL² + gR² = g².
        const double gL = g * std::cos (s.panorama * kPi / 2.0);
        const double gR = g * std::sin (s.panorama * kPi / 2.0);
        // High-pass coefficient for the snare wires: at 48 kHz, 1 / (1 + 2π·1000 / 48000) ≈ 0.884.
        const double coefPasoAlto = 1.0 / (1.0 + 2.0 * kPi * kCajaPasoAltoHz / fs);
        // Phase and filter state start from zero for each hit, so hits stay independent of each
        // other.
        double fase = 0.0, ruidoPrevio = 0.0, bordon = 0.0;

        // A hit near the end is cut at the buffer's last sample; 1.5 s is 72000 samples at 48 kHz.
        // A start past the end gives a negative length and the loop adds nothing.
        const auto largo = std::min<juce::int64> ((juce::int64) (kLargoGolpeS * fs), b.getNumSamples() - inicio);
        for (int i = 0; i < (int)largo; ++i)
        {
            const double t = i / fs;
            double x;
            if (pieza == Pieza::bombo)
                x = muestraBombo (t, fs, fase, azar);
            else if (pieza == Pieza::caja)
                x = muestraCaja (t, coefPasoAlto, ruidoPrevio, bordon, azar);
            else
                x = muestraTom (t, fs, s.tonoHz, fase, azar);
            b.addSample (0, (int)inicio + i, (float)(gL * x));
            b.addSample (1, (int)inicio + i, (float)(gR * x));
        }
    }

    // Bars 0 to 2 share the kick and snare pattern, the odd bar among them gets an extra kick on
    // step 10, and the last bar is the fill.
    std::vector<Nota> patron (int compas)
    {
        if (compas < kCompases - 1)
        {
            std::vector<Nota> notas = {
                { 0, Pieza::bombo }, { 4, Pieza::caja }, { 7, Pieza::bombo }, { 8, Pieza::bombo }, { 12, Pieza::caja }
            };
            if (compas % 2 == 1)
                notas.push_back ({ 10, Pieza::bombo });
            return notas;
        }
        // The last bar ends in a fill down the toms.
        return { { 0, Pieza::bombo },     { 4, Pieza::caja },      { 8, Pieza::tomAlto },  { 9, Pieza::tomAlto },
                 { 10, Pieza::tomMedio }, { 11, Pieza::tomMedio }, { 12, Pieza::tomBase }, { 13, Pieza::tomBase },
                 { 14, Pieza::tomBase },  { 15, Pieza::tomBase } };
    }

    // The voice.
    constexpr double kDuracionVozS = 7.5;                    // s
    // Silence at the start also bounds the end: syllables stop 0.3 s before kDuracionVozS.
    constexpr double kInicioVozS = 0.3;                      // s of noise before the first syllable
    constexpr double kF0Hz = 118.0;                          // Hz, speaking pitch
    constexpr double kVibratoHz = 5.0;                       // Hz
    constexpr double kVibrato = 0.01;                        // relative pitch swing
    constexpr double kAbierta = 0.6;                         // open part of the glottal cycle
    constexpr double kAtaqueSilabaS = 0.025;                 // s
    constexpr double kCaidaSilabaS = 0.07;                   // s
    constexpr double kSilabaMinS = 0.16, kSilabaMaxS = 0.28; // s
    constexpr double kPausaMinS = 0.09, kPausaMaxS = 0.18;   // s between syllables
    constexpr double kFraseMinS = 0.45, kFraseMaxS = 0.8;    // s between phrases
    constexpr int kSilabasPorFrase = 6;
    constexpr double kTonoInicioFrase = 1.1; // relative to kF0Hz
    constexpr double kCaidaTonoFrase = 0.2;  // relative pitch lost along a phrase
    constexpr double kTonoAzar = 0.05;       // relative random pitch spread
    constexpr double kFricativaS = 0.07;     // s of hiss before some syllables
    constexpr double kFricativaDb = -26.0;   // dBFS peak
    constexpr double kProbFricativa = 0.35;
    constexpr double kPicoVozDb = -6.0;                       // dBFS
    constexpr double kSiseoDb = -50.0;                        // dBFS RMS, hiss under the voice
    constexpr double kZumbidoDb = -58.0;                      // dBFS peak, mains hum
    constexpr double kZumbidoHz = 50.0;                       // Hz
    // The second harmonic has zero amplitude, so only 50 and 150 Hz are heard.
    constexpr double kZumbidoArmonicos[] = { 0.8, 0.0, 0.2 }; // amplitudes of 50, 100 and 150 Hz

    constexpr int kFormantes = 3;

    // Formant centres and bandwidths of one vowel; a syllable picks one of the five by index.
    struct Vocal
    {
        double formantesHz[kFormantes];
        double anchosHz[kFormantes]; // Hz, bandwidths
    };
    constexpr Vocal kVocales[] = {
        { { 730.0, 1090.0, 2440.0 }, { 90.0, 110.0, 140.0 } }, // a
        { { 530.0, 1840.0, 2480.0 }, { 70.0, 100.0, 140.0 } }, // e
        { { 270.0, 2290.0, 3010.0 }, { 60.0, 100.0, 150.0 } }, // i
        { { 570.0, 840.0, 2410.0 }, { 70.0, 90.0, 140.0 } },   // o
        { { 300.0, 870.0, 2240.0 }, { 60.0, 90.0, 130.0 } },   // u
    };
    // Higher formants are weighted lower in the sum of the three resonators.
    constexpr double kGananciaFormante[kFormantes] = { 1.0, 0.6, 0.3 };

    struct Silaba
    {
        double inicioS, duracionS;
        int vocal;
        bool fricativa;
        double tono; // relative to kF0Hz
    };

    // Two-pole resonator with roughly unit gain at its centre.
    struct Resonador
    {
        // Feedback coefficients and input gain, then the two previous outputs, which carry between
        // calls; each syllable uses fresh resonators.
        double a1 = 0.0, a2 = 0.0, g = 0.0;
        double y1 = 0.0, y2 = 0.0;

        void set (double hz, double anchoHz, double fs)
        {
            // Pole radius from the bandwidth: 90 Hz at 44.1 kHz gives r ≈ 0.99361 and g ≈ 0.0064,
            // and a1 places the resonance at hz.
            const double r = std::exp (-kPi * anchoHz / fs);
            a1 = 2.0 * r * std::cos (2.0 * kPi * hz / fs);
            a2 = -r * r;
            g = 1.0 - r;
        }

        double paso (double x)
        {
            // Two-pole difference equation; the input enters scaled by g, with no feed-forward
            // terms.
            const double y = g * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // Lays out syllables from kInicioVozS onward, each followed by a pause; every sixth syllable
    // ends a phrase and takes the longer pause. Random values are drawn in the order duration,
    // pitch, vowel, fricative, pause.
    std::vector<Silaba> silabas (juce::Random& azar)
    {
        std::vector<Silaba> lista;
        double t = kInicioVozS;
        for (int n = 0;; ++n)
        {
            const double dur = kSilabaMinS + (kSilabaMaxS - kSilabaMinS) * azar.nextDouble();
            // The duration is drawn even for the syllable that ends the loop, so the stop itself
            // consumes a random value.
            if (t + dur > kDuracionVozS - kInicioVozS)
                break;
            const int enFrase = n % kSilabasPorFrase;
            // Pitch falls along each phrase, as in plain speech.
            const double tono =
                kTonoInicioFrase - kCaidaTonoFrase * enFrase / (kSilabasPorFrase - 1) + kTonoAzar * ruido (azar);
            lista.push_back (
                { t, dur, azar.nextInt ((int)std::size (kVocales)), azar.nextDouble() < kProbFricativa, tono });
            const bool finFrase = enFrase == kSilabasPorFrase - 1;
            const double pausa = finFrase ? kFraseMinS + (kFraseMaxS - kFraseMinS) * azar.nextDouble()
                                          : kPausaMinS + (kPausaMaxS - kPausaMinS) * azar.nextDouble();
            t += dur + pausa;
        }
        return lista;
    }

    // Zero outside [0, dur]; quarter-sine fade in over 25 ms and fade out over 70 ms, which never
    // overlap since the shortest syllable lasts 0.16 s.
    double envolvente (double t, double dur)
    {
        if (t < 0.0 || t > dur)
            return 0.0;
        const double sube = std::min (1.0, t / kAtaqueSilabaS);
        const double baja = std::min (1.0, (dur - t) / kCaidaSilabaS);
        return std::sin (0.5 * kPi * sube) * std::sin (0.5 * kPi * baja);
    }

    // Glottal source: the phase counts cycles in [0, 1); during the first 60 % the pulse is a
    // sine-squared bump, then zero until the next cycle.
    void cantaSilaba (float* x, int largoTotal, double fs, const Silaba& s)
    {
        Resonador formantes[kFormantes];
        for (int f = 0; f < kFormantes; ++f)
            formantes[f].set (kVocales[s.vocal].formantesHz[f], kVocales[s.vocal].anchosHz[f], fs);

        // Samples are added into x, so the syllable mixes over whatever is already there; writing
        // stops at largoTotal.
        const auto inicio = (int)std::lround (s.inicioS * fs);
        const auto largo = (int)std::lround (s.duracionS * fs);
        double fase = 0.0, pulsoPrevio = 0.0;
        for (int i = 0; i < largo && inicio + i < largoTotal; ++i)
        {
            const double t = i / fs;
            // Vibrato runs on absolute time, s.inicioS + t, so its phase continues across
            // syllables.
            const double hz = kF0Hz * s.tono * (1.0 + kVibrato * std::sin (2.0 * kPi * kVibratoHz * (s.inicioS + t)));
            // fmod keeps the phase within one cycle, whatever the accumulated count.
            fase = std::fmod (fase + hz / fs, 1.0);
            const double abierto = std::sin (kPi * std::min (1.0, fase / kAbierta));
            const double pulso = fase < kAbierta ? abierto * abierto : 0.0;
            // The lips radiate the pulse's derivative.
            const double fuente = pulso - pulsoPrevio;
            pulsoPrevio = pulso;
            double y = 0.0;
            for (int f = 0; f < kFormantes; ++f)
                y += kGananciaFormante[f] * formantes[f].paso (fuente);
            x[inicio + i] += (float)(y * envolvente (t, s.duracionS));
        }
    }

    // A hissed consonant just before the vowel, bright like an "s".
    void sisea (float* x, double fs, const Silaba& s, juce::Random& azar)
    {
        // The hiss fills the kFricativaS just before the syllable starts; since the first syllable
        // starts at 0.3 s, the clamp at 0 does not cut it with these constants.
        const auto inicio = (int)std::lround (s.inicioS * fs);
        const auto largo = (int)std::lround (kFricativaS * fs);
        const int desde = std::max (0, inicio - largo);
        // The difference of two uniform samples spans [-2, 2].
        const double amplitud = lineal (kFricativaDb) / 2.0;
        double previo = 0.0;
        // Differencing successive noise samples tilts the hiss towards high frequencies; the
        // half-sine window fades it in and out over largo.
        for (int i = desde; i < inicio; ++i)
        {
            const double r = ruido (azar);
            x[i] += (float)(amplitud * (r - previo) * std::sin (kPi * (i - desde) / (double)largo));
            previo = r;
        }
    }
} // namespace

juce::AudioBuffer<float> bucleBateria (double fs)
{
    juce::Random azar (kSemillaBateria);
    // One sixteenth: 60 / 100 / 4 = 0.15 s; the loop is 4·16·0.15 = 9.6 s, 460800 samples at 48
    // kHz.
    const double pasoS = kSegundosPorMinuto / kTempo / kPasosPorPulso; // s, one sixteenth
    const auto largo = (int)std::lround (kCompases * kPasosPorCompas * pasoS * fs);
    juce::AudioBuffer<float> b (2, largo);
    b.clear();

    for (int compas = 0; compas < kCompases; ++compas)
        for (const auto& nota : patron (compas))
        {
            // Example: bar 1, step 4 starts at (16 + 4)·0.15 = 3.0 s, sample 144000 at 48 kHz.
            const auto inicio = (juce::int64)std::lround ((compas * kPasosPorCompas + nota.paso) * pasoS * fs);
            // The ±1.5 dB level offset is drawn before the hit's own noise samples, from the same
            // generator.
            golpea (b, fs, inicio, nota.pieza, kVariacionDb * ruido (azar), azar);
        }

    escala (b, kPicoBateriaDb);
    // The noise floor is added after scaling, so it stays at -60 dBFS RMS whatever the kit's
    // level.
    anadeRuido (b, kPisoRuidoDb, azar);
    return b;
}

juce::AudioBuffer<float> vozConRuido (double fs)
{
    juce::Random azar (kSemillaVoz);
    const auto largo = (int)std::lround (kDuracionVozS * fs);
    juce::AudioBuffer<float> b (1, largo);
    b.clear();

    const auto lista = silabas (azar);
    for (const auto& s : lista)
        cantaSilaba (b.getWritePointer (0), largo, fs, s);
    // The fricatives and the hiss come after the voice is scaled, so their levels are absolute
    // dBFS.
    escala (b, kPicoVozDb);
    for (const auto& s : lista)
        if (s.fricativa)
            sisea (b.getWritePointer (0), fs, s, azar);

    anadeRuido (b, kSiseoDb, azar);
    for (size_t h = 0; h < std::size (kZumbidoArmonicos); ++h)
    {
        const double amplitud = lineal (kZumbidoDb) * kZumbidoArmonicos[h];
        // Each hum harmonic starts at phase zero on the first sample: 50, 100 and 150 Hz for h =
        // 0, 1, 2.
        const double w = 2.0 * kPi * kZumbidoHz * (double)(h + 1) / fs;
        for (int i = 0; i < largo; ++i)
            b.addSample (0, i, (float)(amplitud * std::sin (w * i)));
    }
    return b;
}
} // namespace render
