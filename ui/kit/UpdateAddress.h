#pragma once

#include <juce_core/juce_core.h>

namespace orvane::updates
{
/** True for an absolute https address with a host and no blanks or control characters. */
bool isSecureWebAddress (const juce::String& address);

/** True for an address the update check may request: a secure web address, or plain http to
    a loopback host (127.x.x.x, ::1, localhost), which only a local test server can answer. */
bool isAllowedEndpoint (const juce::String& address);

/** A redirect target resolved against the address that answered with it: an absolute
    address as it stands, a path from the root ("/...") on the same scheme and host. Empty
    for anything else. */
juce::String resolveRedirect (const juce::String& from, const juce::String& location);
} // namespace orvane::updates
