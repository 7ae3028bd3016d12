/*
 * Renders one audio file through the plug-in offline and lists the plug-in's parameters. renderiza
 * checks the files first. It then loads the plug-in at the input's sample rate and the chosen
 * block size and configures it before prepareToPlay. After that it waits for the reported latency
 * and streams the input block by block through processBlock into a hidden temporary file beside
 * the output, while a Medidor measures input and output. The file is read back and moved over the
 * target only when it is complete, and the Resumen is filled only on success. lista loads the
 * plug-in at a fixed rate and prints its parameters.
 */
#include "render/render.h"

#include "render/modulo.h"
#include "render/progreso.h"
#include "render/texto.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace render
{
namespace
{
    // For example, at 48 kHz the bar appears only for inputs longer than 240000 samples.
    constexpr double kProgresoMinS = 5.0;   // s, shorter files render without a bar
    constexpr int kBitsPorDefecto = 24;     // when the output format cannot keep the input's depth
    constexpr double kFsLista = 48000.0;    // Hz, only to list the parameters
    constexpr int kBloqueLista = 512;       // samples, only to list the parameters
    // The parameter ID that configura sets to 1 whenever a sidechain file is given.
    const char* const kExterno = "externo"; // External Sidechain

    // The checks run in order so the message names the first cause found. A reader that reports a
    // sample rate of zero or less counts as unreadable.
    juce::Result abre (juce::AudioFormatManager& formatos, const juce::File& f, const juce::String& que,
                       std::unique_ptr<juce::AudioFormatReader>& lector)
    {
        const auto nombre = que + " " + f.getFullPathName();
        if (!f.existsAsFile())
            return juce::Result::fail ("cannot read " + nombre + ": file not found");
        if (!f.hasReadAccess())
            return juce::Result::fail ("cannot read " + nombre + ": no permission");
        lector.reset (formatos.createReaderFor (f));
        if (lector == nullptr || lector->sampleRate <= 0.0)
            return juce::Result::fail ("cannot read " + nombre + ": not a WAV or AIFF file");
        if (lector->numChannels < 1 || lector->numChannels > 2)
            return juce::Result::fail (nombre + " has " + juce::String (lector->numChannels) +
                                       " channels; only mono and stereo are supported");
        return juce::Result::ok();
    }

    // Samples past the end of the file stay as the silence already in the buffer.
    bool lee (juce::AudioFormatReader& r, juce::AudioBuffer<float>& b, int primerCanal, int canales, juce::int64 pos,
              int num)
    {
        // The request is clipped to the samples left in the file. With 1000 samples, pos 768 and
        // num 512, only 232 samples are read. Past the end nothing is read and true is returned,
        // so the latency tail comes out as silence.
        const auto quedan = std::min<juce::int64> (num, r.lengthInSamples - pos);
        if (quedan <= 0)
            return true;
        // For mono the second pointer is null. The sidechain is read with primerCanal set to the
        // main channel count, so its channels follow the main ones in the buffer.
        float* destino[] = { b.getWritePointer (primerCanal),
                             canales > 1 ? b.getWritePointer (primerCanal + 1) : nullptr };
        return r.read (destino, canales, pos, (int)quedan);
    }

    std::unique_ptr<juce::AudioFormatWriter> creaEscritor (juce::AudioFormat& formato, const juce::File& f,
                                                           const juce::AudioFormatReader& lector)
    {
        auto flujo = std::make_unique<juce::FileOutputStream> (f);
        if (flujo->failedToOpen())
            return nullptr;
        // The input's bit depth is kept when the output format supports it; otherwise
        // kBitsPorDefecto is used.
        const int bits = formato.getPossibleBitDepths().contains ((int)lector.bitsPerSample) ? (int)lector.bitsPerSample
                                                                                             : kBitsPorDefecto;
        std::unique_ptr<juce::AudioFormatWriter> w (
            formato.createWriterFor (flujo.get(), lector.sampleRate, lector.numChannels, bits, {}, 0));
        // On failure the stream is still owned by flujo, which deletes it on return.
        if (w != nullptr)
            flujo.release(); // the writer owns it now
        return w;
    }

    // Not every format reports a failed write when it closes, so the finished file is read back.
    bool estaCompleto (juce::AudioFormatManager& formatos, const juce::File& f, juce::int64 muestras, int canales)
    {
        // The check compares the read-back file's length and channel count with the input's. A
        // file that cannot be parsed fails as well.
        std::unique_ptr<juce::AudioFormatReader> r (formatos.createReaderFor (f));
        return r != nullptr && r->lengthInSamples == muestras && (int)r->numChannels == canales;
    }

    // Before preparing: buses, the saved state, the preset, the sidechain switch, then each --set in order.
    juce::Result configura (juce::AudioPluginInstance& p, const Opciones& op, int canales, int canalesSidechain)
    {
        // Each step runs only if the previous ones succeeded, and the first failure is returned.
        // Later steps override earlier ones: a preset changes what the state set, the sidechain
        // switch is turned on after both, and each --set, applied last in typed order, can still
        // change any of them.
        auto r = ponBuses (p, canales, canalesSidechain);
        if (r.wasOk() && op.estado != juce::File())
            r = cargaEstado (p, op.estado);
        if (r.wasOk() && op.preset.isNotEmpty())
            r = aplicaPreset (p, op.preset);
        if (r.wasOk() && canalesSidechain > 0)
            r = ponParametro (p, kExterno, "1");
        for (const auto& a : op.ajustes)
            if (r.wasOk())
                r = ponParametro (p, a.id, a.valor);
        return r;
    }

    struct Archivos
    {
        // Only the input reader is always set once abreArchivos succeeds.
        std::unique_ptr<juce::AudioFormatReader> entrada, sidechain; // no sidechain when not given
        juce::AudioFormat* formatoSalida = nullptr;
    };

    // Everything about the files that can be checked before the plug-in is loaded.
    juce::Result abreArchivos (juce::AudioFormatManager& formatos, const Opciones& op, Archivos& a)
    {
        auto r = abre (formatos, op.entrada, "input", a.entrada);
        if (r.wasOk() && op.sidechain != juce::File())
            r = abre (formatos, op.sidechain, "sidechain", a.sidechain);
        if (r.failed())
            return r;
        // Sidechain and input must share a sample rate, but their channel counts may differ.
        if (a.sidechain != nullptr && a.sidechain->sampleRate != a.entrada->sampleRate)
            return juce::Result::fail ("the sidechain runs at " + numero (a.sidechain->sampleRate, 0) +
                                       " Hz and the input at " + numero (a.entrada->sampleRate, 0) +
                                       " Hz; give both at one rate");

        const auto destino = "cannot write " + op.salida.getFullPathName();
        // The output format is chosen from the extension alone, so "out.WAV" and "out.wav" both
        // depend on how the manager matches extensions.
        a.formatoSalida = formatos.findFormatForFileExtension (op.salida.getFileExtension());
        if (a.formatoSalida == nullptr)
            return juce::Result::fail (destino + ": give it a .wav, .aif or .aiff name");
        if (op.salida.isDirectory())
            return juce::Result::fail (destino + ": it is a folder");
        if (!op.salida.getParentDirectory().isDirectory())
            return juce::Result::fail (destino + ": its folder does not exist");
        return juce::Result::ok();
    }

    // Output sample k answers input sample k - latencia: the input is followed by latencia samples of silence, and
    // the written span starts at 0 as played, or at latencia when lined up. Returns false when a read or write fails.
    bool procesa (juce::AudioPluginInstance& plugin, Archivos& a, juce::AudioFormatWriter& escritor, Medidor& medidor,
                  const Opciones& op, int latencia)
    {
        // Worked example: n = 1000, latency 64 and block 512 give total = 1064, so blocks start at
        // 0, 512 and 1024. When played as is, output samples 0 to 999 are written. When lined up
        // (primera = 64), samples 64 to 1063 are written, so the output always has n samples.
        const int canales = (int)a.entrada->numChannels;
        const int canalesSc = a.sidechain != nullptr ? (int)a.sidechain->numChannels : 0;
        const auto n = a.entrada->lengthInSamples;
        const auto total = n + latencia;
        const juce::int64 primera = op.alinear ? latencia : 0;

        Progreso progreso ("Rendering " + op.entrada.getFileName(), total,
                           (double)n > kProgresoMinS * a.entrada->sampleRate);
        // The buffer must hold both the main and the sidechain input channels. Any channel the
        // files do not fill stays cleared.
        juce::AudioBuffer<float> buf (
            std::max ({ plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1 }), op.bloque);
        juce::MidiBuffer midi;

        for (juce::int64 pos = 0; pos < total; pos += op.bloque)
        {
            // The buffer is cleared every block because processBlock works in place and lee leaves
            // samples past the file's end untouched.
            buf.clear();
            if (!lee (*a.entrada, buf, 0, canales, pos, op.bloque) ||
                (a.sidechain != nullptr && !lee (*a.sidechain, buf, canales, canalesSc, pos, op.bloque)))
                return false;
            medidor.entrada (buf, pos, op.bloque);

            midi.clear();
            plugin.processBlock (buf, midi);

            const auto fin = pos + op.bloque;
            // Output sample k answers input sample k - latencia, so measurement starts at
            // latencia. With latency 64 and pos 0, samples 64 to 511 are measured as input
            // positions 0 to 447.
            const auto medidaDesde = std::max<juce::int64> (pos, latencia);
            if (medidaDesde < fin)
                medidor.salida (buf, (int)(medidaDesde - pos), medidaDesde - latencia, (int)(fin - medidaDesde));

            // The written span is the block intersected with [primera, primera + n). In the
            // aligned example, the block at 1024 writes min(1536, 1064) - 1024 = 40 samples from
            // offset 0.
            const auto escritoDesde = std::max (pos, primera);
            const auto escritoHasta = std::min (fin, primera + n);
            if (escritoDesde < escritoHasta && !escritor.writeFromAudioSampleBuffer (
                                                   buf, (int)(escritoDesde - pos), (int)(escritoHasta - escritoDesde)))
                return false;
            // fin can pass total on the last block; Progreso clamps the value to its total.
            progreso.avanza (fin);
        }
        return true;
    }
} // namespace

juce::Result renderiza (const Opciones& op, Resumen& resumen)
{
    juce::AudioFormatManager formatos;
    formatos.registerBasicFormats();
    Archivos archivos;
    auto r = abreArchivos (formatos, op, archivos);
    if (r.failed())
        return r;
    const auto& lector = *archivos.entrada;
    const double fs = lector.sampleRate;
    const int canales = (int)lector.numChannels;

    juce::String error;
    // The plug-in is loaded at the input's own rate and block size, the same values later passed
    // to prepareToPlay.
    auto plugin = cargaPlugin (op.plugin, fs, op.bloque, error);
    if (plugin == nullptr)
        return juce::Result::fail (error);
    r = configura (*plugin, op, canales, archivos.sidechain != nullptr ? (int)archivos.sidechain->numChannels : 0);
    if (r.failed())
        return r;

    // Offline, as a DAW's export: the module may take its time.
    plugin->setNonRealtime (true);
    // Preparing happens after configuration, so the buses and parameters are in place before the
    // latency is read.
    plugin->prepareToPlay (fs, op.bloque);
    const int latencia = esperaLatencia (*plugin);

    const auto destino = "cannot write " + op.salida.getFullPathName();
    // The temporary file sits hidden in the output's folder. If it is never moved, TemporaryFile
    // deletes it on destruction, so a failed run leaves any existing output as it was.
    juce::TemporaryFile temporal (op.salida, juce::TemporaryFile::useHiddenFile);
    auto escritor = creaEscritor (*archivos.formatoSalida, temporal.getFile(), lector);
    if (escritor == nullptr)
        return juce::Result::fail (destino);

    Medidor medidor (fs, canales, lector.lengthInSamples);
    // The timer covers only the processing loop, not loading, configuring or the read-back check.
    const auto reloj = juce::Time::getMillisecondCounterHiRes();
    const bool bien = procesa (*plugin, archivos, *escritor, medidor, op, latencia);
    const double segundos = (juce::Time::getMillisecondCounterHiRes() - reloj) / 1000.0;
    plugin->releaseResources();

    escritor.reset(); // writes the header and closes the file
    // The expected length is the input's, not total, because the written span always holds exactly
    // n samples.
    if (!bien || !estaCompleto (formatos, temporal.getFile(), lector.lengthInSamples, canales))
        return juce::Result::fail (destino + ": reading or writing failed");
    if (!temporal.overwriteTargetFileWithTemporary())
        return juce::Result::fail (destino + ": could not move the finished file into place");

    resumen.entrada = op.entrada.getFileName();
    resumen.salida = op.salida.getFileName();
    resumen.fs = fs;
    resumen.canales = canales;
    resumen.bits = (int)lector.bitsPerSample;
    resumen.flotante = lector.usesFloatingPointData;
    resumen.muestras = lector.lengthInSamples;
    resumen.latencia = latencia;
    resumen.alineado = op.alinear;
    resumen.segundosProceso = segundos;
    resumen.nivelEntrada = medidor.nivelesEntrada();
    resumen.nivelSalida = medidor.nivelesSalida();
    resumen.reduccion = medidor.reduccion();
    return juce::Result::ok();
}

// The plug-in is listed without configuring or preparing it, at a fixed rate and block size that
// only serve for loading.
juce::Result lista (const juce::File& bundle)
{
    juce::String error;
    auto plugin = cargaPlugin (bundle, kFsLista, kBloqueLista, error);
    if (plugin == nullptr)
        return juce::Result::fail (error);
    std::cout << listaParametros (*plugin);
    return juce::Result::ok();
}
} // namespace render
