// The program's version, as the banner, the About text and the release notes
// show it.  The build passes it in from the project's version, which the
// manual page and the package carry too.
#pragma once

#ifndef CRIBLER_VERSION
#error "CRIBLER_VERSION comes from the build (the project's version in CMakeLists.txt)"
#endif

inline constexpr char VersionText[] = CRIBLER_VERSION;
