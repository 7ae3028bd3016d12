#pragma once

#include <juce_events/juce_events.h>

#include <optional>

// Holds the framework's message thread still while it lives, when made on another thread: a host may call the state
// functions, or destroy the plug-in, on a thread that is not the message thread (in a plug-in on Linux it does so
// whenever the host has not lent its own loop to an open editor), while the tree, the undo history, the timers and
// the editor belong to the message thread. It waits for a bounded time only: a host that blocks its message thread on
// this very call must not hang, and then the call runs unlocked, as it would without this.
class ConHiloMensajes : private juce::Thread
{
public:
    ConHiloMensajes();
    ~ConHiloMensajes() override;

private:
    static constexpr int kEsperaMs = 2000;

    void run() override;

    std::optional<juce::MessageManagerLock> cerrojo;
};
