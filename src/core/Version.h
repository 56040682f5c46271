// The program's version, as the banner, the About text and the release notes
// show it.
#pragma once

inline constexpr char VersionText[] = "2.82";
