#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace sennwick::ui::art
{
/** The process-wide default look-and-feel: JUCE's own, with the embedded
    "Archivo-SKValue.ttf" as the default sans-serif typeface. Installed on its first
    getInstance (message thread) and removed at JUCE's shutdown. */
struct ArchivoDefault final : juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
    static ArchivoDefault* getInstance();

    ~ArchivoDefault() override;

private:
    ArchivoDefault();

    static std::atomic<ArchivoDefault*> instance;
};
} // namespace sennwick::ui::art
