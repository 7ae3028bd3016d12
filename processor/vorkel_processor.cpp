/*
 * Runs the host's float or double blocks through the engine in double precision and, while the
 * editor is open, cuts the audio into short analysis columns for the editor to read. Samples are
 * widened into scratch buffers, processed in place in pieces no longer than bloqueMax or the
 * engine's maxBloque, and narrowed back into the host's main channels. Exact digital silence on
 * every input skips that whole path when the engine can rest. A sidechain that stays silent while
 * the track sounds is counted, and a warning is raised after two seconds of it. prepareToPlay must
 * run first: until it sets listo, processing and reset do nothing.
 */
#include "processor/vorkel_processor.h"

#include "editor/vorkel_editor.h"
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace
{
constexpr double kRespaldoFs = 48000.0;   // Hz, when the host gives no usable rate
constexpr double kSilencioAvisoSeg = 2.0; // s of silent sidechain before the warning
constexpr double kColumnaSeg = 0.0025;    // s, one analysis column
constexpr int kLatenciaSondeoMs = 30;     // ms, how often the message thread looks for a new latency

// The caller keeps n within bloqueMax, the size prepareToPlay gives the scratch buffers.
template <typename T>
void aDouble (const T* origen, double* destino, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destino[i] = (double)origen[i];
}

// For a float host each double result is rounded back to float here.
template <typename T>
void deDouble (const double* origen, T* destino, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destino[i] = (T)origen[i];
}

// NaN compares unequal to zero and so counts as sound, while -0.0 compares equal and counts as
// silence; only the sidechain warning counter uses this test.
template <typename T>
bool tieneSonido (const T* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (x[i] != T (0))
            return true;
    return false;
}

// Exact zeros of either sign only: anything else, non-finite values too, takes the full path. The bits are or-ed
// together without an early exit, into four registers that do not wait on one another, the widest the processor
// has: in long silence this test is most of our work on a block.
template <typename T>
inline __attribute__ ((always_inline)) bool sonCerosEn (const T* x, int n) noexcept
{
    using Bits = std::conditional_t<sizeof (T) == 8, std::uint64_t, std::uint32_t>;
    // 32 bytes per register: kPorRegistro is 8 for float and 4 for double, so each pass of the
    // loop below reads 32 floats or 16 doubles.
    typedef Bits Registro __attribute__ ((vector_size (32)));
    constexpr int kPorRegistro = (int)(sizeof (Registro) / sizeof (T));
    Registro a = {}, b = {}, c = {}, d = {};
    int i = 0;
    // With 100 floats the loop runs at i = 0, 32 and 64, stops at 96, and the scalar tail below
    // takes samples 96 to 99.
    for (; i + 4 * kPorRegistro <= n; i += 4 * kPorRegistro)
    {
        // Into named registers: an array would stay in memory.
        Registro ra, rb, rc, rd;
        // memcpy loads from any alignment and reads the samples' bits without breaking aliasing
        // rules.
        std::memcpy (&ra, x + i, sizeof ra);
        std::memcpy (&rb, x + i + kPorRegistro, sizeof rb);
        std::memcpy (&rc, x + i + 2 * kPorRegistro, sizeof rc);
        std::memcpy (&rd, x + i + 3 * kPorRegistro, sizeof rd);
        a |= ra;
        b |= rb;
        c |= rc;
        d |= rd;
    }
    const Registro juntos = (a | b) | (c | d);
    Bits todos = 0;
    for (int k = 0; k < kPorRegistro; ++k)
        todos |= juntos[k];
    for (; i < n; ++i)
    {
        Bits v;
        std::memcpy (&v, x + i, sizeof v);
        todos |= v;
    }
    // For example, -0.0f is 0x80000000, which the shift turns into 0, while the smallest denormal,
    // 0x00000001, survives as 2.
    return (todos << 1) == 0; // the sign bit alone is a zero
}

bool sonCerosComun (const float* x, int n) noexcept { return sonCerosEn (x, n); }
bool sonCerosComun (const double* x, int n) noexcept { return sonCerosEn (x, n); }
// The same body built for AVX2, so each 32-byte register fits one instruction; sonCeros calls it
// only when hayAvx2 is true.
__attribute__ ((target ("avx2"))) bool sonCerosAncho (const float* x, int n) noexcept { return sonCerosEn (x, n); }
__attribute__ ((target ("avx2"))) bool sonCerosAncho (const double* x, int n) noexcept { return sonCerosEn (x, n); }

// Chosen once at load, not by the loader's resolvers: those run before a sanitizer's runtime is up.
const bool hayAvx2 = []
{
    __builtin_cpu_init(); // runs among the static constructors, maybe before the library's own
    return __builtin_cpu_supports ("avx2") != 0;
}();

template <typename T>
bool sonCeros (const T* x, int n) noexcept
{
    return hayAvx2 ? sonCerosAncho (x, n) : sonCerosComun (x, n);
}

// Meters see a non-finite sample as 0, so one NaN cannot spoil a column's maximum or minimum.
inline float finita (double x) noexcept { return std::isfinite (x) ? (float)x : 0.0f; }
} // namespace

