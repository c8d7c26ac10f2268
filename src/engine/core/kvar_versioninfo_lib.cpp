/*
 * Builds the version text from four numbers, which GetVersionString takes from build-time macros.
 */
#include "kvar_versioninfo_lib.h"

#include <cstdio>

std::string FormatVersionString(int major, int minor, int release, int build) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%d.%.2d.%.2d - %d", major, minor, release, build);
    // snprintf reports the untruncated length, so the copy stops at 63 characters.
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1)
                 : std::string();
}

// All four macros must be defined, or the text is empty. The "+ 0" keeps the call valid when a
// macro is defined without a value.
std::string GetVersionString() {
#if defined(TORVANE_VERSION_MAJOR) && defined(TORVANE_VERSION_MINOR) && defined(TORVANE_VERSION_PATCH) && \
    defined(TORVANE_VERSION_TWEAK)
    // The version is compiled in from the build's project version.
    return FormatVersionString(TORVANE_VERSION_MAJOR + 0, TORVANE_VERSION_MINOR + 0, TORVANE_VERSION_PATCH + 0,
                               TORVANE_VERSION_TWEAK + 0);
#else
    return std::string();
#endif
}
