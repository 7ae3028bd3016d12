/*
 * Builds the advanced panel: three titled plates, AroKnob controls for timing, curve, mix and
 * output, Eleccion selectors, the sidechain EQ view and four buttons. KEEP, phase and EQ are bound
 * to their parameters through AdjuntoBoton; LISTEN flips an atomic flag on the processor directly.
 * refresh reads the mode, function and detector parameters and the input bus, and from them
 * enables, hides or forces controls, keeps LISTEN in step and repaints the EQ view only when its
 * settings differ. retranslate swaps selector and button texts, and resized places every child
 * from one fixed table of boxes.
 */
#include "editor/controls/avanzado_panel.h"

#include "editor/idioma.h"
#include "editor/ui.h"

namespace
{
// Every knob of the panel is drawn at three quarters of its normal size, which also moves its
// caption and value box up.
constexpr float kEscalaPanel = 0.75f; // every knob of the panel

juce::String porcentaje (double v) { return ui::fmtNum (v, 0, false) + " %"; }
juce::String ganancia (double v) { return ui::fmtNum (v, 1, true) + " dB"; }

// ALL comes first: on a mono input refresh forces the first choice, which is what the engine does
// there.
const Eleccion::Opciones kRutas{ { "TODO", "ALL" }, { "L", "L" }, { "R", "R" }, { "MID", "MID" }, { "SIDE", "SIDE" } };

// placa is the filled plate and titulo the caption box inside it, 12 px in from the left and 6 px
// down; the first section's 462 px plate gives a title 462 - 24 = 438 px wide.
struct Seccion
{
    juce::Rectangle<float> placa;
    juce::Rectangle<int> titulo;
    const char* en;
    const char* es;
};

// The first two plates share the top row from 0 to 108 px; the third spans 116 to 252 px and is
// 580 px wide, leaving room to its right for the EQ view at x 588.
const Seccion kSecciones[] = {
    { { 0, 0, 462, 108 }, { 12, 6, 438, 18 }, "TIMES", "TIEMPOS" },
    { { 470, 0, 402, 108 }, { 482, 6, 378, 18 }, "CURVE", "CURVA" },
    { { 0, 116, 580, 136 }, { 12, 122, 556, 18 }, "DETECTOR AND ROUTING", "DETECTOR Y RUTA" },
};
} // namespace

