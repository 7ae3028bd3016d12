#pragma once

#include "editor/controls/aro_knob.h"
#include "editor/controls/avanzado_panel.h"
#include "editor/idioma.h"
#include "editor/look_and_feel.h"
#include "editor/views/curva_view.h"
#include "editor/views/tachuelas_view.h"
#include "editor/views/wave_view.h"
#include "processor/vorkel_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The parameter values the views were last painted with.
struct AjustesVisor
{
    static constexpr int kNumValores = 9;
    // umbral, tolerancia, reduccion, subida, funcion, ratio, rodilla, ratioSubir, modo
    std::array<float, kNumValores> valores{};

    // A value that is not a number always counts as changed.
    bool operator== (const AjustesVisor& o) const { return valores == o.valores; }
    bool operator!= (const AjustesVisor& o) const { return !(*this == o); }
};

// The editor's content at its design size: header, views, knobs, side buttons and the advanced panel, refreshed
// every 33 ms from the processor.
class VorkelContent : public juce::Component, private juce::Timer
{
public:
    static constexpr int kAncho = 900;        // px, design width
    static constexpr int kAlto = 540;         // px, design height with the advanced panel closed
    static constexpr int kAltoAvanzado = 800; // px, with it open
    static constexpr int kRefrescoMs = 33;    // ms between refreshes
    static constexpr int kColumnasPorLectura = 256;

    explicit VorkelContent (VorkelAudioProcessor& processor);
    ~VorkelContent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    bool refresh();
    void updateButtons();
    void sigueVista();
    AjustesVisor ajustesVisor() const;
    void retranslate();
    void showAbout();
    void showPresetMenu();

    // The preset menu as shown for these user presets, and what its result does; public for the tests.
    juce::PopupMenu menuPresets (const juce::Array<juce::File>& usuario) const;
    void resultadoPresets (int resultado, const juce::Array<juce::File>& usuario, const juce::File& carpeta);
    // The end of the save dialog with the file the user chose (none when cancelled).
    void alGuardar (const juce::File& elegido);

    std::function<void()> alCambiarVista;
    VorkelAudioProcessor& procesador;
    VorkelLookAndFeel lnf;
    LangTooltipWindow tooltips;
    std::unique_ptr<juce::Drawable> emblema;
    Historia historia;
    WaveView visor;
    CurvaView curva;
    TachuelasView tachuelas;
    AroKnob umbral, reduccion, subida, sangrado, largo;
    AvanzadoPanel panelAvanzado;
    std::array<juce::TextButton, 4> botonesModo;
    juce::TextButton botonPresets, botonA, botonB, botonDeshacer, botonRehacer, botonDelta, botonBypass, botonIdioma,
        botonSidechain, botonSuaves, botonAvanzado;
    std::unique_ptr<AdjuntoBoton> adjuntoDelta, adjuntoBypass, adjuntoSidechain, adjuntoSuaves;
    std::unique_ptr<juce::FileChooser> selectorArchivo;
    std::unique_ptr<juce::AlertWindow> acercaDe;
    AjustesVisor ajustesPrevios;
    int aviso = 0; // 0 none, 1 no signal arriving, 2 DUCK needs a sidechain or its EQ

    enum : int
    {
        sinAviso = 0,
        avisoSinSenal = 1,
        avisoDuck = 2
    };

    // Preset menu results.
    enum : int
    {
        resultadoInit = 1,
        resultadoNinguno = 2,
        resultadoGuardar = 3,
        resultadoCarpeta = 4,
        resultadoFabrica = 500,
        resultadoUsuario = 1000
    };

private:
    void timerCallback() override;
    void cambiaIdioma();
    void seleccionaModo (int modo);
    void avisaFalloAlGuardar (const juce::File& archivo);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorkelContent)
};
