#pragma once

#include "editor/controls/aro_knob.h"
#include "editor/controls/eleccion.h"
#include "editor/views/side_eq_view.h"
#include "processor/vorkel_processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The fold-out panel: times, curve, detector and routing, mix and output, and the sidechain EQ. Its refresh()
// shows, hides, enables and disables the controls by mode, function, detector and input channels.
class AvanzadoPanel : public juce::Component
{
public:
    explicit AvanzadoPanel (VorkelAudioProcessor& processor);
    ~AvanzadoPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void retranslate();
    void refresh();

    static constexpr int kAncho = 872; // px, the panel's content
    static constexpr int kAlto = 252;  // px

    VorkelAudioProcessor& procesador;
    AroKnob ataque, hold, release, ratio, ratioSubir, rodilla, tolerancia, ventana, mezcla, salida;
    Eleccion funcion, detector, lookahead, detectar, procesar;
    SideEqView eq;
    juce::TextButton botonMantener, botonFase, botonEq, botonEscuchar;
    std::unique_ptr<AdjuntoBoton> adjuntoMantener, adjuntoFase, adjuntoEq;

private:
    void alternaEscuchar();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AvanzadoPanel)
};