// The sidechain bus starts disabled, so a host enables it only on request.
juce::AudioProcessor::BusesProperties VorkelAudioProcessor::buses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VorkelAudioProcessor::VorkelAudioProcessor()
    : juce::AudioProcessor (buses())
    , estado (*this, &historial, "VORKEL", createLayout())
{
    // Each reader keeps the parameter's atomic value, its range ends and its default in plain
    // units; convertFrom0to1 turns the normalised default into that plain default.
    for (size_t i = 0; i < lectores.size(); ++i)
    {
        const auto& id = *kOrdenLectores[i];
        auto* parametro = estado.getParameter (id);
        const auto& rango = estado.getParameterRange (id);
        lectores[i] = P{ estado.getRawParameterValue (id), rango.start, rango.end,
                         rango.convertFrom0to1 (parametro->getDefaultValue()) };
    }
    reiniciaAnalisis();
    // The timer only polls latenciaPendiente; see timerCallback.
    startTimer (kLatenciaSondeoMs);
}

VorkelAudioProcessor::~VorkelAudioProcessor()
{
    // It is engaged before stopTimer, so the timer stops and every member is destroyed with it in
    // place; as the first member it is destroyed after all the others.
    alMorir.emplace();
    stopTimer();
}

const juce::String VorkelAudioProcessor::getProgramName (int indice)
{
    // A host's validator rejects a program list whose only program has no name.
    return indice == 0 ? "Default" : juce::String();
}

juce::AudioProcessorParameter* VorkelAudioProcessor::getBypassParameter() const { return parametroBypass; }

// The main input must equal the main output and be mono or stereo; the sidechain may be disabled,
// mono or stereo, whatever the main layout is.
bool VorkelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto principal = layout.getMainInputChannelSet();
    if (principal != layout.getMainOutputChannelSet())
        return false;
    if (principal != juce::AudioChannelSet::mono() && principal != juce::AudioChannelSet::stereo())
        return false;
    if (layout.inputBuses.size() > 1)
    {
        const auto sc = layout.getChannelSet (true, 1);
        if (!sc.isDisabled() && sc != juce::AudioChannelSet::mono() && sc != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

void VorkelAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A zero, negative or NaN rate falls back to 48 kHz.
    const double fs = (std::isfinite (sampleRate) && sampleRate > 0.0) ? sampleRate : kRespaldoFs;
    // At 48 kHz this is 96000 samples.
    limiteSilencio = (std::int64_t) (kSilencioAvisoSeg * fs);
    bloqueMax = std::max (1, maximumBlockSize);

    motor.prepara (fs, bloqueMax);

    bufL.assign ((size_t)bloqueMax, 0.0);
    bufR.assign ((size_t)bloqueMax, 0.0);
    bufScL.assign ((size_t)bloqueMax, 0.0);
    bufScR.assign ((size_t)bloqueMax, 0.0);
    // 120 samples at 48 kHz, and 110 at 44.1 kHz, since 110.25 rounds down; the floor of 1 covers
    // rates under 200 Hz, where the rounding gives 0.
    muestrasColumna = std::max (1, (int)std::lround (kColumnaSeg * fs));

    // Set before reset, which returns early while listo is false.
    listo = true;
    reset();

    reiniciaAnalisis();
    silencioSidechain = 0;
    motor.faltaSidechain = false;
    cacheValida = false;

    // The output bus decides mono; a missing bus is treated as mono.
    auto* salida = getBus (false, 0);
    const bool mono = salida == nullptr || salida->getNumberOfChannels() <= 1;
    actualizaMotor (mono, false);

    // The engine's look-ahead in samples becomes the reported latency, and it is kept in latencia
    // for handleAsyncUpdate as well.
    const int nueva = motor.lookSamples();
    latencia.store (nueva);
    if (nueva != getLatencySamples())
        setLatencySamples (nueva);
}

void VorkelAudioProcessor::reset()
{
    // Before the first prepareToPlay the engine holds no state to clear.
    if (!listo)
        return;
    motor.reinicia();
    silencioSidechain = 0;
    reiniciaAnalisis();
    cacheValida = false;
}

void VorkelAudioProcessor::timerCallback()
{
    // exchange reads and clears the flag in one step, so a flag raised after this read waits for
    // the next tick instead of being lost.
    if (latenciaPendiente.exchange (false))
        handleAsyncUpdate();
}

void VorkelAudioProcessor::handleAsyncUpdate()
{
    // Only the latest value is read, so several changes between calls end in one report of the
    // last.
    const int nueva = latencia.load();
    if (nueva != getLatencySamples())
        setLatencySamples (nueva);
}

void VorkelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { procesa (buffer); }

void VorkelAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&) { procesa (buffer); }

