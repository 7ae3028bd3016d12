#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

// Ties one parameter to a control. A change made on the message thread shows at once. One made on any other thread
// (the host automating on its audio thread; in a plug-in, a host thread that is not the framework's message thread)
// only raises a flag, and the control catches up on its timer. The framework's attachments post a message from that
// thread instead, which allocates and locks.
class Adjunto : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    // alCambiar receives the value in the parameter's own units, always on the message thread.
    Adjunto (juce::RangedAudioParameter& parametro, std::function<void (float)> alCambiar,
             juce::UndoManager* historial);
    ~Adjunto() override;

    void muestra(); // passes the current value to alCambiar; message thread only

    // Values in the parameter's own units. A gesture is one undo step; setting the current value sends nothing.
    void fijaComoGesto (float valor);
    void empiezaGesto();
    void fijaEnGesto (float valor);
    void terminaGesto();

    juce::RangedAudioParameter& parametro;

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    std::function<void (float)> alCambiar;
    juce::UndoManager* historial;
    std::atomic<bool> pendiente{ false };
    // The thread of the last tick: timers run on the message thread, which a plug-in's host may change. Asking the
    // framework which thread is the message thread takes a lock.
    std::atomic<juce::Thread::ThreadID> hiloMensajes;

    JUCE_DECLARE_NON_COPYABLE (Adjunto)
};

// A slider that shows and sets a parameter: its range, skew and texts come from the parameter, a drag is one gesture.
class AdjuntoSlider : private juce::Slider::Listener
{
public:
    AdjuntoSlider (juce::RangedAudioParameter& parametro, juce::Slider& slider, juce::UndoManager* historial);
    ~AdjuntoSlider() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { adjunto.empiezaGesto(); }
    void sliderDragEnded (juce::Slider*) override { adjunto.terminaGesto(); }

    juce::Slider& slider;
    Adjunto adjunto;
    bool propio = false; // the slider is being moved to the parameter's value

    JUCE_DECLARE_NON_COPYABLE (AdjuntoSlider)
};

// A toggling button that shows and sets an on/off parameter; a click is one gesture.
class AdjuntoBoton : private juce::Button::Listener
{
public:
    AdjuntoBoton (juce::RangedAudioParameter& parametro, juce::Button& boton, juce::UndoManager* historial);
    ~AdjuntoBoton() override;

    // Bound to the state's parameter and undo history; none for an unknown ID.
    static std::unique_ptr<AdjuntoBoton> crea (juce::AudioProcessorValueTreeState& estado, const juce::String& paramID,
                                               juce::Button& boton);

private:
    void buttonClicked (juce::Button*) override;

    juce::Button& boton;
    Adjunto adjunto;
    bool propio = false;

    JUCE_DECLARE_NON_COPYABLE (AdjuntoBoton)
};