AvanzadoPanel::AvanzadoPanel (VorkelAudioProcessor& processor)
    : procesador (processor)
    , ataque (processor, pid::ataque, "ATAQUE", "ATTACK", ui::msText,
              "Lo que tarda en abrir. En los modos de batería no actúa: abre el golpe.",
              "How long it takes to open. It does not act in the drum modes: the hit opens it.")
    , hold (processor, pid::hold, "HOLD", "HOLD", ui::msText,
            "Tiempo mínimo abierto, contado desde la apertura. Con MANTENER cuenta tras la caída de la señal. En los "
            "modos de batería no actúa.",
            "Minimum time open, counted from the opening. With KEEP it counts after the signal falls. It does not "
            "act in the drum modes.")
    , release (processor, pid::release, "RELEASE", "RELEASE", ui::msText,
               "Lo que tarda en cerrar. En los modos de batería no actúa: manda LARGO.",
               "How long it takes to close. It does not act in the drum modes: LENGTH takes over.")
    , ratio (processor, pid::ratio, "RATIO", "RATIO", ui::ratioText,
             "Cuánto baja por cada dB que la señal pasa del umbral. Alto: gate. Bajo: expander. En los modos de "
             "batería no actúa.",
             "How much it lowers for each dB past the threshold. High: gate. Low: expander. It does not act in the "
             "drum modes.")
    , ratioSubir (processor, pid::ratioSubir, "RATIO", "RATIO", ui::ratioText,
                  "En SUBIR, cuánto sube por cada dB sobre el umbral. En los modos de batería no actúa.",
                  "In BOOST, how much it rises for each dB above the threshold. It does not act in the drum modes.")
    , rodilla (processor, pid::rodilla, "RODILLA", "KNEE", ui::dbText,
               "Suaviza la entrada en el umbral. En los modos de batería no actúa.",
               "Softens the way into the threshold. It does not act in the drum modes.")
    , tolerancia (processor, pid::tolerancia, "TOLERANCIA", "TOLERANCE", ui::dbText,
                  "Ya abierto, deja bajar la señal estos dB antes de cerrar. Solo en GATE. En los modos de batería no "
                  "actúa.",
                  "Once open, lets the signal fall this many dB before closing. GATE only. It does not act in the "
                  "drum modes.")
    , ventana (processor, pid::rmsMs, "VENTANA", "WINDOW", ui::msText,
               "Ventana del detector RMS. En los modos de batería no actúa.",
               "Window of the RMS detector. It does not act in the drum modes.")
    , mezcla (processor, pid::mezcla, "MEZCLA", "MIX", porcentaje, "Mezcla de la señal procesada con la original.",
              "Blend of the processed signal with the original.")
    , salida (processor, pid::salida, "SALIDA", "OUTPUT", ganancia, "Ganancia final.", "Final gain.")
    , funcion (processor, pid::funcion, "FUNCIÓN", "FUNCTION",
               { { "GATE", "GATE" }, { "DUCK", "DUCK" }, { "SUBIR", "BOOST" } },
               "GATE baja bajo el umbral. DUCK baja sobre el umbral. SUBIR sube sobre el umbral. En los modos de "
               "batería no actúa.",
               "GATE lowers below the threshold. DUCK lowers above it. BOOST raises above it. It does not act in the "
               "drum modes.")
    , detector (processor, pid::detector, "DETECTOR", "DETECTOR",
                { { "PICO", "PEAK" }, { "TRANSIENTE", "TRANSIENT" }, { "RMS", "RMS" } },
                "Cómo se mide el nivel: el pico, solo los ataques o la media. En los modos de batería no actúa: cada "
                "modo tiene su detector.",
                "How the level is measured: the peak, only the attacks, or the average. It does not act in the drum "
                "modes: each mode has its own detector.")
    , lookahead (processor, pid::lookahead, "LOOKAHEAD", "LOOKAHEAD",
                 { { "0", "0" }, { "5", "5" }, { "10", "10" }, { "100", "100" } },
                 "Milisegundos que se adelanta para no comerse el ataque. Es latencia. En los modos de batería no "
                 "actúa: llevan el suyo.",
                 "Milliseconds it looks ahead so the attack is not lost. It adds latency. It does not act in the "
                 "drum modes: they use their own.")
    , detectar (processor, pid::detectar, "DETECTAR", "DETECT", kRutas, "Qué parte del estéreo escucha el detector.",
                "Which part of the stereo image the detector listens to.")
    , procesar (processor, pid::procesar, "PROCESAR", "PROCESS", kRutas, "Qué parte del estéreo se procesa.",
                "Which part of the stereo image is processed.")
    , eq (processor)
{
    // ratioSubir is scaled too although it starts hidden, so it matches ratio when refresh swaps
    // them.
    for (auto* knob :
         { &ataque, &hold, &release, &ratio, &ratioSubir, &rodilla, &tolerancia, &ventana, &mezcla, &salida })
        knob->escala = kEscalaPanel;

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &ataque, &hold, &release, &ratio, &rodilla, &tolerancia, &ventana, &mezcla, &salida, &funcion, &detector,
             &lookahead, &detectar, &procesar, &eq })
        addAndMakeVisible (c);
    // Added hidden; refresh shows it in place of ratio, and both share the same box in resized.
    addChildComponent (ratioSubir);

    eq.setName ("eqSidechain");
    eq.setTooltip (ui::tip ("Lo que escucha el detector, no lo que suena. Pulsa un nodo para encenderlo y arrástralo; "
                            "doble clic lo apaga. En las campanas, la rueda cambia la anchura.",
                            "What the detector hears, not what you hear. Click a node to turn it on and drag it; "
                            "double-click turns it off. On the bells, the wheel changes the width."));

    auto& estado = procesador.estado;
    botonMantener.setClickingTogglesState (true);
    botonMantener.setTooltip (
        ui::tip ("El hold cuenta tras la caída: vuelve a empezar mientras la señal siga sobre el umbral. En los modos "
                 "de batería no actúa.",
                 "The hold counts after the fall: it starts again for as long as the signal stays above the "
                 "threshold. It does not act in the drum modes."));
    // crea gives null for an unknown ID, and the button then toggles without reaching any
    // parameter.
    adjuntoMantener = AdjuntoBoton::crea (estado, pid::mantener, botonMantener);

    botonFase.setButtonText (juce::String::fromUTF8 ("Ø"));
    botonFase.setClickingTogglesState (true);
    botonFase.setTooltip (ui::tip ("Invierte la fase de lo procesado.", "Inverts the phase of the processed signal."));
    adjuntoFase = AdjuntoBoton::crea (estado, pid::faseHumedo, botonFase);

    botonEq.setButtonText ("EQ");
    botonEq.getProperties().set ("chico", true);
    botonEq.setClickingTogglesState (true);
    botonEq.setTooltip (ui::tip ("Enciende el EQ del sidechain.", "Turns the sidechain EQ on."));
    adjuntoEq = AdjuntoBoton::crea (estado, pid::eqOn, botonEq);

    botonEscuchar.getProperties().set ("chico", true);
    botonEscuchar.setTooltip (ui::tip ("Escuchar lo que oye el detector, después del EQ.",
                                       "Listen to what the detector hears, after the EQ."));
    // LISTEN has no attachment and does not toggle by itself; alternaEscuchar sets its state from
    // the processor's flag.
    botonEscuchar.onClick = [this] { alternaEscuchar(); };

    for (auto* boton : { &botonMantener, &botonFase, &botonEq, &botonEscuchar })
        addAndMakeVisible (boton);

    // Texts and enabled states are set once here so the panel is right before its first refresh
    // from outside.
    retranslate();
    refresh();
}

