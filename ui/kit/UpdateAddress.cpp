/*
 * Takes address texts apart by hand and decides which of them the update code may request or keep.
 * Both public tests rest on split(), which leaves valid false unless the address passes its whole
 * check, so they use the scheme and host only from a valid result. resolveRedirect() hands back an
 * absolute target unchecked, so its caller has to put the result through isAllowedEndpoint()
 * before requesting it.
 */
#include "ui/kit/UpdateAddress.h"

namespace orvane::updates
{
namespace
{
    struct Parts
    {
        juce::String scheme;
        juce::String authority;
        juce::String host;
        bool valid = false;
    };

    bool hasBlankOrControl (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p <= 0x20 || *p == 0x7f)
                return true;
        return false;
    }

    Parts split (const juce::String& address)
    {
        Parts parts;
        const int schemeEnd = address.indexOf ("://");
        // A missing separator gives -1 and an empty scheme gives 0. Both are refused, and valid is
        // still false at each early return below.
        if (schemeEnd <= 0 || hasBlankOrControl (address))
            return parts;

        parts.scheme = address.substring (0, schemeEnd).toLowerCase();
        const auto rest = address.substring (schemeEnd + 3);
        const int end = rest.indexOfAnyOf ("/?#");
        parts.authority = end < 0 ? rest : rest.substring (0, end);

        // Credentials before the host could disguise where a request really goes.
        if (parts.authority.containsChar ('@'))
            return parts;

        juce::String port;
        // An IPv6 host holds colons of its own, so the port is looked for only behind the closing
        // bracket: "[::1]:8080" gives host "::1" and port "8080".
        if (parts.authority.startsWithChar ('['))
        {
            const int close = parts.authority.indexOfChar (']');
            if (close < 0)
                return parts;
            parts.host = parts.authority.substring (1, close);
            const auto after = parts.authority.substring (close + 1);
            if (after.isNotEmpty() && ! after.startsWithChar (':'))
                return parts;
            port = after.substring (1);
        }
        else
        {
            parts.host = parts.authority.upToFirstOccurrenceOf (":", false, false);
            port = parts.authority.fromFirstOccurrenceOf (":", false, false);
        }

        if (port.isNotEmpty() && ! port.containsOnly ("0123456789"))
            return parts;

        parts.valid = parts.host.isNotEmpty();
        return parts;
    }

    bool isLoopbackHost (const juce::String& host)
    {
        if (host.equalsIgnoreCase ("localhost") || host == "::1")
            return true;

        // Only the four-part form counts, so "127.1" is refused.
        const auto octets = juce::StringArray::fromTokens (host, ".", "");
        if (octets.size() != 4 || octets[0] != "127")
            return false;

        // The length test comes before getIntValue(), so a long run of digits is refused before
        // its value could overflow.
        for (const auto& octet : octets)
            if (octet.isEmpty() || octet.length() > 3 || ! octet.containsOnly ("0123456789") || octet.getIntValue() > 255)
                return false;

        return true;
    }
} // namespace

bool isSecureWebAddress (const juce::String& address)
{
    const auto parts = split (address);
    return parts.valid && parts.scheme == "https";
}

bool isAllowedEndpoint (const juce::String& address)
{
    const auto parts = split (address);
    if (! parts.valid)
        return false;

    return parts.scheme == "https" || (parts.scheme == "http" && isLoopbackHost (parts.host));
}

juce::String resolveRedirect (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();
    if (target.contains ("://"))
        return target;

    if (target.startsWithChar ('/') && ! target.startsWith ("//"))
    {
        // The authority still carries its port, so a path answered from port 8443 is requested on
        // port 8443 again.
        const auto parts = split (from);
        if (parts.valid)
            return parts.scheme + "://" + parts.authority + target;
    }

    return {};
}
} // namespace orvane::updates
