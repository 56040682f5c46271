// Reading and writing sieve files.  The reader streams the file twice, in
// lines of at most 1023 characters (LineReader): the first pass finds the
// header, the count and the range, which choose the store; the second fills
// it.  Memory is the store and one buffer.  The writer streams the survivors into "name.saving" in
// the same directory, syncs it and renames it over the sieve file, so a kill
// or a full disk during a save leaves the previous save in place; the backup
// "name~" is a second link to the previous contents, made under a temporary
// name and renamed over the older backup just before the rename of the save,
// so neither the sieve file nor its backup ever goes missing.
#include "files/SieveFile.h"

#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <tuple>
#include <unistd.h>

#include "catalogue/ParameterRules.h"
#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/LineReader.h"
#include "files/OutputFile.h"
#include "files/Progress.h"
#include "files/SieveLines.h"

namespace SieveFile {

bool shiftsExponent(SieveMode mode, uint32_t base) {
    return (mode & (Mode::PlusE2 | Mode::MinusE2)) != 0 && (mode & Mode::Primorial) == 0 &&
           (base == 2 || (mode & Mode::Doubling) == 0);
}

namespace {

// ---- Reading -------------------------------------------------------------

enum class LineKind { Other, Blank, Candidate, Bad, WrongParity };

// The bounds of the two columns, which the header decides.
struct ColumnLimits {
    bool fixedK = false;
    int64_t largestValue = 0;  // of the varying variable
    int32_t smallestFixed = 0;
    int64_t excludedParity = -1;  // 0 or 1 when values of that parity are no candidates
};

// The bounds are those a new sieve is held to, so every file the program
// writes it reads back.  The fixed column is an exponent or a multiplier:
// never negative, and the file's n of the chain types is one above the n the
// sieve uses.
ColumnLimits limitsOf(SieveMode mode, uint32_t base) {
    ColumnLimits limits;
    limits.fixedK = SieveCatalogue::isFixedK(mode);
    limits.largestValue = ParameterRules::largestRangeValue(mode);
    limits.smallestFixed = SieveFile::shiftsExponent(mode, base) ? 1 : 0;
    // Where only one parity is a candidate, the strike loops and the writer
    // pass the other by: such a value would be kept unsieved, then dropped.
    if (isParityRestricted(mode, base)) limits.excludedParity = base & 1;
    return limits;
}

bool isBlank(const char* line) {
    for (; *line != '\0'; ++line)
        if (*line != ' ' && (*line < '\t' || *line > '\r')) return false;
    return true;
}

// A candidate line gives the value of the varying variable and the fixed
// column; fixed-k files carry k first and n second.
LineKind candidateOf(const char* line, const ColumnLimits& limits, int64_t& value, int32_t& fixed) {
    int fields = 0;
    int64_t first = 0;
    int32_t second = 0;
    const SieveLines::Scan scan = SieveLines::scanCandidate(line, fields, first, second);
    if (fields < 2) return isBlank(line) ? LineKind::Blank : LineKind::Other;
    if (scan == SieveLines::Scan::OutOfRange) return LineKind::Bad;
    if (limits.fixedK) {
        // The writer puts k in a 32-bit column.
        if (first < INT32_MIN || first > INT32_MAX) return LineKind::Bad;
        fixed = static_cast<int32_t>(first);
        value = second;
    } else {
        value = first;
        fixed = second;
    }
    if (value < 0 || value > limits.largestValue) return LineKind::Bad;
    if (fixed < limits.smallestFixed || fixed > ParameterRules::LargestColumnValue) return LineKind::Bad;
    if ((value & 1) == limits.excludedParity) return LineKind::WrongParity;
    return LineKind::Candidate;
}

bool rejectNumber(const char* line) {
    ShowStatusF("The line '%.60s' holds a number out of range!", line);
    return false;
}

bool rejectHeader() {
    ShowStatus("The file does not appear to be valid (the first line is wrong!)");
    return false;
}

// kFactors from "ABC f1*f2*...*fm*2^$b+1 ": one number behind "ABC " and one
// behind each '*'; the last (the 2 of 2^$b) is not a factor.  A factor is
// positive: the kernel takes each one as a residue below 2^63.
bool readFactors(const std::string& text, std::vector<uint64_t>& factors) {
    factors.clear();
    if (text.size() < 4) return true;
    const char* s = text.c_str() + 4;
    for (;;) {
        int64_t factor = 0;
        if (!SieveLines::leadingNumber(s, factor) || factor < 1) return false;
        factors.push_back(static_cast<uint64_t>(factor));
        s = std::strchr(s, '*');
        if (s == nullptr) break;
        ++s;
    }
    factors.pop_back();
    return true;
}

// A line before the first candidate line: the header, plain or k-factor form.
bool readHeader(const char* line, bool& announced, Contents& got) {
    std::string firstField;
    if (std::strchr(line, ':') != nullptr) {
        SieveLines::Header header;
        int fields = 0;
        SieveLines::scanHeader(line, fields, header);
        if (fields < 5) {
            const char* marker = std::strstr(line, "//Cribler:");
            if (marker == nullptr) return rejectHeader();
            SieveLines::scanHeader(marker + 10, fields, header);
            if (fields < 5) return rejectHeader();
            got.kIsProduct = true;
            if (!readFactors(std::string(line, marker), got.kFactors)) return rejectHeader();
        }
        // Every sieve needs a base of 2 or more, and a chain 3 to 100
        // members; other values would send the engines into meaningless or
        // endless arithmetic.
        if (header.base < 2) {
            ShowStatusF("The first line gives the base %d, but a base must be at least 2!",
                        header.base);
            return false;
        }
        const auto mode = static_cast<SieveMode>(header.mode);
        if (isChain(mode) && (header.chainLength < MinChainLength || header.chainLength > MaxChainLength)) {
            ShowStatusF("The first line gives the chain length %d, but it must lie between %d and %d!",
                        header.chainLength, MinChainLength, MaxChainLength);
            return false;
        }
        got.chainLength = header.chainLength;
        got.base = static_cast<uint32_t>(header.base);
        got.mode = mode;
        firstField = header.firstField;
    }
    got.varLetter = SieveCatalogue::varLetterOf(got.mode);
    // Once per file: a file of one endless garbage line comes in many pieces.
    if (!announced)
        ShowStatusF("Opened the input file - counting the number of %c's and finding the range of %c...",
                    got.varLetter, got.varLetter);
    announced = true;
    if (!SieveLines::leadingNumber(firstField.c_str(), got.sievedTo)) return rejectHeader();
    return true;
}

struct FirstPass {
    uint64_t count = 0;
};

bool countCandidates(LineReader& file, FirstPass& pass, Contents& got) {
    bool announced = false;
    bool rangeSet = false;
    int64_t previous = 0;
    // The bounds depend on the header alone: worked out again only when one is read.
    ColumnLimits limits = limitsOf(got.mode, got.base);
    while (char* line = file.next()) {
        int64_t value = 0;
        int32_t fixed = 0;
        switch (candidateOf(line, limits, value, fixed)) {
        case LineKind::Bad:
            return rejectNumber(line);
        case LineKind::WrongParity:
            ShowStatusF("The line '%.60s' holds a %c of a parity that this sieve leaves out!", line,
                        got.varLetter);
            return false;
        case LineKind::Candidate:
            if (rangeSet && value <= previous) {
                ShowStatusF("The numbers in the file are not strictly increasing : I saw %" PRId64
                            " followed by %" PRId64 "!",
                            previous, value);
                return false;
            }
            // One n (or k) for the whole file: the writer has only one.
            if (rangeSet && fixed != got.fixedValue) {
                ShowStatusF("The line '%.60s' does not have the %c of the lines before it (%d)!",
                            line, SieveCatalogue::isFixedK(got.mode) ? 'k' : 'n',
                            got.fixedValue);
                return false;
            }
            if (!rangeSet) got.rangeMin = value;
            rangeSet = true;
            got.rangeMax = previous = value;
            got.fixedValue = fixed;
            if (++pass.count > UINT32_MAX) {
                ShowStatusF("The file holds more than %u %c's - please split it up.", UINT32_MAX,
                            got.varLetter);
                return false;
            }
            break;
        case LineKind::Other:
            if (!rangeSet) {
                if (!readHeader(line, announced, got)) return false;
                limits = limitsOf(got.mode, got.base);
            }
            break;
        case LineKind::Blank:
            break;
        }
    }
    return true;
}

// The second pass must see exactly what the first saw; a file changed in
// between could otherwise overrun the store.
bool fillStore(LineReader& file, uint32_t count, const Contents& got) {
    uint32_t added = 0;
    int64_t previous = -1;
    bool intact = true;
    const ColumnLimits limits = limitsOf(got.mode, got.base);
    const int32_t firstFixed = got.fixedValue;
    while (char* line = file.next()) {
        int64_t value = 0;
        int32_t fixed = 0;
        const LineKind kind = candidateOf(line, limits, value, fixed);
        if (kind == LineKind::Other || kind == LineKind::Blank) continue;
        intact = kind == LineKind::Candidate && added < count && value > previous &&
                 value >= got.rangeMin && value <= got.rangeMax && fixed == firstFixed;
        if (!intact) break;
        CandidateStore::add(value, got.rangeMin);
        previous = value;
        ++added;
    }
    if (!intact || added != count || file.failed()) {
        ShowStatus("The input file changed while it was being read!");
        CandidateStore::release();
        return false;
    }
    store.survivors = store.entryCount = added;
    return true;
}

// ---- Writing -------------------------------------------------------------

// Every survivor in increasing order, compacting the array on the way.  Each
// walk recounts the survivors; running it again gives the same values.
template <class Emit>
void walkSurvivors(Emit emit) {
    uint32_t written = 0;
    if (store.isBitmap) {
        uint32_t parityMask = 0xFFFFFFFF;
        if (isParityRestricted(params.mode, params.base)) {
            // Value rangeMin + i has the parity opposite the base's when i
            // has the parity of rangeMin + base + 1.
            const bool oddIndex = ((params.rangeMin ^ params.base ^ 1) & 1) != 0;
            parityMask = oddIndex ? 0xAAAAAAAA : 0x55555555;
        }
        const uint64_t words = (uint64_t{store.bits} + 31) / 32;
        for (uint64_t w = 0; w < words; ++w) {
            uint32_t word = store.bitmap[w] & parityMask;
            if (w == words - 1 && store.bits % 32 != 0) word &= (uint32_t{1} << (store.bits % 32)) - 1;
            while (word != 0) {
                emit(params.rangeMin + static_cast<int64_t>(w * 32 + std::countr_zero(word)));
                word &= word - 1;
                ++written;
            }
        }
    } else if (store.isFastArray) {
        for (uint32_t slot = store.head; slot != ChainEnd; slot = store.slots[slot].next) {
            const uint64_t key = store.slots[slot].key;
            if (key & RemovedMark) continue;
            emit(static_cast<int64_t>(key));
            ++written;
        }
    } else {
        for (uint32_t i = 0; i < store.entryCount; ++i) {
            const uint64_t entry = store.array[i];
            if (entry & RemovedMark) continue;
            emit(static_cast<int64_t>(entry));
            store.array[written++] = entry;
        }
        store.entryCount = written;
    }
    store.survivors = written;
}

void writeCandidates(OutputFile& out) {
    const int64_t fixed = params.fixedValue + (shiftsExponent(params.mode, params.base) ? 1 : 0);
    if (SieveCatalogue::isFixedK(params.mode)) {
        walkSurvivors([&](int64_t value) {
            out.putNumber(fixed);
            out.put(' ');
            out.putNumber(value);
            out.put('\n');
        });
    } else {
        walkSurvivors([&](int64_t value) {
            out.putNumber(value);
            out.put(' ');
            out.putNumber(fixed);
            out.put('\n');
        });
    }
}

void writeHeader(OutputFile& out, int64_t p) {
    // A header letter of '\0' would cut the line for every reader.
    char letter = params.typeLetter;
    if (letter == '\0') letter = SieveCatalogue::letterOf(params.mode);
    if (letter == '\0') letter = '?';
    char fields[128];
    std::snprintf(fields, sizeof fields, "%" PRId64 ":%c:%d:%d:%d\n", p - 1, letter,
                  params.chainLength, static_cast<int>(params.base), static_cast<int>(params.mode));
    if (params.kIsProduct) {
        out.put("ABC ");
        for (uint64_t factor : params.kFactors) {
            out.putNumber(static_cast<int64_t>(factor));
            out.put('*');
        }
        out.put("2^$b");
        out.put((params.mode & Mode::PlusE) != 0 ? '+' : '-');
        out.put("1 //Cribler:");
    }
    out.put(fields);
}

}  // namespace

bool keepBackup(const std::string& name) {
    const std::string backup = name + "~";
    const std::string temporary = backup + ".saving";
    ::unlink(temporary.c_str());
    if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == ENOENT) return false;
        // No hard links here: a copy of the bytes does as well.
        std::error_code error;
        if (!std::filesystem::copy_file(name, temporary, error)) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), backup.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

