/*
 * Runs the built render tool as a child process on WAV files written to a temporary folder, then
 * checks its exit code, its printed summary and the audio it writes. The expected audio comes from
 * referencia, which loads the module in this process through carga, sets the same normalised
 * values by host name and feeds it the re-read input in blocks of the case's size. The helpers
 * build burst-over-noise signals, turn documented parameter ranges into normalised values without
 * the tool's own conversion, and pull numbers out of labelled summary lines. Each test owns a
 * Carpeta, whose destructor removes everything the tool wrote.
 */
#include "host/anfitrion.h"
#include "host/wav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace anfitrion;

// The tool is run as a user runs it, on files made here; its output is checked against the module hosted directly.
namespace
{
// Four periods of 0.5 s make a 2 s signal: 96000 samples at 48 kHz and 88200 at 44.1 kHz.
constexpr double kPeriodoS = 0.5; // s, one burst and its gap
constexpr double kRafagaS = 0.1;  // s of tone at the start of each period
constexpr int kPeriodos = 4;
constexpr double kTonoDb = -12.0;                          // dBFS peak
constexpr double kRuidoDb = -60.0;                         // dBFS RMS, under everything
constexpr double kHzIzquierda = 440.0, kHzDerecha = 660.0; // the channels differ, so a swap shows
// The shared pass mark for the drop that the render tests expect from gating and ducking.
constexpr double kCaidaMinDb = 20.0; // dB a working gate or duck takes off, well short of its depth
// If a run takes longer than this, its exit code is never read and Salida::codigo stays at -1.
constexpr int kEsperaMs = 60000;     // ms for one run of the tool

// A codigo of -1 means the tool did not start or did not finish in time, so both the tests that
// expect 0 and those that expect 1 fail then.
struct Salida
{
    int codigo = -1;
    juce::String texto; // standard output and standard error together
};

// Runs the built tool against the module under test. A file size limit (KiB) makes writing fail part way,
// as a full disk does; the signal the kernel sends then is ignored so the write itself reports the failure.
Salida ejecuta (juce::StringArray args, int limiteKb = 0)
{
    // With a limit, bash runs the tool: the first word after the -c script becomes $0 and the rest
    // become $@, so exec starts the tool with its own arguments under the limit.
    juce::StringArray completos;
    if (limiteKb > 0)
        completos.addArray (
            { "/bin/bash", "-c", "trap '' XFSZ; ulimit -f " + juce::String (limiteKb) + "; exec \"$0\" \"$@\"" });
    completos.add (VORKEL_RENDER_PATH);
    // Added only when the caller has not given one, so the "no plug-in at" case can pass a missing
    // path of its own.
    if (!args.contains ("--plugin"))
        completos.addArray ({ "--plugin", modulo().getFullPathName() });
    completos.addArray (args);

    juce::ChildProcess proceso;
    Salida s;
    // If the process cannot start, the empty text and the -1 code go back to the caller.
    if (!proceso.start (completos, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return s;
    // All output is read before the wait, so the wait mostly collects the exit code.
    s.texto = proceso.readAllProcessOutput();
    if (proceso.waitForProcessToFinish (kEsperaMs))
        s.codigo = (int)proceso.getExitCode();
    return s;
}

// getNonexistentChildFile picks a fresh name each time, so cases and tests never see one another's
// files.
struct Carpeta
{
    juce::File dir =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vorkel-render-test", "");
    Carpeta() { dir.createDirectory(); }
    ~Carpeta() { dir.deleteRecursively(); }
    // Only names a child file and creates nothing; the tool or the test writes it.
    juce::File operator/ (const char* nombre) const { return dir.getChildFile (nombre); }
};

// A failed ASSERT inside this void helper returns from the helper only, so the calling test goes
// on to its next step.
void escribe (const juce::AudioBuffer<float>& b, double fs, int bits, const juce::File& f)
{
    ASSERT_TRUE (wav::escribe (b, fs, bits, f)) << f.getFullPathName();
}

using wav::lee;

// Clamped at 1e-6, so digital silence reads as -120 dB instead of minus infinity; 0.5 gives about
// -6.02 dB.
double db (double lineal) { return 20.0 * std::log10 (std::max (lineal, 1.0e-6)); }

// Pools every channel into one RMS: a stereo window of num samples divides the summed squares by 2
// * num.
double rmsDb (const juce::AudioBuffer<float>& b, int desde, int num)
{
    double suma = 0.0;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = desde; i < desde + num; ++i)
            suma += (double)b.getSample (c, i) * b.getSample (c, i);
    return db (std::sqrt (suma / ((double)num * b.getNumChannels())));
}

// Returns the largest absolute sample difference over a's channels and length, so 0 means
// bit-identical; b must be at least as large.
float mayorDiferencia (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float peor = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            peor = std::max (peor, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return peor;
}

// Tone bursts at the start of each period over a noise floor, or a steady tone over it.
juce::AudioBuffer<float> senal (int canales, double fs, bool rafagas)
{
    // The seed depends only on channel count and rate, so a case's signal is the same on every
    // run; 2 channels at 48000 Hz give seed 50000.
    juce::Random azar (canales * 1000 + (int)fs);
    // Uniform noise in [-A, A] has an RMS of A / sqrt(3), so scaling the -60 dB RMS value by
    // sqrt(3) gives the peak A that yields exactly that RMS.
    const double amplitudRuido = std::pow (10.0, kRuidoDb / 20.0) * std::sqrt (3.0); // uniform noise
    // For example, 4 * 0.5 s * 48000 Hz = 96000 samples.
    const auto largo = (int)std::lround (kPeriodos * kPeriodoS * fs);
    juce::AudioBuffer<float> b (canales, largo);
    for (int c = 0; c < canales; ++c)
        for (int i = 0; i < largo; ++i)
        {
            // Time within the period under 0.1 s sounds: at 48 kHz that is samples 0 to 4799 of
            // every 24000.
            const bool suena = !rafagas || std::fmod (i / fs, kPeriodoS) < kRafagaS;
            const double hz = c == 0 ? kHzIzquierda : kHzDerecha;
            const double tono = suena ? seno (i, hz, kTonoDb, fs) : 0.0;
            b.setSample (c, i, (float)(tono + amplitudRuido * (2.0 * azar.nextDouble() - 1.0)));
        }
    return b;
}

// Normalised values from the parameters' documented ranges, independent of the tool's conversion.
float lineal (double x, double inicio, double fin) { return (float)((x - inicio) / (fin - inicio)); }

// Finds the exponent that sends the centre to 0.5. For Length, 10 to 4000 ms with its centre at
// 300, skew = ln 0.5 / ln(290/3990) ≈ 0.264, and 100 ms gives (90/3990)^0.264 ≈ 0.367. lineal is
// the plain case: -30 in -80..0 gives 50/80 = 0.625.
float conCentro (double x, double inicio, double fin, double centro)
{
    const double skew = std::log (0.5) / std::log ((centro - inicio) / (fin - inicio));
    return (float)std::pow ((x - inicio) / (fin - inicio), skew);
}

float indice (int i, int opciones) { return (float)i / (float)(opciones - 1); }

// Looked up by the name the host shows, through parametro, not by the tool's ids.
struct Valor
{
    const char* nombre; // as the host shows it
    float normalizado;
};

// What the module itself makes of the signal, hosted as a DAW would in an offline export.
juce::AudioBuffer<float> referencia (const juce::AudioBuffer<float>& entrada, const juce::AudioBuffer<float>* sc,
                                     double fs, int bloque, const std::vector<Valor>& valores)
{
    // If the module does not load, an empty buffer comes back.
    auto p = carga (fs, bloque);
    if (p == nullptr)
        return {};
    // One channel maps to mono and two to stereo, matching the input file.
    const auto principal = juce::AudioChannelSet::canonicalChannelSet (entrada.getNumChannels());
    juce::AudioProcessor::BusesLayout layout;
    // The second input bus is the sidechain; it is disabled when the case has none.
    layout.inputBuses = { principal, sc != nullptr ? juce::AudioChannelSet::canonicalChannelSet (sc->getNumChannels())
                                                   : juce::AudioChannelSet::disabled() };
    layout.outputBuses = { principal };
    // EXPECT instead of ASSERT, so a rejected layout is reported and the render still runs.
    EXPECT_TRUE (p->setBusesLayout (layout));
    for (const auto& v : valores)
    {
        auto* q = parametro (*p, v.nombre);
        EXPECT_NE (q, nullptr) << v.nombre;
        if (q != nullptr)
            ponValor (*q, v.normalizado);
    }
    // Set before prepareToPlay, as for an offline export.
    p->setNonRealtime (true);
    p->prepareToPlay (fs, bloque);

    const int n = entrada.getNumSamples();
    const int canales = entrada.getNumChannels();
    juce::AudioBuffer<float> salida (canales, n);
    // Sized for every input channel, the sidechain's included: a stereo track with a mono
    // sidechain needs 3.
    juce::AudioBuffer<float> buf (std::max (p->getTotalNumInputChannels(), p->getTotalNumOutputChannels()), bloque);
    juce::MidiBuffer midi;
    // The last block may be short. At 48 kHz in blocks of 512 there are 187 full blocks and then
    // 256 samples; at 44.1 kHz, 172 full blocks and then 136.
    for (int pos = 0; pos < n; pos += bloque)
    {
        const int k = std::min (bloque, n - pos);
        // Cleared so that channels not refilled below never carry the previous block's output.
        buf.clear();
        for (int c = 0; c < canales; ++c)
            buf.copyFrom (c, 0, entrada, c, pos, k);
        // The sidechain channels come right after the main ones, in the order of the layout's
        // buses.
        for (int c = 0; sc != nullptr && c < sc->getNumChannels(); ++c)
            buf.copyFrom (canales + c, 0, *sc, c, pos, k);
        p->processBlock (buf, midi);
        // Only the main channels and the block's first k samples go to the output.
        for (int c = 0; c < canales; ++c)
            salida.copyFrom (c, pos, buf, c, 0, k);
    }
    p->releaseResources();
    return salida;
}

// One labelled line of the summary, with the true minus signs read as numbers.
std::vector<double> numerosDe (const juce::String& texto, const juce::String& etiqueta)
{
    juce::StringArray lineas;
    lineas.addLines (texto);
    std::vector<double> numeros;
    for (const auto& l : lineas)
        if (l.trim().startsWith (etiqueta))
        {
            // The text after the label has its U+2212 minus signs turned into '-' so
            // getDoubleValue reads them as negative. Brackets, commas and slashes become spaces,
            // so a line such as "Peak in / out −6.0 / −6.0 dBFS" yields -6 and -6.
            auto resto = l.trim().substring (etiqueta.length()).replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-");
            juce::StringArray palabras;
            palabras.addTokens (resto.replaceCharacters ("(),/", "    "), " ", "");
            // A word counts only if it is made of digits, minus and point and has at least one
            // digit, so a lone "-" or a unit is skipped. Every line with the label adds its
            // numbers to the same list.
            for (const auto& w : palabras)
                if (w.containsOnly ("-0123456789.") && w.containsAnyOf ("0123456789"))
                    numeros.push_back (w.getDoubleValue());
        }
    return numeros;
}
} // namespace

// Each case writes its input and sometimes a sidechain or a state file, then runs the tool. The
// output must match the module hosted here within one integer step, and each period must show the
// drop the settings cause.
TEST (Render, OutputMatchesTheModuleHostedDirectly)
{
    Carpeta carpeta;
    enum class Forma
    {
        ajustes,
        estadoHost,
        preset
    };
    struct
    {
        const char* que;
        int canales, bits, bloque;
        double fs;
        const char* nombreSalida; // WAV or AIFF after its extension
        Forma forma;
        juce::StringArray args;
        std::vector<Valor> valores;
        int canalesSidechain;
        // With bursts on the track, 0.3 to 0.45 s falls in the gap long after the 0.1 s burst. In
        // the duck case the track is steady, and 0.03 to 0.09 s lies inside the sidechain's burst,
        // where the track should be ducked.
        double regionDesdeS, regionHastaS; // where, in each period, the output must have dropped
    } casos[] = {
        // clang-format off
        { "mono GENERAL gate, float, 44.1 kHz, 10 ms lookahead", 1, 32, 512, 44100.0, "salida.wav", Forma::ajustes,
          { "--set", "modo=3", "--set", "umbral=-30", "--set", "reduccion=-60", "--set", "lookahead=2" },
          { { "Mode", indice (3, 4) }, { "Threshold", lineal (-30, -80, 0) }, { "Reduction", lineal (-60, -120, 0) },
            { "Lookahead", indice (2, 4) } },
          0, 0.3, 0.45 },
        { "stereo KICK mode by name, 24-bit AIFF out, blocks of 256", 2, 24, 256, 48000.0, "salida.aiff", Forma::ajustes,
          { "--set", "modo=KICK", "--set", "umbral=-24", "--set", "largo=100", "--block", "256" },
          { { "Mode", indice (0, 4) }, { "Threshold", lineal (-24, -80, 0) }, { "Length", conCentro (100, 10, 4000, 300) } },
          0, 0.3, 0.45 },
        { "stereo DUCK from a mono sidechain, float", 2, 32, 512, 48000.0, "salida.wav", Forma::ajustes,
          { "--set", "funcion=1", "--set", "umbral=-30" },
          { { "Function", indice (1, 3) }, { "Threshold", lineal (-30, -80, 0) }, { "External Sidechain", 1.0f } },
          1, 0.03, 0.09 },
        { "state saved by a host", 2, 32, 512, 48000.0, "salida.wav", Forma::estadoHost, {},
          { { "Threshold", lineal (-30, -80, 0) }, { "Reduction", lineal (-60, -120, 0) } },
          0, 0.3, 0.45 },
        { "user preset, 16-bit", 1, 16, 512, 48000.0, "salida.wav", Forma::preset, {},
          { { "Threshold", lineal (-30, -80, 0) }, { "Reduction", lineal (-60, -120, 0) } },
          0, 0.3, 0.45 },
        // clang-format on
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.que);
        const auto entrada = carpeta / "entrada.wav";
        const auto salida = carpeta / c.nombreSalida;
        const auto sidechain = carpeta / "sidechain.wav";
        const auto estado = carpeta / "estado.vpreset";
        // Deleted first so that the previous case's output can never pass the reads below.
        salida.deleteFile();

        // With a sidechain the track is steady and the sidechain carries the bursts.
        escribe (senal (c.canales, c.fs, c.canalesSidechain == 0), c.fs, c.bits, entrada);
        auto args = c.args;
        if (c.canalesSidechain > 0)
        {
            escribe (senal (c.canalesSidechain, c.fs, true), c.fs, c.bits, sidechain);
            args.addArray ({ "--sidechain", sidechain.getFullPathName() });
        }
        // This preset holds only the threshold and the reduction, the same two values that the
        // case gives to referencia.
        if (c.forma == Forma::preset)
            estado.replaceWithText ("<?xml version=\"1.0\"?>\n<VORKEL stateVersion=\"2\">\n"
                                    "  <PARAM id=\"umbral\" value=\"-30.0\"/>\n"
                                    "  <PARAM id=\"reduccion\" value=\"-60.0\"/>\n</VORKEL>\n");
        // The state is made by the module itself: the case's values are set, getStateInformation
        // is saved to a file, and the tool receives that file through --state.
        if (c.forma == Forma::estadoHost)
        {
            auto p = carga (c.fs);
            ASSERT_NE (p, nullptr);
            for (const auto& v : c.valores)
                ponValor (*parametro (*p, v.nombre), v.normalizado);
            juce::MemoryBlock blob;
            p->getStateInformation (blob);
            ASSERT_TRUE (estado.replaceWithData (blob.getData(), blob.getSize()));
        }
        // Both the preset file and the host's saved state reach the tool through --state.
        if (c.forma != Forma::ajustes)
            args.addArray ({ "--state", estado.getFullPathName() });
        args.addArray ({ entrada.getFullPathName(), salida.getFullPathName() });

        const auto r = ejecuta (args);
        ASSERT_EQ (r.codigo, 0) << r.texto;

        // The module gets the very samples the tool read.
        const auto original = lee (entrada);
        // Read in every case but used only when the case has a sidechain.
        const auto sc = lee (sidechain);
        // Built from the input read back from the file, not from senal, so the 16- and 24-bit
        // cases see the same quantised samples the tool read.
        const auto esperado = referencia (original, c.canalesSidechain > 0 ? &sc : nullptr, c.fs, c.bloque, c.valores);
        double fs = 0.0;
        const auto obtenido = lee (salida, &fs);
        ASSERT_EQ (obtenido.getNumChannels(), c.canales);
        ASSERT_EQ (obtenido.getNumSamples(), original.getNumSamples());
        EXPECT_EQ (fs, c.fs);

        // Float files keep every bit; integer files may round by one step.
        const float paso = c.bits == 32 ? 0.0f : 1.0f / (float)(1 << (c.bits - 1));
        // An integer step is 1/32768 (about 3.05e-5) at 16 bits and 1/8388608 at 24 bits; 32-bit
        // float must match exactly.
        EXPECT_LE (mayorDiferencia (obtenido, esperado), paso);

        // The settings reached the module: in each period the output falls well under the input somewhere.
        const auto desde = (int)(c.regionDesdeS * c.fs), num = (int)((c.regionHastaS - c.regionDesdeS) * c.fs);
        // Compares the input with the reference, which has already been shown to equal the tool's
        // output within a step. At 44.1 kHz the window starts 13230 samples into each period and
        // is 6615 samples long.
        for (int k = 0; k < kPeriodos; ++k)
        {
            const int inicio = (int)(k * kPeriodoS * c.fs) + desde;
            EXPECT_GT (rmsDb (original, inicio, num) - rmsDb (esperado, inicio, num), kCaidaMinDb) << "period " << k;
        }
    }
}

// With bypass on, every lookahead choice is rendered twice: with --align the output must equal the
// input, and without it the output must be the input delayed by exactly the latency.
TEST (Render, AlignLinesTheBypassedOutputUpWithTheInput)
{
    Carpeta carpeta;
    const double fs = 48000.0;
    const auto entrada = carpeta / "entrada.wav";
    escribe (senal (2, fs, true), fs, 32, entrada);
    const auto original = lee (entrada);

    const double lookaheadMs[] = { 0.0, 5.0, 10.0, 100.0 }; // the choice list, in order
    for (int i = 0; i < (int)std::size (lookaheadMs); ++i)
    {
        // At 48 kHz the four choices give 0, 240, 480 and 4800 samples.
        const auto latencia = (int)std::lround (fs * lookaheadMs[i] / 1000.0);
        SCOPED_TRACE ("lookahead " + juce::String (lookaheadMs[i]) + " ms");

        for (const bool alinear : { true, false })
        {
            const auto salida = carpeta / "salida.wav";
            // The lookahead is given as the index of its choice, which is also the index into
            // lookaheadMs.
            juce::StringArray args{ "--set", "bypass=1", "--set", "lookahead=" + juce::String (i) };
            if (alinear)
                args.add ("--align");
            args.addArray ({ entrada.getFullPathName(), salida.getFullPathName() });
            const auto r = ejecuta (args);
            ASSERT_EQ (r.codigo, 0) << r.texto;
            // Only the first number on the Latency line is checked.
            const auto latenciaDicha = numerosDe (r.texto, "Latency");
            ASSERT_FALSE (latenciaDicha.empty()) << r.texto;
            EXPECT_EQ (latenciaDicha[0], latencia);

            const auto obtenido = lee (salida);
            ASSERT_EQ (obtenido.getNumSamples(), original.getNumSamples());
            // Lined up, the output is the input; as played, it is the input moved by the latency.
            const int retraso = alinear ? 0 : latencia;
            int distintas = 0;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < obtenido.getNumSamples(); ++k)
                {
                    // The first retraso samples must be zeros. The output has the input's length,
                    // so the input's last retraso samples fall off the end; the comparison is
                    // exact.
                    const float esperada = k < retraso ? 0.0f : original.getSample (c, k - retraso);
                    distintas += obtenido.getSample (c, k) != esperada;
                }
            EXPECT_EQ (distintas, 0) << (alinear ? "aligned" : "as played");
        }
    }
}

