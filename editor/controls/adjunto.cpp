/*
 * Keeps one parameter and one control in step both ways. Adjunto listens to the parameter: a
 * change on the recorded message thread reaches alCambiar at once, and a change from any other
 * thread only sets pendiente, which the 30 Hz timer picks up. AdjuntoSlider and AdjuntoBoton each
 * own an Adjunto whose callback moves the control with propio raised, so their own control
 * listener ignores that echo and only the user's moves are written back. A slider drag wraps
 * fijaEnGesto calls in empiezaGesto and terminaGesto, while a click makes one whole gesture
 * through fijaComoGesto.
 */
#include "editor/controls/adjunto.h"

namespace
{
constexpr int kRefrescoHz = 30; // how soon a control follows the host's automation
}

// hiloMensajes is known only when the constructor runs on the message thread; otherwise it stays
// null, and changes are only flagged until the first tick records the timer's thread.
Adjunto::Adjunto (juce::RangedAudioParameter& p, std::function<void (float)> cambio, juce::UndoManager* h)
    : parametro (p)
    , alCambiar (std::move (cambio))
    , historial (h)
    , hiloMensajes (juce::MessageManager::existsAndIsCurrentThread() ? juce::Thread::getCurrentThreadId() : nullptr)
{
    parametro.addListener (this);
    startTimerHz (kRefrescoHz);
}

Adjunto::~Adjunto()
{
    // Stopping the timer first means no tick can reach alCambiar while the listener is being taken
    // down.
    stopTimer();
    parametro.removeListener (this);
}

void Adjunto::muestra()
{
    // The flag is cleared before the value is read, so a change landing after the read raises it
    // again and shows on the next tick instead of being lost.
    pendiente.store (false, std::memory_order_relaxed);
    if (alCambiar != nullptr)
        alCambiar (parametro.convertFrom0to1 (parametro.getValue()));
}

void Adjunto::parameterValueChanged (int, float)
{
    // The thread seen on the last tick is compared without a lock, so this is cheap enough for the
    // host's audio thread.
    if (juce::Thread::getCurrentThreadId() == hiloMensajes.load (std::memory_order_relaxed))
        muestra();
    else
        pendiente.store (true, std::memory_order_relaxed);
}

void Adjunto::timerCallback()
{
    // Recording the thread on every tick follows a host that moves the message thread: once a tick
    // has run there, direct changes from it show at once.
    hiloMensajes.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    if (pendiente.load (std::memory_order_relaxed))
        muestra();
}

void Adjunto::fijaComoGesto (float valor)
{
    const float v = parametro.convertTo0to1 (valor);
    // Setting the value the parameter already holds opens no gesture and no undo transaction, and
    // tells the host nothing.
    if (parametro.getValue() == v)
        return;
    empiezaGesto();
    parametro.setValueNotifyingHost (v);
    terminaGesto();
    muestra();
}

void Adjunto::empiezaGesto()
{
    // Each gesture starts its own undo transaction, so a whole drag undoes as one step.
    if (historial != nullptr)
        historial->beginNewTransaction();
    parametro.beginChangeGesture();
}

void Adjunto::fijaEnGesto (float valor)
{
    const float v = parametro.convertTo0to1 (valor);
    if (parametro.getValue() != v)
    {
        parametro.setValueNotifyingHost (v);
        muestra();
    }
}

void Adjunto::terminaGesto() { parametro.endChangeGesture(); }

AdjuntoSlider::AdjuntoSlider (juce::RangedAudioParameter& p, juce::Slider& s, juce::UndoManager* historial)
    : slider (s)
    , adjunto (
          p,
          [this] (float v)
          {
              const juce::ScopedValueSetter<bool> moviendo (propio, true);
              slider.setValue (v, juce::sendNotificationSync);
          },
          historial)
{
    slider.valueFromTextFunction = [&p] (const juce::String& texto)
    { return (double)p.convertFrom0to1 (p.getValueForText (texto)); };
    slider.textFromValueFunction = [&p] (double v) { return p.getText (p.convertTo0to1 ((float)v), 0); };
    slider.setDoubleClickReturnValue (true, p.convertFrom0to1 (p.getDefaultValue()));

    // The slider maps through the parameter's own range, skew included; only its ends may be changed by the slider.
    const auto rango = p.getNormalisableRange();
    // con copies the parameter's range with other ends, keeping its skew, interval and snapping.
    const auto con = [rango] (double inicio, double fin)
    {
        auto r = rango;
        r.start = (float)inicio;
        r.end = (float)fin;
        return r;
    };
    // Each lambda receives the slider's current ends a and b and maps through con, so the slider
    // converts exactly as the parameter does.
    juce::NormalisableRange<double> doble (
        rango.start, rango.end,
        [con] (double a, double b, double x) { return (double)con (a, b).convertFrom0to1 ((float)x); },
        [con] (double a, double b, double x) { return (double)con (a, b).convertTo0to1 ((float)x); },
        [con] (double a, double b, double x) { return (double)con (a, b).snapToLegalValue ((float)x); });
    doble.interval = rango.interval;
    doble.skew = rango.skew;
    doble.symmetricSkew = rango.symmetricSkew;
    slider.setNormalisableRange (doble);

    // Shown before the listener is added, so this first setValue is never taken for a user move.
    adjunto.muestra();
    slider.addListener (this);
}

AdjuntoSlider::~AdjuntoSlider() { slider.removeListener (this); }

void AdjuntoSlider::sliderValueChanged (juce::Slider*)
{
    // propio is raised only while the attachment itself moves the slider; writing that value back
    // would send the host its own automation.
    if (!propio)
        adjunto.fijaEnGesto ((float)slider.getValue());
}

AdjuntoBoton::AdjuntoBoton (juce::RangedAudioParameter& p, juce::Button& b, juce::UndoManager* historial)
    : boton (b)
    , adjunto (
          p,
          [this] (float v)
          {
              const juce::ScopedValueSetter<bool> moviendo (propio, true);
              // The toggle is on from half way up, so 0 shows off and 1 shows on.
              boton.setToggleState (v >= 0.5f, juce::sendNotificationSync);
          },
          historial)
{
    adjunto.muestra();
    boton.addListener (this);
}

AdjuntoBoton::~AdjuntoBoton() { boton.removeListener (this); }

std::unique_ptr<AdjuntoBoton> AdjuntoBoton::crea (juce::AudioProcessorValueTreeState& estado,
                                                  const juce::String& paramID, juce::Button& boton)
{
    if (auto* parametro = estado.getParameter (paramID))
        return std::make_unique<AdjuntoBoton> (*parametro, boton, estado.undoManager);
    return nullptr;
}

void AdjuntoBoton::buttonClicked (juce::Button*)
{
    if (!propio)
        adjunto.fijaComoGesto (boton.getToggleState() ? 1.0f : 0.0f);
}
