#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class VorkelAudioProcessor;

// One column of dots per band of the drum modes, lit while the band is open.
class TachuelasView : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit TachuelasView (VorkelAudioProcessor& p);
    ~TachuelasView() override;

    void paint (juce::Graphics& g) override;

    // Fed by the editor from the newest column: dB per band, lows to highs, 0 = fully open.
    std::array<float, 4> bandas{};
    bool hayDatos = false;

private:
    VorkelAudioProcessor* procesador;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TachuelasView)
};