TEST (Render, SummaryGivesTheLevelsAndTheGainChange)
{
    Carpeta carpeta;
    const double fs = 48000.0;
    const double picoDb = -6.0;
    const auto entrada = carpeta / "seno.wav";
    // One second of 1 kHz: whole periods, and a sample falls on every crest.
    juce::AudioBuffer<float> b (1, (int)fs);
    // At 48 kHz, 1 kHz is 48 samples per period, so one second holds 1000 whole periods.
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, seno (i, 1000.0, picoDb, fs));
    escribe (b, fs, 32, entrada);
    // A sine's RMS sits 3.01 dB below its peak: -6 dBFS peak gives -9.01 dBFS RMS.
    const double rmsSenoDb = picoDb - 10.0 * std::log10 (2.0);

    struct
    {
        const char* que;
        juce::StringArray args;
        double gananciaDb; // what the settings do to a steady sine
    } casos[] = {
        { "bypassed", { "--set", "bypass=1" }, 0.0 },
        { "output gain with the gate floor at 0 dB", { "--set", "reduccion=0", "--set", "salida=-6" }, -6.0 },
        { "output gain up", { "--set", "reduccion=0", "--set", "salida=4.5" }, 4.5 },
    };
    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.que);
        auto args = c.args;
        args.addArray ({ "--align", entrada.getFullPathName(), (carpeta / "salida.wav").getFullPathName() });
        const auto r = ejecuta (args);
        ASSERT_EQ (r.codigo, 0) << r.texto;

        const auto duracion = numerosDe (r.texto, "Duration");
        const auto latencia = numerosDe (r.texto, "Latency");
        const auto pico = numerosDe (r.texto, "Peak in / out");
        const auto rms = numerosDe (r.texto, "RMS in / out");
        const auto reduccion = numerosDe (r.texto, "Gain reduction");
        ASSERT_GE (duracion.size(), 1u) << r.texto;
        ASSERT_GE (latencia.size(), 1u) << r.texto;
        ASSERT_EQ (pico.size(), 2u) << r.texto;
        ASSERT_EQ (rms.size(), 2u) << r.texto;
        ASSERT_GE (reduccion.size(), 2u) << r.texto;

        // Half of the 0.1 dB step that one decimal shows, plus a small margin.
        constexpr double kRedondeo = 0.051; // the summary shows one decimal
        EXPECT_NEAR (duracion[0], 1.0, 0.005);
        // No case sets the lookahead, so its default of 5 ms gives 240 samples.
        EXPECT_EQ (latencia[0], std::lround (fs * 5.0 / 1000.0)); // the default 5 ms lookahead
        EXPECT_NEAR (pico[0], picoDb, kRedondeo);
        EXPECT_NEAR (pico[1], picoDb + c.gananciaDb, kRedondeo);
        EXPECT_NEAR (rms[0], rmsSenoDb, kRedondeo);
        EXPECT_NEAR (rms[1], rmsSenoDb + c.gananciaDb, kRedondeo);
        // Every window is changed alike, so the mean and the maximum are the gain, as a reduction.
        EXPECT_NEAR (reduccion[0], -c.gananciaDb, kRedondeo);
        // The second number of the reduction line, the maximum, must equal the mean for a steady
        // sine.
        EXPECT_NEAR (reduccion[1], -c.gananciaDb, kRedondeo);
    }
}

