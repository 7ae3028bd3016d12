#pragma once

#include <juce_core/juce_core.h>

namespace render
{
// The candidates a mistyped word was probably meant to be: a few letters apart, or one inside the other,
// ignoring case. Closest first.
juce::StringArray parecidos (const juce::String& escrito, const juce::StringArray& candidatos);

// "; did you mean A or B?" for a message, or an empty text when nothing is near.
juce::String sugerencia (const juce::StringArray& cercanos);
} // namespace render
