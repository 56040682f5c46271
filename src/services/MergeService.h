// Merge: the intersection of the copies that Duplicate made of one file, once
// each copy has been sieved over its own range of p.  A candidate survives
// only if it survived in every copy.  Every file of one directory takes part,
// and the result goes into that directory as Merged.crb.
#pragma once

namespace MergeService {
// At most this many files are merged at once; they are all open together.
inline constexpr int MaxFiles = 256;

// Asks for (or takes from the options) the directory and merges its files.
// true when Merged.crb was written; false after a message.
bool run();
}  // namespace MergeService
