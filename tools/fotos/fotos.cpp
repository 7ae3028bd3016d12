/*
 * Builds pictures of the plugin editor in fixed states. estados() holds each state's file name,
 * language, material, play length, panel flag and parameter values; dibuja() applies one state to
 * a fresh processor at the material's rate, plays the material through it in host-sized blocks
 * while refreshing the editor at its timer's pace, then snapshots the editor content.
 */
#include "fotos/fotos.h"

#include "editor/idioma.h"
#include "editor/vorkel_editor.h"
#include "render/material.h"

namespace fotos
{
namespace
{
    constexpr int kBloque = 512;                             // samples per host block
    constexpr double kRefrescoS = 0.033;                     // s between two editor refreshes, as its timer runs
    constexpr double kFsBateria = 48000.0, kFsVoz = 44100.0; // Hz

    // Plain values go through the parameter's own conversion to 0–1; an ID the processor lacks is
    // skipped.
    void pon (VorkelAudioProcessor& p, const char* id, float valor)
    {
        if (auto* q = p.estado.getParameter (id))
            q->setValueNotifyingHost (q->convertTo0to1 (valor));
    }
} // namespace

const std::vector<Estado>& estados()
{
    using Ajustes = std::vector<std::pair<const char*, float>>;
    // The demo's voice gate, as vorkel-render --demo plays it.
    const Ajustes voz{ { "modo", 3 },   { "funcion", 0 }, { "detector", 2 }, { "umbral", -36 },
                       { "ataque", 1 }, { "hold", 20 },   { "release", 60 }, { "reduccion", -40 } };
    auto vozConEq = voz;
    vozConEq.insert (vozConEq.end(), { { "eqOn", 1 },
                                       { "eqGraves", 1 },
                                       { "eqGravesHz", 120 },
                                       { "eqC1", 1 },
                                       { "eqC1Hz", 1200 },
                                       { "eqC1Db", 6 },
                                       { "eqAgudos", 1 },
                                       { "eqAgudosHz", 9000 } });
    const Ajustes bombo{ { "modo", 0 }, { "umbral", -30 }, { "largo", 300 }, { "sangrado", 50 }, { "reduccion", -60 } };

    // Built once on first call; the names are string literals, so the pointers stay valid.
    static const std::vector<Estado> lista{
        { "editor-general-en.png", true, false, 2.4, false, voz },
        { "editor-bombo-es.png", false, true, 3.3, false, bombo },
        { "editor-avanzado-en.png", true, false, 2.9, true, vozConEq },
    };
    return lista;
}

juce::Image dibuja (const Estado& e)
{
    // The language is shared interface state, so it is switched only when it differs.
    if (ui::langEn() != e.ingles)
        ui::cambiaIdioma();

    const double fs = e.bateria ? kFsBateria : kFsVoz;
    const auto material = e.bateria ? render::bucleBateria (fs) : render::vozConRuido (fs);

    VorkelAudioProcessor p;
    p.prepareToPlay (fs, kBloque);
    for (const auto& [id, valor] : e.ajustes)
        pon (p, id, valor);
    p.avanzado = e.avanzado;
    VorkelAudioProcessorEditor editor (p);

    // Played in host blocks, with the editor refreshing between them as often as its timer would.
    juce::AudioBuffer<float> b (2, kBloque);
    juce::MidiBuffer midi;
    // Capped at the material's length; 2.4 s at 44100 Hz asks for 105840 samples.
    const int total = std::min (material.getNumSamples(), (int)(e.segundos * fs));
    // At 44100 Hz this is 2 (2.84 truncated), a refresh every second block; at 48000 Hz, 3.
    const int porRefresco = std::max (1, (int)(kRefrescoS * fs / kBloque));
    // A trailing part-block is dropped: 105840 samples give 206 whole blocks.
    for (int pos = 0, n = 0; pos + kBloque <= total; pos += kBloque, ++n)
    {
        // Mono material feeds both channels through the clamped source channel.
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, material, std::min (c, material.getNumChannels() - 1), pos, kBloque);
        p.processBlock (b, midi);
        if (n % porRefresco == 0)
            editor.contenido.refresh();
    }
    // A last refresh so the picture includes the final block.
    editor.contenido.refresh();
    return editor.contenido.createComponentSnapshot (editor.contenido.getLocalBounds(), true, 1.0f);
}
} // namespace fotos
