/*
 * Turns the command-line arguments into an Opciones record and builds the help text. leeOpciones
 * walks the arguments once. An option that takes a value consumes the next argument, flags set
 * booleans, and anything else that does not start with a dash is kept as a positional file name.
 * After the loop, help, list and demo modes accept no positional files, while a render needs
 * exactly two, input then output. Any error returns at once with a message quoting the offending
 * text, and op may then be only partly filled.
 */
#include "render/opciones.h"

#include "render/medidor.h"
#include "render/texto.h"

namespace render
{
namespace
{
    // Upper limit for --block, checked in leeBloque and quoted in its error message.
    constexpr int kBloqueMax = 65536; // samples

    // Relative names are resolved against the working directory at the moment of parsing;
    // getChildFile returns an absolute path unchanged.
    juce::File ruta (const juce::String& texto)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (texto);
    }

    juce::Result leeBloque (const juce::String& texto, int& bloque)
    {
        // Rejects fractions and anything outside 1 to kBloqueMax: "512" gives 512, "512.5" fails
        // the floor test, "0" is too small and "70000" too large. On failure bloque keeps its
        // previous value.
        double v = 0.0;
        if (!leeNumero (texto, v) || v != std::floor (v) || v < 1.0 || v > kBloqueMax)
            return juce::Result::fail ("--block expects a whole number of samples from 1 to " +
                                       juce::String (kBloqueMax) + ", not '" + texto + "'");
        // v is whole and no larger than 65536, so the cast keeps its exact value.
        bloque = (int)v;
        return juce::Result::ok();
    }

    juce::Result leeAjuste (const juce::String& texto, std::vector<Ajuste>& ajustes)
    {
        // The split is at the first '=', so "a=b=c" gives ID "a" and value "b=c". An empty value
        // such as "umbral=" is accepted here and judged later by the plug-in.
        const int igual = texto.indexOfChar ('=');
        const auto id = texto.substring (0, igual).trim();
        // igual is -1 when there is no '=', and "=5" yields an empty ID; both are rejected before
        // anything is stored.
        if (igual < 0 || id.isEmpty())
            return juce::Result::fail ("--set expects ID=VALUE or NAME=VALUE, not '" + texto + "'");
        // Both sides are trimmed, so "Mode = KICK" is stored as ID "Mode" and value "KICK".
        ajustes.push_back ({ id, texto.substring (igual + 1).trim() });
        return juce::Result::ok();
    }
} // namespace

juce::File pluginPorDefecto()
{
    const auto instalado = juce::File ("~/.vst3/Vorkel.vst3");
    // The installed bundle under the home folder wins. Otherwise the path comes from the build
    // macro, fixed at compile time, and it may not exist.
    return instalado.exists() ? instalado : juce::File (VORKEL_VST3_BUILD_PATH);
}

juce::Result leeOpciones (const juce::StringArray& args, Opciones& op)
{
    // The default is set before the loop so that a later --plugin overrides it. Demo and list
    // modes rely on it too.
    op.plugin = pluginPorDefecto();
    juce::StringArray posicionales;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // These are the options that consume the next argument. A valued option missing from this
        // list would have its value read as a positional file name.
        const bool conValor = a == "--plugin" || a == "--set" || a == "--state" || a == "--sidechain" ||
                              a == "--block" || a == "--demo" || a == "--preset";
        // For example, a trailing "--block" fails here instead of reading past the end of args.
        if (conValor && i + 1 >= args.size())
            return juce::Result::fail (a + " needs a value");
        // The ++i skips the value so it is never parsed as an option: "--set -x" takes "-x" as its
        // value. A single-valued option given twice keeps the last value, and each --set is added
        // to the list.
        const auto valor = conValor ? args[++i] : juce::String();

        juce::Result r = juce::Result::ok();
        // A lone "-" is not treated as an unknown option and falls through to the positional
        // names.
        if (a == "--plugin")
            op.plugin = ruta (valor);
        else if (a == "--set")
            r = leeAjuste (valor, op.ajustes);
        else if (a == "--state")
            op.estado = ruta (valor);
        else if (a == "--preset")
            op.preset = valor;
        else if (a == "--sidechain")
            op.sidechain = ruta (valor);
        else if (a == "--block")
            r = leeBloque (valor, op.bloque);
        else if (a == "--demo")
            op.demo = ruta (valor);
        else if (a == "--align")
            op.alinear = true;
        else if (a == "--list")
            op.listar = true;
        else if (a == "--help" || a == "-h")
            op.ayuda = true;
        else if (a.startsWith ("-") && a != "-")
            return juce::Result::fail ("unknown option '" + a + "'");
        else
            posicionales.add (a);
        // Only --set and --block produce a result that can fail; the first failure stops parsing.
        if (r.failed())
            return r;
    }

    // Help, list and demo modes ignore input and output files but refuse them, reporting only the
    // first one found.
    if (op.ayuda || op.listar || op.demo != juce::File())
        return posicionales.isEmpty() ? juce::Result::ok()
                                      : juce::Result::fail ("unexpected file '" + posicionales[0] + "'");

    if (posicionales.size() != 2)
        return juce::Result::fail ("expected an input file and an output file");
    // An empty argument would otherwise resolve to the working directory itself.
    if (posicionales[0].isEmpty() || posicionales[1].isEmpty())
        return juce::Result::fail ("a file name is empty");
    op.entrada = ruta (posicionales[0]);
    op.salida = ruta (posicionales[1]);
    return juce::Result::ok();
}