// The destructor body runs before any member is destroyed, so the attachments always drop their
// button listeners while the buttons still exist, whatever the members' order.
AvanzadoPanel::~AvanzadoPanel()
{
    adjuntoEq.reset();
    adjuntoFase.reset();
    adjuntoMantener.reset();
}

void AvanzadoPanel::alternaEscuchar()
{
    // LISTEN is no parameter: not automated, not undone.
    const bool nuevo = !procesador.escuchar.load();
    procesador.escuchar.store (nuevo);
    // Without notification, setting the state cannot fire onClick and flip the flag back.
    botonEscuchar.setToggleState (nuevo, juce::dontSendNotification);
}

void AvanzadoPanel::retranslate()
{
    for (auto* seleccion : { &funcion, &detector, &lookahead, &detectar, &procesar })
        seleccion->retranslate();
    const bool ingles = ui::langEn();
    botonMantener.setButtonText (ingles ? "KEEP" : "MANTENER");
    botonEscuchar.setButtonText (ingles ? "LISTEN" : "ESCUCHAR");
    // The section titles are drawn in paint, so a language change needs a repaint to show them.
    repaint();
}

void AvanzadoPanel::refresh()
{
    // Mode and function are read as whole-numbered indices and compared with the ad values.
    const int m = (int)param (procesador, pid::modo);
    const int f = (int)param (procesador, pid::funcion);
    const bool general = m == ad::General;

    // The boost ratio takes the place of the ratio.
    const bool subir = general && f == ad::Funcion::Boost;
    // Exactly one of the two ratio knobs is visible at a time: the boost ratio only in GENERAL
    // with BOOST.
    ratio.setVisible (!subir);
    ratioSubir.setVisible (subir);

    // The drum modes bring their own timing, detector and lookahead.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &ataque, &hold, &release, &ratio, &ratioSubir, &rodilla, &botonMantener, &funcion, &detector, &lookahead })
        c->setEnabled (general);
    // Tolerance is further limited to GATE, and the window to the RMS detector, both inside
    // GENERAL.
    tolerancia.setEnabled (general && f == ad::Funcion::Gate);
    ventana.setEnabled (general && (int)param (procesador, pid::detector) == ad::Rms);

    // On a mono input the engine routes everything as ALL, and so does the picture.
    const auto* bus = procesador.getBus (true, 0);
    // With no input bus the count is 0, which is handled as mono.
    const int canales = bus != nullptr ? bus->getNumberOfChannels() : 0;
    const bool mono = canales <= 1;
    for (auto* ruta : { &detectar, &procesar })
    {
        // Only a change between mono and stereo reaches the route buttons. Going from two channels
        // to one sets forzarPrimera, disables every route button and reapplies the selection; the
        // other refreshes leave both selectors alone.
        if (ruta->forzarPrimera == mono)
            continue;
        ruta->forzarPrimera = mono;
        for (auto* boton : ruta->botones)
            boton->setEnabled (canales > 1);
        ruta->aplicaSeleccion();
    }

    // The flag can change outside this button, so each refresh brings the button back in step with
    // the processor.
    botonEscuchar.setToggleState (procesador.escuchar.load(), juce::dontSendNotification);

    // Only a change of the EQ settings repaints the EQ view.
    const auto huella = eq.huella();
    // huella is compared with the settings of the last paint, so an unchanged EQ costs no repaint.
    if (huella != eq.ultimos)
    {
        eq.ultimos = huella;
        eq.repaint();
    }
}