template <typename T>
void VorkelAudioProcessor::procesa (juce::AudioBuffer<T>& buffer)
{
    juce::ScopedNoDenormals sinDenormales;

    if (!listo)
        return;

    // The main channel count comes from the bus layout, not from the buffer, whose channels also
    // include the sidechain.
    const int canalesPrincipales = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    if (canalesPrincipales <= 0)
        return;

    const int total = buffer.getNumSamples();
    const bool mono = canalesPrincipales <= 1;
    // The switch is stored as 0 or 1, so 0.5 splits the two.
    const bool ext = lectores[lector::externo].get() > 0.5f;
    const bool conEditor = editorAbierto.load (std::memory_order_relaxed);

    const int canalesSc = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;
    // At most two sidechain channels feed the engine; they come right after the main channels in
    // the buffer.
    const int scCanales = ext ? std::min (canalesSc, 2) : 0;
    const int primerSc = canalesPrincipales;

    // The counter restarts when the external sidechain is off or missing, or when it sounds. It
    // grows only while the sidechain is silent and the track sounds, and silence on both leaves it
    // unchanged.
    if (!ext || scCanales == 0)
    {
        silencioSidechain = 0;
    }
    else
    {
        bool scSuena = false;
        for (int c = 0; c < canalesSc && !scSuena; ++c)
            scSuena = tieneSonido (buffer.getReadPointer (primerSc + c), total);
        if (scSuena)
        {
            silencioSidechain = 0;
        }
        else
        {
            bool pistaSuena = false;
            for (int c = 0; c < canalesPrincipales && !pistaSuena; ++c)
                pistaSuena = tieneSonido (buffer.getReadPointer (c), total);
            if (pistaSuena)
                silencioSidechain += total;
        }
    }

    // Long digital silence with the gain at rest: the buffer already holds the output, zeros.
    if (!conEditor && total > 0 && motor.preparado && motor.puedeReposar())
    {
        // Only the channels the engine would read are checked: one or two main channels and up to
        // two sidechain channels.
        bool silencio = true;
        for (int c = 0; c < (mono ? 1 : 2) && silencio; ++c)
            silencio = sonCeros (buffer.getReadPointer (c), total);
        const bool usaSc = ext && scCanales > 0;
        for (int c = 0; c < scCanales && usaSc && silencio; ++c)
            silencio = sonCeros (buffer.getReadPointer (primerSc + c), total);
        if (silencio)
        {
            // Settings are refreshed first and puedeReposar asked again, because a changed
            // parameter may keep the engine from resting.
            actualizaMotor (mono, scCanales == 1);
            if (motor.puedeReposar())
            {
                // Only a missing sidechain bus counts as missing here; a silent one is covered by
                // silencioSidechain.
                motor.faltaSidechain = motor.ajustes.externo && scCanales == 0;
                motor.detectorDbMax = -120.0;
                motor.saltaSilencio (total);
                avisoSidechain.store (motor.faltaSidechain || silencioSidechain >= limiteSilencio);
                return;
            }
        }
    }

    // A host block longer than bloqueMax is handled in bloqueMax pieces, since the scratch buffers
    // hold no more.
    for (int inicio = 0; inicio < total;)
    {
        const int n = std::min (bloqueMax, total - inicio);

        aDouble (buffer.getReadPointer (0, inicio), bufL.data(), n);
        if (!mono)
            aDouble (buffer.getReadPointer (1, inicio), bufR.data(), n);
        if (scCanales >= 1)
            aDouble (buffer.getReadPointer (primerSc, inicio), bufScL.data(), n);
        if (scCanales == 2)
            aDouble (buffer.getReadPointer (primerSc + 1, inicio), bufScR.data(), n);

        actualizaMotor (mono, scCanales == 1);

        double* L = bufL.data();
        // In mono R aliases L, so the engine writes one buffer, and only channel 0 is written
        // back.
        double* R = mono ? bufL.data() : bufR.data();
        const double* scL = scCanales >= 1 ? bufScL.data() : nullptr;
        // A mono sidechain feeds both detector inputs from its one channel.
        const double* scR = scCanales == 2 ? bufScR.data() : scL;

        for (int hecho = 0; hecho < n;)
        {
            // With the editor open, pieces end on column boundaries. With 120-sample columns, 100
            // already counted and n = 64, the first piece is 20 samples and closes the column, and
            // the second is 44.
            const int pieza = conEditor ? std::min (n - hecho, muestrasColumna - muestrasEnColumna) : n - hecho;

            // The input is measured before the engine overwrites L and R in place.
            if (conEditor)
                midePieza (L + hecho, R + hecho, pieza, false);

            if (!motor.preparado)
                motor.aplicaAjustes();
            const bool usaSc = motor.ajustes.externo;
            // Set for each piece, so detectorDbMax holds that piece's maximum only, and the column
            // keeps its own maximum below.
            motor.faltaSidechain = usaSc && scL == nullptr;
            motor.detectorDbMax = -120.0;

            for (int k = 0; k < pieza;)
            {
                // The engine also caps its own block length, so a piece may take several calls.
                const int tramo = std::min (pieza - k, motor.maxBloque);
                const int o = hecho + k;
                motor.bloque (L + o, R + o, mono, usaSc && scL ? scL + o : nullptr, usaSc && scR ? scR + o : nullptr,
                              tramo);
                k += tramo;
            }

            if (conEditor)
            {
                columnaEnCurso.detectorDb = std::max (columnaEnCurso.detectorDb, (float)motor.detectorDbMax);
                midePieza (L + hecho, R + hecho, pieza, true);
                muestrasEnColumna += pieza;
                if (muestrasEnColumna >= muestrasColumna)
                    cierraColumna();
            }
            hecho += pieza;
        }

        // Only the main channels are written back; the sidechain channels keep what the host sent.
        deDouble (bufL.data(), buffer.getWritePointer (0, inicio), n);
        if (!mono)
            deDouble (bufR.data(), buffer.getWritePointer (1, inicio), n);
        inicio += n;
    }

    // Raised for a missing sidechain at once, or after limiteSilencio samples of counted silence.
    avisoSidechain.store (motor.faltaSidechain || silencioSidechain >= limiteSilencio);
    if (conEditor)
        gananciaDbPublicada.store ((float)motor.gananciaDbAhora);
}

