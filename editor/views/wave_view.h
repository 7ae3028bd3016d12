#pragma once

#include "processor/analisis.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VorkelAudioProcessor;
namespace juce
{
class RangedAudioParameter;
}

// The scrolling envelope of what comes in and goes out, the gain lane below it, and the draggable threshold,
// tolerance and reduction lines.
class WaveView : public juce::Component, public juce::SettableTooltipClient
{
public:
    // Handles, as returned by lineaEn().
    enum : int
    {
        ninguna = 0,
        lineaUmbral = 1,
        lineaTolerancia = 2,
        lineaCarril = 3
    };

    WaveView (VorkelAudioProcessor& p, const Historia& h);
    ~WaveView() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::Rectangle<float> waveArea() const;
    juce::Rectangle<float> pista() const;
    float yDeDb (float db) const;
    juce::Rectangle<float> tagTolerancia() const;
    int lineaEn (juce::Point<float> p) const;

private:
    struct Estado; // the parameters the view reads, once per paint or hit test
    Estado lee() const;
    float yCarril (const Estado& s) const;
    bool resaltada (int linea) const { return sobre == linea || arrastre == linea; }

    void pintaRejilla (juce::Graphics& g, const Estado& s) const;
    void pintaSenal (juce::Graphics& g, const Estado& s) const;
    void pintaLineas (juce::Graphics& g, const Estado& s) const;
    void pintaCarril (juce::Graphics& g, const Estado& s) const;
    void pintaCabecera (juce::Graphics& g, const Estado& s) const;
    void terminaArrastre();

    VorkelAudioProcessor* procesador;
    const Historia* historia;
    int sobre = ninguna;
    int arrastre = ninguna;
    juce::RangedAudioParameter* parametroArrastrado = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveView)
};