void AvanzadoPanel::resized()
{
    // One row per child: ratio and ratioSubir take the same box, and botonEq and botonEscuchar sit
    // inside the EQ view's top strip.
    const struct
    {
        juce::Component* c;
        juce::Rectangle<int> caja;
    } tabla[] = {
        { &ataque, { 14, 22, 82, 82 } },      { &hold, { 110, 22, 82, 82 } },
        { &release, { 206, 22, 82, 82 } },    { &botonMantener, { 322, 50, 124, 26 } },
        { &ratio, { 500, 22, 82, 82 } },      { &ratioSubir, { 500, 22, 82, 82 } },
        { &rodilla, { 616, 22, 82, 82 } },    { &tolerancia, { 732, 22, 82, 82 } },
        { &funcion, { 12, 140, 316, 20 } },   { &detector, { 12, 162, 316, 20 } },
        { &lookahead, { 12, 184, 316, 20 } }, { &detectar, { 12, 206, 316, 20 } },
        { &procesar, { 12, 228, 316, 20 } },  { &ventana, { 336, 136, 82, 82 } },
        { &mezcla, { 416, 136, 82, 82 } },    { &salida, { 496, 136, 82, 82 } },
        { &botonFase, { 435, 222, 44, 24 } }, { &eq, { 588, 116, 284, 136 } },
        { &botonEq, { 738, 121, 38, 20 } },   { &botonEscuchar, { 780, 121, 84, 20 } },
    };
    for (const auto& fila : tabla)
        fila.c->setBounds (fila.caja);
}

void AvanzadoPanel::paint (juce::Graphics& g)
{
    const bool ingles = ui::langEn();
    g.setFont (ui::bold (11.0f));
    // Plates and titles are drawn here, under the children, which paint over them.
    for (const auto& seccion : kSecciones)
    {
        g.setColour (ui::panel);
        g.fillRoundedRectangle (seccion.placa, 6.0f);
        g.setColour (ui::textDim);
        g.drawText (ingles ? seccion.en : seccion.es, seccion.titulo, juce::Justification::centredLeft, true);
    }
}