TEST (Render, FailsWithAMessageAndLeavesNoOutput)
{
    Carpeta carpeta;
    const double fs = 48000.0;
    escribe (senal (1, fs, true), fs, 24, carpeta / "bien.wav");
    // Three channels of 0.1 s of silence: 4800 samples each.
    juce::AudioBuffer<float> tres (3, (int)(0.1 * fs));
    tres.clear();
    escribe (tres, fs, 24, carpeta / "tres.wav");
    (carpeta / "texto.wav").replaceWithText ("not audio at all");
    const juce::String bien = (carpeta / "bien.wav").getFullPathName();
    const juce::String falta = (carpeta / "falta.wav").getFullPathName();
    const juce::String texto = (carpeta / "texto.wav").getFullPathName();

    struct
    {
        juce::StringArray args; // the output file is added at the end
        const char* salida;
        const char* mensaje;
        // Only the last case limits the file size; 0 runs the tool without the shell wrapper.
        int limiteKb = 0;
    } casos[] = {
        { { falta }, "out.wav", "file not found" },
        { { texto }, "out.wav", "not a WAV or AIFF file" },
        { { (carpeta / "tres.wav").getFullPathName() }, "out.wav", "only mono and stereo" },
        { { "--set", "umbarl=-30", bien }, "out.wav", "unknown parameter 'umbarl'; did you mean 'umbral'" },
        { { "--set", "Treshold=-30", bien }, "out.wav", "unknown parameter 'Treshold'; did you mean 'Threshold'" },
        { { "--set", "Mode=KIK", bien }, "out.wav", "'KIK' is not a value of Mode" },
        { { "--preset", "Dry kik", bien },
          "out.wav",
          "no factory preset or preset file 'Dry kik'; did you mean 'Dry kick'" },
        { { "--preset", "Tarola limpa", bien }, "out.wav", "did you mean 'Tarola limpia'" },
        { { "--preset", texto, bien }, "out.wav", "is not a Vorkel preset" },
        { { "--set", "umbral=loud", bien }, "out.wav", "'loud' is not a number" },
        { { "--set", "umbral=-100", bien }, "out.wav", "out of its range" },
        { { "--set", "modo=7", bien }, "out.wav", "is not a value of modo" },
        { { "--set", "umbral", bien }, "out.wav", "--set expects ID=VALUE" },
        { { "--sidechain", falta, bien }, "out.wav", "file not found" },
        { { "--state", texto, bien }, "out.wav", "not a saved Vorkel state" },
        { { "--block", "0", bien }, "out.wav", "--block expects" },
        { { "--plugin", falta, bien }, "out.wav", "no plug-in at" },
        { { bien }, "out.mp3", "give it a .wav" },
        { { bien }, "no/such/folder.wav", "folder does not exist" },
        { { bien }, "out.wav", "reading or writing failed", 64 }, // the source is larger than 64 KiB
    };

    for (const auto& c : casos)
    {
        const auto salida = carpeta.dir.getChildFile (c.salida);
        SCOPED_TRACE (c.args.joinIntoString (" ") + " -> " + c.salida);
        // Each failure runs twice, so it is checked both that no new file appears and that an
        // earlier output is left as it was.
        for (const bool yaExiste : { false, true })
        {
            const juce::String previo = "an earlier good render";
            // For "no/such/folder.wav" there is no folder to write into, so only the absence of
            // the output is checked.
            if (yaExiste && salida.getParentDirectory().isDirectory())
                salida.replaceWithText (previo);
            // The folder listing taken before the run shows whether the tool left a temporary file
            // behind.
            const auto antes = carpeta.dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*");

            auto args = c.args;
            args.add (salida.getFullPathName());
            const auto r = ejecuta (args, c.limiteKb);

            // Every case must exit with code 1 and print its message.
            EXPECT_EQ (r.codigo, 1) << r.texto;
            EXPECT_TRUE (r.texto.contains (c.mensaje)) << r.texto;
            if (yaExiste && salida.getParentDirectory().isDirectory())
                EXPECT_EQ (salida.loadFileAsString(), previo);
            else
                EXPECT_FALSE (salida.exists());
            // No temporary file is left behind either.
            EXPECT_EQ (carpeta.dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(),
                       antes.size());
            // Removes the placeholder so the next case starts with no output file.
            salida.deleteFile();
        }
    }
}