// Explicit instantiations for the two processBlock overloads.
template void VorkelAudioProcessor::procesa (juce::AudioBuffer<float>&);
template void VorkelAudioProcessor::procesa (juce::AudioBuffer<double>&);

void VorkelAudioProcessor::reiniciaAnalisis() noexcept
{
    // The column goes back to Columna's defaults and the sample count to zero.
    columnaEnCurso = Columna{};
    muestrasEnColumna = 0;
}

void VorkelAudioProcessor::midePieza (const double* L, const double* R, int n, bool salida) noexcept
{
    // The extremes start from the column's current values, so the pieces that make up one column
    // add up.
    float maximo = salida ? columnaEnCurso.salidaMax : columnaEnCurso.entradaMax;
    float minimo = salida ? columnaEnCurso.salidaMin : columnaEnCurso.entradaMin;
    for (int i = 0; i < n; ++i)
    {
        const float l = finita (L[i]);
        const float r = finita (R[i]);
        maximo = std::max (maximo, std::max (l, r));
        minimo = std::min (minimo, std::min (l, r));
    }
    (salida ? columnaEnCurso.salidaMax : columnaEnCurso.entradaMax) = maximo;
    (salida ? columnaEnCurso.salidaMin : columnaEnCurso.entradaMin) = minimo;
}

void VorkelAudioProcessor::cierraColumna() noexcept
{
    columnaEnCurso.gananciaDb = (float)motor.gananciaDbAhora;
    // The four bands show per-band gains in dB in drum modes, floored at 1e-6, which is -120 dB;
    // in other modes each band repeats the broadband gain.
    for (int b = 0; b < 4; ++b)
        columnaEnCurso.bandasDb[b] = ad::esModoBateria (motor.modoEfectivo)
                                         ? (float)(20.0 * std::log10 (std::max (motor.gananciasBanda[b], 1e-6)))
                                         : columnaEnCurso.gananciaDb;
    // The column goes to the queue that leerColumnas drains, which returns how many columns it
    // copied.
    colaColumnas.escribe (columnaEnCurso);
    reiniciaAnalisis();
}

int VorkelAudioProcessor::leerColumnas (Columna* destino, int maximo) noexcept
{
    return colaColumnas.lee (destino, maximo);
}

juce::AudioProcessorEditor* VorkelAudioProcessor::createEditor() { return new VorkelAudioProcessorEditor (*this); }

// The raw value is the plain value, for example in dB or ms, not the normalised 0 to 1 one.
float param (const VorkelAudioProcessor& processor, const juce::String& id)
{
    return processor.estado.getRawParameterValue (id)->load();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VorkelAudioProcessor(); }
