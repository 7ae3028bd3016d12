#pragma once

#include "processor/analisis.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VorkelAudioProcessor;

// The transfer curve of the GENERAL function, drawn with the engine's own static gain, and the level now.
class CurvaView : public juce::Component, public juce::SettableTooltipClient
{
public:
    CurvaView (VorkelAudioProcessor& p, const Historia& h);
    ~CurvaView() override;

    void paint (juce::Graphics& g) override;

    // dB: the detector's peak hold, kept by the editor.
    float nivel = -120.0f;

private:
    VorkelAudioProcessor* procesador;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurvaView)
};
