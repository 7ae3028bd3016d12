#pragma once

#include "editor/controls/adjunto.h"
#include "processor/vorkel_processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The rotary control of every continuous parameter: dotted scale, ring with value arc and pointer, caption and
// value box. Drag, Shift-drag (fine), wheel (one hundredth) or double-click to type a value.
class AroKnob : public juce::Slider
{
public:
    AroKnob (VorkelAudioProcessor& processor, const juce::String& paramID, const char* labelEs, const char* labelEn,
             std::function<juce::String (double)> valueText, const char* tipEs, const char* tipEn);
    ~AroKnob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int kArrastre = 250;      // px for the full travel
    static constexpr int kArrastreFino = 2500; // px for the full travel, Shift held at the press
    static constexpr double kPasoRueda = 0.01; // of the travel, per wheel event

    float escala = 1.0f;
    juce::TextEditor editorValor;
    std::unique_ptr<AdjuntoSlider> adjunto;
    const char* etiquetaEs;
    const char* etiquetaEn;
    std::function<juce::String (double)> textoDeValor;

private:
    void confirmaTexto();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AroKnob)
};