namespace {

// A sieve file reached through a symbolic link is replaced where it lives,
// so the link keeps pointing at it.
std::string fileBehind(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::is_symlink(name, error)) return name;
    const std::filesystem::path target = std::filesystem::canonical(name, error);
    return error ? name : target.string();
}

// The whole file anew: written aside, synced, then renamed over the old one.
// A stale "name.saving" of a killed save is removed first.
bool replaceFile(const std::string& name, int64_t p, const SaveRules& rules) {
    const std::string& keptBackupOf = rules.keptBackupOf;
    const std::string target = fileBehind(name);
    const std::string temporary = target + ".saving";
    ::unlink(temporary.c_str());
    RetryNotice notice(rules.partsFile);
    for (;;) {
        OutputFile out;
        out.open(temporary, false, name, notice);
        out.copyModeFrom(target);
        writeHeader(out, p);
        writeCandidates(out);
        if (out.finish(true)) break;
        ::unlink(temporary.c_str());
        notice.failed(name, out.errorCode());
        notice.wait(name);
    }
    // The backup is made before the rename, while name still holds the
    // previous save; a name not there yet leaves an older backup alone.
    const bool backedUp = options.TwoSaveFiles && keptBackupOf != name && keepBackup(name);
    while (std::rename(temporary.c_str(), target.c_str()) != 0) {
        notice.failed(name, errno);
        notice.wait(name, temporary);
    }
    syncDirectoryOf(target);
    return backedUp;
}

