// The continue flow.  The sieve file carries everything the run needs; the
// flow shows it back in the words of the new-file flow so that the user sees
// what will be continued.  The file's first and last candidate are kept as the
// range of any auto-increment runs that follow.
#include "control/ContinueFlow.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "catalogue/SieveCatalogue.h"
#include "core/SieveParams.h"
#include "control/NewSieveFlow.h"
#include "core/ProgramOptions.h"
#include "files/SieveFile.h"

namespace ContinueFlow {
using SieveFlow::Step;

namespace {
// The factors of a product k joined by '*', as typed.
std::string joinedFactors() {
    std::string text;
    for (uint64_t factor : params.kFactors) {
        if (!text.empty()) text += '*';
        text += std::to_string(static_cast<int64_t>(factor));
    }
    return text;
}

// The values as the user typed them for a new sieve, which the sieve start
// expects: LP and LM files carry the middle exponent (the start lowers it
// again), and a product k is also kept as its text for the runs that follow.
void takeTypedValues() {
    if (lowersExponent(params.mode)) ++params.fixedValue;
    if (SieveCatalogue::isFixedK(params.mode) && params.kIsProduct) options.fixedText = joinedFactors();
}

void showValues() {
    if (!(params.mode & Mode::Primorial) || params.kIsProduct)
        std::printf("base = %d, ", static_cast<int32_t>(params.base));
    if (SieveCatalogue::isFixedK(params.mode)) {
        if (params.kIsProduct) {
            std::printf("k = %s, ", options.fixedText.c_str());
        } else {
            std::printf("k = %d, ", params.fixedValue);
        }
        std::printf("nmin = %" PRId64 ", ", params.rangeMin);
        std::printf("nmax = %" PRId64 "\n", params.rangeMax);
    } else {
        std::printf("n = %d, ", params.fixedValue);
        std::printf("kmin =%" PRId64 ", ", params.rangeMin);
        std::printf("kmax = %" PRId64 "\n", params.rangeMax);
    }
}

void showType() {
    std::printf("Type : %s", SieveCatalogue::nameOf(params.mode, params.typeIndex, params.kIsProduct));
    if (SieveCatalogue::takesChainLength(params.typeIndex))
        std::printf("\tchain length = %d\n", params.chainLength);
    else
        std::printf("\n");
    const bool primorial = (params.mode & Mode::Primorial) && !params.kIsProduct;
    std::printf(primorial ? "Use primorial mode" : "Use normal mode");
    if (params.mode & Mode::EvenK) std::printf(", Include even k's");
    if (SieveCatalogue::asksGeneralised(params.typeIndex, params.base,
                                        (params.mode & Mode::Primorial) != 0))
        std::printf((params.mode & Mode::Doubling) ? ", No Generalized chains\n"
                                                   : ", Generalized chains\n");
    else
        std::printf("\n");
}
}  // namespace

Step run() {
    NewSieveFlow::promptFileName("Sieving an old file ; Input file name = ", "Input file name = ",
                                 options.inputFile);
    NewSieveFlow::promptFileName("Output file name = ", "Output file name = ", options.outputFile);
    const std::optional<SieveFile::Contents> read = SieveFile::read(options.inputFile);
    if (!read) return Step::Refused;
    read->storeInto(params);
    const int type = SieveCatalogue::indexOf(params.mode);
    if (type < 0) {
        // No routine could sieve a word that is not in the catalogue.
        std::printf("The type of sieve of this file is unknown (mode %d).\n",
                    static_cast<int32_t>(params.mode));
        return Step::Refused;
    }
    params.typeIndex = type;
    takeTypedValues();
    showValues();
    showType();
    SieveFlow::memory.savedRangeMin = params.rangeMin;
    SieveFlow::memory.savedRangeMax = params.rangeMax;
    return Step::Go;
}
}  // namespace ContinueFlow
