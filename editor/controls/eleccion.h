#pragma once

#include "editor/controls/adjunto.h"
#include "processor/vorkel_processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

// One choice parameter as a caption and a row of buttons, the current option lit.
class Eleccion : public juce::Component
{
public:
    using Opciones = std::vector<std::pair<const char*, const char*>>; // (Spanish, English), UTF-8

    Eleccion (VorkelAudioProcessor& processor, const juce::String& paramID, const char* labelEs, const char* labelEn,
              Opciones opcionesEsEn, const char* tipEs, const char* tipEn);
    ~Eleccion() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;

    void retranslate();

    // Lights the button of the current value, or the first while forzarPrimera holds.
    void aplicaSeleccion();

    static constexpr int kAnchoEtiqueta = 78; // px, caption column

    const char* etiquetaEs;
    const char* etiquetaEn;
    Opciones opciones;
    juce::OwnedArray<juce::TextButton> botones;
    std::unique_ptr<Adjunto> adjunto;
    int seleccion = 0;
    bool forzarPrimera = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Eleccion)
};
