// The program's version text, as the start form shows it.
#pragma once
#include <string>

// "major.minor.release - build" with "%d.%.2d.%.2d - %d" (1.2.6.8 gives
// "1.02.06 - 8"); empty when the program was built without a version.
std::string GetVersionString();

// The same text for any four version numbers.
std::string FormatVersionString(int major, int minor, int release, int build);