// The silence floor, window length and window threshold are printed from the meter's constants
// through numero with 0 decimals, so the text follows any change to those constants.
juce::String textoAyuda()
{
    juce::String t;
    t << "vorkel-render: processes audio files offline through the Vorkel VST3, hosted as a DAW hosts it.\n"
         "\n"
         "Usage:\n"
         "  vorkel-render [options] INPUT OUTPUT\n"
         "  vorkel-render [--plugin PATH] --demo DIR\n"
         "  vorkel-render [--plugin PATH] --list\n"
         "\n"
         "INPUT is a WAV or AIFF file, mono or stereo, at any sample rate. OUTPUT is written as WAV or AIFF\n"
         "after its extension (.wav, .aif, .aiff), at the input's sample rate and bit depth. It is written\n"
         "under a temporary name in its folder and moved into place only when complete, so a failed run\n"
         "leaves no partial file and keeps an existing one.\n"
         "\n"
         "Options:\n"
         "  --plugin PATH     the Vorkel.vst3 bundle (default: ~/.vst3/Vorkel.vst3 when installed, else\n"
         "                    "
      << VORKEL_VST3_BUILD_PATH
      << ")\n"
         "  --set ID=VALUE    sets a parameter by its ID or by its name as a host shows it (any case), in\n"
         "                    plain units (dB, ms, %, Hz, ratio); a switch takes 0 or 1, a choice its index or\n"
         "                    its text, e.g. --set modo=0 --set umbral=-30, or --set Mode=KICK --set\n"
         "                    Threshold=-30. Repeatable; applied last. --list shows every ID and name.\n"
         "  --preset NAME     applies a factory preset by its English or Spanish name (any case, e.g.\n"
         "                    --preset \"Dry kick\"), or a user preset file (.vpreset), after --state and\n"
         "                    before --set. Like the editor, it leaves Bypass and Delta as they are.\n"
         "  --state FILE      loads a saved state first: the plug-in's state blob, a user preset (.vpreset)\n"
         "                    or the VST3 state a JUCE host saves\n"
         "  --sidechain FILE  feeds FILE (mono or stereo, at the input's sample rate; padded with silence or\n"
         "                    cut to the input's length) to the \"Sidechain\" input and switches External\n"
         "                    Sidechain on\n"
         "  --block N         host block size in samples (default 512)\n"
         "  --align           removes the plug-in's latency: the input is followed by latency samples of\n"
         "                    silence and the first latency samples of output are dropped, so the output\n"
         "                    lines up sample for sample with the input. Without it the output has the\n"
         "                    input's length and is delayed by the latency, as the plug-in plays it.\n"
         "  --demo DIR        writes a generated drum loop and a noisy voice into DIR, renders each through\n"
         "                    the plug-in with fitting settings and prints the summaries\n"
         "  --list            prints the plug-in's parameters: ID, name, range or choices, default\n"
         "  -h, --help        shows this text\n"
         "\n"
         "Summary printed after a render:\n"
         "  Duration and format of the input; latency in samples and ms; real-time factor (processing time\n"
         "  divided by the audio's duration); peak and RMS of the input and of the output over all channels\n"
         "  in dBFS (levels under "
      << numero (kSilencioDb, 0) << " dBFS read as " << numero (kSilencioDb, 0)
      << "). The output is measured lined up with the\n"
         "  input (latency removed), over the input's duration.\n"
         "  Gain reduction: input and lined-up output are cut into "
      << numero (kVentanaMs, 0)
      << " ms windows; the reduction of a window is\n"
         "  the input's RMS level minus the output's RMS level in dB, over all channels (positive when the\n"
         "  output is quieter, negative when boosted). Windows whose input is under "
      << numero (kVentanaMinDb, 0)
      << " dBFS are left\n"
         "  out. The summary gives the mean and the maximum over the windows.\n"
         "\n"
         "Exit status: 0 on success; 1 on any error, with the reason on standard error.\n";
    return t;
}
} // namespace render