// The later parts of a new sieve split into ranges: the lines go behind the
// earlier ones.  A failed write is cut off again before the next attempt.
void appendToFile(const std::string& name, const std::string& partsFile) {
    RetryNotice notice(partsFile);
    for (;;) {
        OutputFile out;
        out.open(name, true, name, notice);
        writeCandidates(out);
        if (out.finish(true)) return;
        // Should the cut fail, the next attempt appends behind the partial
        // lines, and the reader then rejects the file rather than misread it.
        std::ignore = ::truncate(name.c_str(), out.initialSize());
        notice.failed(name, out.errorCode());
        notice.wait(name);
    }
}

}  // namespace

void Contents::storeInto(SieveParams& into) const {
    into.mode = mode;
    into.base = base;
    into.chainLength = chainLength;
    into.kIsProduct = kIsProduct;
    into.kFactors = kFactors;
    into.sievedTo = sievedTo;
    into.varLetter = varLetter;
    into.rangeMin = rangeMin;
    into.rangeMax = rangeMax;
    into.fixedValue = fixedValue;
}

std::optional<Contents> read(const std::string& name) {
    Contents got;
    LineReader file;
    if (!file.open(name) && !file.open(name + "~")) {
        ShowStatus("#mCannot open the input file");
        return std::nullopt;
    }
    FirstPass pass;
    if (!countCandidates(file, pass, got)) return std::nullopt;
    if (pass.count == 0) {
        ShowStatusF("#oThe file is empty - there are no %c's to sieve", got.varLetter);
        return std::nullopt;
    }
    const auto count = static_cast<uint32_t>(pass.count);
    // The store's choice weighs the candidates' parity, which the header fixes.
    got.parityRestricted = isParityRestricted(got.mode, got.base);
    if (!CandidateStore::allocate(count, got.rangeMin, got.rangeMax, got.sievedTo, got.parityRestricted,
                                  got.varLetter))
        return std::nullopt;
    file.rewind();
    if (!fillStore(file, count, got)) return std::nullopt;
    if (shiftsExponent(got.mode, got.base)) got.fixedValue -= 1;
    return got;
}

void save(const std::string& name, bool append, int64_t p, const SaveRules& rules) {
    const std::time_t t0 = currentTime();
    ShowStatusF("%s Saving results to %s...", TimeOfDay(t0).c_str(), name.c_str());
    bool backedUp = false;
    if (append)
        appendToFile(name, rules.partsFile);
    else
        backedUp = replaceFile(name, p, rules);
    const std::time_t t1 = currentTime();
    ShowStatusF("%s ...done.", TimeOfDay(t1).c_str());
    if (backedUp)
        ShowStatusF("(The previous contents of %s have been placed in the file %s~)", name.c_str(),
                    name.c_str());
    Progress::shiftRateWindow(t1 - t0);
}

}  // namespace SieveFile
