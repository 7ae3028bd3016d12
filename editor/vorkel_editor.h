#pragma once

#include "editor/vorkel_content.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The window the host shows: resizable at a fixed aspect ratio, with the content scaled to fit.
class VorkelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr float kEscalaMin = 0.8f, kEscalaMax = 2.0f;

    explicit VorkelAudioProcessorEditor (VorkelAudioProcessor& p);
    ~VorkelAudioProcessorEditor() override;

    void resized() override;

    VorkelContent contenido;

private:
    int altoDiseno() const;
    void ajustaVentana();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorkelAudioProcessorEditor)
};