TEST (Render, NamesChoiceTextsAndPresetsRenderAsTheirIds)
{
    Carpeta carpeta;
    const double fs = 48000.0;
    const auto entrada = carpeta / "entrada.wav";
    escribe (senal (2, fs, true), fs, 32, entrada);
    const auto archivoPreset = (carpeta / "Mi puerta.vpreset").getFullPathName();
    (carpeta / "Mi puerta.vpreset")
        .replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VORKEL stateVersion=\"2\">\r\n"
            "  <PARAM id=\"umbral\" value=\"-30.0\"/>\r\n  <PARAM id=\"reduccion\" value=\"-60.0\"/>\r\n"
            "  <PARAM id=\"bypass\" value=\"0\"/>\r\n  <PARAM id=\"delta\" value=\"0\"/>\r\n</VORKEL>\r\n");
    // A saved state with DELTA on, which a preset loaded after it must keep, and KICK, which it must reset.
    const auto conDelta = (carpeta / "delta.vpreset").getFullPathName();
    (carpeta / "delta.vpreset")
        .replaceWithText ("<VORKEL><PARAM id=\"delta\" value=\"1\"/><PARAM id=\"modo\" value=\"0\"/></VORKEL>");

    // Both "Dry kick" and "bombo SECO" must render like these ids.
    const juce::StringArray secoIds{ "--set",         "modo=0", "--set",       "umbral=-24", "--set",
                                     "reduccion=-40", "--set",  "sangrado=40", "--set",      "largo=250" };
    struct
    {
        juce::StringArray conPalabras, conIds;
    } casos[] = {
        { { "--set", "Mode=KICK", "--set", "Threshold=-30" }, { "--set", "modo=0", "--set", "umbral=-30" } },
        { { "--set", "mode=snare", "--set", "THRESHOLD=-30", "--set", "Length=90" },
          { "--set", "modo=1", "--set", "umbral=-30", "--set", "largo=90" } },
        { { "--set", "Function=DUCK", "--set", "Lookahead=10 ms", "--set", "rodilla=6", "--set", "Keep=On" },
          { "--set", "funcion=1", "--set", "lookahead=2", "--set", "rodilla=6", "--set", "mantener=1" } },
        { { "--preset", "Dry kick" }, secoIds },
        { { "--preset", "bombo SECO" }, secoIds },
        { { "--preset", "Vocal, soft expander" },
          { "--set", "funcion=0", "--set", "umbral=-45", "--set", "reduccion=-12", "--set", "ratio=2", "--set",
            "ataque=5", "--set", "hold=50", "--set", "release=200", "--set", "mantener=1" } },
        // --set comes after the preset wherever it is written.
        { { "--set", "umbral=-10", "--preset", "Toms" },
          { "--set", "modo=2", "--set", "umbral=-10", "--set", "reduccion=-40", "--set", "sangrado=50", "--set",
            "largo=600" } },
        { { "--preset", archivoPreset }, { "--set", "umbral=-30", "--set", "reduccion=-60" } },
        { { "--state", conDelta, "--preset", archivoPreset },
          { "--set", "delta=1", "--set", "umbral=-30", "--set", "reduccion=-60" } },
        { { "--state", conDelta, "--preset", "Add punch" },
          { "--set", "delta=1", "--set", "funcion=2", "--set", "subida=6", "--set", "ratioSubir=1.5", "--set",
            "umbral=-30", "--set", "ataque=1", "--set", "hold=0", "--set", "release=100" } },
    };

    for (const auto& c : casos)
    {
        SCOPED_TRACE (c.conPalabras.joinIntoString (" "));
        // The two renders of each case must be bit-identical, so names, choice texts, presets and
        // ids must reach the module as the same values.
        juce::AudioBuffer<float> salidas[2];
        for (int k = 0; k < 2; ++k)
        {
            const auto salida = carpeta / (k == 0 ? "palabras.wav" : "ids.wav");
            auto args = k == 0 ? c.conPalabras : c.conIds;
            args.addArray ({ entrada.getFullPathName(), salida.getFullPathName() });
            const auto r = ejecuta (args);
            ASSERT_EQ (r.codigo, 0) << r.texto;
            salidas[k] = lee (salida);
        }
        ASSERT_EQ (salidas[0].getNumSamples(), salidas[1].getNumSamples());
        EXPECT_EQ (mayorDiferencia (salidas[0], salidas[1]), 0.0f);
    }

    // The renders differ where the settings differ, so equal files above mean equal settings.
    const auto a = carpeta / "a.wav", b = carpeta / "b.wav";
    // The default settings and "Add punch" differ by more than 0.01, so the input is one where
    // different settings give different renders.
    ASSERT_EQ (ejecuta ({ entrada.getFullPathName(), a.getFullPathName() }).codigo, 0);
    ASSERT_EQ (ejecuta ({ "--preset", "Add punch", entrada.getFullPathName(), b.getFullPathName() }).codigo, 0);
    EXPECT_GT (mayorDiferencia (lee (a), lee (b)), 0.01f);
}

