#include "x_silencioso.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The tests that open windows under Xvfb: a message manager as inside a host, and a quiet X.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    ignoraErroresDeX();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
