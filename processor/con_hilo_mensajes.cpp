#include "processor/con_hilo_mensajes.h"

ConHiloMensajes::ConHiloMensajes()
    : juce::Thread ("Vorkel message thread wait")
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
        juce::MessageManager::existsAndIsCurrentThread())
        return;
    if (startThread())
        cerrojo.emplace (static_cast<juce::Thread*> (this));
}

ConHiloMensajes::~ConHiloMensajes()
{
    cerrojo.reset();
    stopThread (kEsperaMs);
}

void ConHiloMensajes::run()
{
    wait (kEsperaMs);
    signalThreadShouldExit(); // gives up a wait that has not ended; a lock already held stays
}