TEST (Render, ListsEveryParameterUnderItsId)
{
    const auto r = ejecuta ({ "--list" });
    ASSERT_EQ (r.codigo, 0) << r.texto;
    juce::StringArray lineas;
    lineas.addLines (r.texto.trimEnd());
    // One heading line plus one line per parameter; trimEnd drops a final newline that would add
    // an empty line.
    ASSERT_EQ (lineas.size(), 41) << r.texto; // a heading and the 40 parameters

    std::map<juce::String, juce::String> nombrePorId;
    for (int i = 1; i < lineas.size(); ++i)
    {
        // The id is the text before the first space; the name is the trimmed rest, and only its
        // start is checked.
        const auto id = lineas[i].upToFirstOccurrenceOf (" ", false, false);
        EXPECT_NE (id, "?") << lineas[i];
        nombrePorId[id] = lineas[i].substring (id.length()).trim();
    }
    const std::pair<const char*, const char*> conocidos[] = {
        { "modo", "Mode" },     { "umbral", "Threshold" },  { "ratioSubir", "Boost Ratio" },
        { "bypass", "Bypass" }, { "eqC2Q", "EQ Bell 2 Q" },
    };
    for (const auto& [id, nombre] : conocidos)
        EXPECT_TRUE (nombrePorId[id].startsWith (nombre)) << id << ": " << nombrePorId[id];
}

// The demo must write its sources and renders and print one summary per render.
TEST (Render, DemoWritesItsMaterialAndGatesTheNoise)
{
    Carpeta carpeta;
    const auto dir = carpeta / "demo";
    const auto r = ejecuta ({ "--demo", dir.getFullPathName() });
    ASSERT_EQ (r.codigo, 0) << r.texto;
    juce::StringArray lineas;
    lineas.addLines (r.texto);
    int resumenes = 0;
    for (const auto& l : lineas)
        resumenes += l.trim().startsWith ("Gain reduction");
    EXPECT_EQ (resumenes, 2) << r.texto;
    EXPECT_TRUE (r.texto.contains ("100%")) << "the sources are long enough for a progress bar";

    const std::pair<const char*, const char*> tomas[] = { { "drums.wav", "drums-kick.wav" },
                                                          { "voice.wav", "voice-gate.wav" } };
    for (const auto& [fuente, render] : tomas)
    {
        SCOPED_TRACE (render);
        double fsFuente = 0.0, fsRender = 0.0;
        const auto a = lee (dir.getChildFile (fuente), &fsFuente);
        const auto b = lee (dir.getChildFile (render), &fsRender);
        ASSERT_GT (a.getNumSamples(), 0);
        ASSERT_EQ (b.getNumSamples(), a.getNumSamples());
        ASSERT_EQ (b.getNumChannels(), a.getNumChannels());
        EXPECT_EQ (fsRender, fsFuente);
        // More than 5 s of source, so the windows below give enough levels to rank.
        EXPECT_GT (a.getNumSamples() / fsFuente, 5.0);

        // Sorted by the source's level, the loudest windows pass and the quietest (noise only) are cut.
        const int ventana = (int)(0.01 * fsFuente);
        std::vector<std::pair<double, double>> niveles; // source, render
        for (int i = 0; i + ventana <= a.getNumSamples(); i += ventana)
            niveles.emplace_back (rmsDb (a, i, ventana), rmsDb (b, i, ventana));
        // Pairs sort by source level first, so the quietest windows come first and the loudest
        // last.
        std::sort (niveles.begin(), niveles.end());
        // The fifth is rounded down; a source under 50 windows long would make it zero.
        const size_t quinto = niveles.size() / 5;
        double cortado = 0.0, pasado = 0.0;
        for (size_t k = 0; k < quinto; ++k)
        {
            // Sums how far the render falls below the source, over the quietest fifth and over the
            // loudest fifth.
            cortado += niveles[k].first - niveles[k].second;
            pasado += niveles[niveles.size() - 1 - k].first - niveles[niveles.size() - 1 - k].second;
        }
        EXPECT_GT (cortado / quinto, kCaidaMinDb);
        // On average the loudest fifth must stay within 1 dB of the source.
        EXPECT_LT (std::abs (pasado / quinto), 1.0);
    }
}
