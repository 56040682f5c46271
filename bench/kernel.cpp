// Residues per second of the kernel's powers of 2^-1 (n = 66,666, moduli
// near 10^12, near 2^50 and, for the many-modulus form, near 10^9) on every
// processor path, of the base-b residues b^-n (n = 40,000) by the table and
// by the Fermat route, mulMod throughput and the primorial residues.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/Tables.h"
#include "kernel/InverseTable.h"
#include "kernel/PrimeSource.h"
#include "kernel/ModKernel.h"
#include "kernel/Montgomery.h"
#include "kernel/Pow2Batch.h"

namespace {

constexpr uint32_t Exponent = 66666;
constexpr size_t Count = 3072;

std::vector<uint64_t> modulesFrom(uint64_t start) {
    Tables::build();
    PrimeSource::init();
    PrimeSource::start(static_cast<int64_t>(start));
    std::vector<uint64_t> out(Count);
    for (uint64_t& p : out) p = PrimeSource::next();
    return out;
}

// Size classes: 0 near 10^12, 1 just below 2^50, 2 near 10^9 (32-bit lanes).
uint64_t startOf(int64_t which) {
    if (which == 2) return 1000000000ULL;
    return which == 0 ? 1000000000000ULL : (uint64_t{1} << 50) - 1000000000ULL;
}

void setRate(benchmark::State& state, size_t perIteration) {
    state.counters["residues/s"] = benchmark::Counter(static_cast<double>(perIteration) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

// Arguments: size class, path (0 portable, 1 AVX2, 2 AVX-512, 3 AVX-512 IFMA).
void InvPow2Many(benchmark::State& state) {
    std::vector<uint64_t> p = modulesFrom(startOf(state.range(0))), out(Count);
    if (!ModKernel::usePath(static_cast<KernelPath>(state.range(1)))) {
        state.SkipWithError("processor path not available");
        return;
    }
    for (auto _ : state) {
        ModKernel::invPow2Many(p.data(), out.data(), Count, Exponent);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, Count);
    ModKernel::usePath(ModKernel::bestPath());
}
BENCHMARK(InvPow2Many)->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}});

// Batches of six and twelve, as the residue routines hand them over, on the
// chosen path.  Arguments: size class, batch size.
void InvPow2SmallBatch(benchmark::State& state) {
    std::vector<uint64_t> p = modulesFrom(startOf(state.range(0))), out(Count);
    size_t batch = static_cast<size_t>(state.range(1));
    for (auto _ : state) {
        for (size_t i = 0; i + batch <= Count; i += batch) ModKernel::invPow2Many(&p[i], &out[i], batch, Exponent);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, Count / batch * batch);
}
BENCHMARK(InvPow2SmallBatch)->ArgsProduct({{0, 1}, {6, 12}});

// The block kernels one group at a time, for moduli near 10^9 (where the
// 32-bit lanes and the wide ones both apply) and near 10^12.  Arguments:
// size class, kernel (0 portable lockstep, 1 AVX2 32-bit, 2 AVX2 double,
// 3 AVX-512 32-bit, 4 AVX-512 IFMA).
void BlockKernel(benchmark::State& state) {
    struct Choice {
        Pow2Batch::Block block;
        KernelPath needs;
        bool narrow;
    };
    const Choice choices[] = {
        {[](const uint64_t* p, uint64_t* out, uint32_t e) { Pow2Batch::portable(p, out, Pow2Batch::Group, e); },
         KernelPath::Portable, false},
        {Pow2Batch::narrowAvx2, KernelPath::Avx2, true},
        {Pow2Batch::wideAvx2, KernelPath::Avx2, false},
        {Pow2Batch::narrowAvx512, KernelPath::Avx512, true},
        {Pow2Batch::wideAvx512Ifma, KernelPath::Avx512Ifma, false},
    };
    const Choice& c = choices[state.range(1)];
    std::vector<uint64_t> p = modulesFrom(startOf(state.range(0))), out(Count);
    if (!ModKernel::canUsePath(c.needs) || (c.narrow && p.back() >= Pow2Batch::NarrowLimit)) {
        state.SkipWithError("kernel not available for these moduli");
        return;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < Count; i += Pow2Batch::Group) c.block(&p[i], &out[i], Exponent);
        benchmark::DoNotOptimize(out.data());
    }
    setRate(state, Count);
}
BENCHMARK(BlockKernel)->ArgsProduct({{2, 0}, {0, 1, 2, 3, 4}});

// b^-1 and b^-n mod p in batches of 3,072 on a path, by the table route or
// the Fermat route.  Arguments: size class, base, route (0 table,
// 1 Fermat), path.
void BaseInversePower(benchmark::State& state) {
    std::vector<uint64_t> p = modulesFrom(startOf(state.range(0))), r(Count), binv(Count);
    const uint32_t base = static_cast<uint32_t>(state.range(1));
    if (!ModKernel::usePath(static_cast<KernelPath>(state.range(3)))) {
        state.SkipWithError("processor path not available");
        return;
    }
    const bool tabled = state.range(2) == 0 && InverseTable::build(base);
    if (state.range(2) == 0 && !tabled) {
        state.SkipWithError("no table for this base");
        return;
    }
    const BaseBatch::BaseConstants c{base, 40000, tabled ? InverseTable::entries().data() : nullptr,
                                     InverseTable::tableLimit(base)};
    for (auto _ : state) {
        ModKernel::inverseBasePowerMany(p.data(), r.data(), binv.data(), Count, c);
        benchmark::DoNotOptimize(r.data());
    }
    setRate(state, Count);
    ModKernel::usePath(ModKernel::bestPath());
}
BENCHMARK(BaseInversePower)->ArgsProduct({{2, 0, 1}, {3, 255255}, {0, 1}, {0, 1, 2, 3}});

// N mod p and its inverse for N = 10,000# (its primes packed for the
// lanes), moduli near 10^12.  Argument: path.
void PrimorialResidues(benchmark::State& state) {
    std::vector<uint64_t> p = modulesFrom(startOf(0)), r(Count);
    if (!ModKernel::usePath(static_cast<KernelPath>(state.range(0)))) {
        state.SkipWithError("processor path not available");
        return;
    }
    const BaseBatch::Factors factors = BaseBatch::pack(ModKernel::primorialPrimes(10000, 0x41));
    for (auto _ : state) {
        ModKernel::productModMany(p.data(), r.data(), Count, factors);
        ModKernel::inverseMany(p.data(), r.data(), Count);
        benchmark::DoNotOptimize(r.data());
    }
    setRate(state, Count);
    ModKernel::usePath(ModKernel::bestPath());
}
BENCHMARK(PrimorialResidues)->DenseRange(0, 3);

// Independent products, as the strike routines and verification issue them.
void MulMod(benchmark::State& state) {
    std::vector<uint64_t> p = modulesFrom(startOf(state.range(0)));
    std::vector<int64_t> a(Count), b(Count);
    for (size_t i = 0; i < Count; ++i) {
        a[i] = static_cast<int64_t>(p[i] / 3 + i);
        b[i] = static_cast<int64_t>(p[i] / 7 + 3 * i);
    }
    for (auto _ : state)
        for (size_t i = 0; i < Count; ++i) benchmark::DoNotOptimize(ModKernel::mulMod(a[i], b[i], p[i]));
    setRate(state, Count);
}
BENCHMARK(MulMod)->Arg(0)->Arg(1);

// The Montgomery product of the powering loops, for comparison.
void MontgomeryMul(benchmark::State& state) {
    std::vector<uint64_t> p = modulesFrom(startOf(state.range(0)));
    std::vector<Montgomery::Modulus> m;
    for (uint64_t q : p) m.emplace_back(q);
    for (auto _ : state)
        for (size_t i = 0; i < Count; ++i) benchmark::DoNotOptimize(m[i].mul(p[i] / 3 + i, p[i] / 7 + i));
    setRate(state, Count);
}
BENCHMARK(MontgomeryMul)->Arg(0)->Arg(1);

// Residues of the largest primorial (274,579#: 8,235 limbs, 19,211 factors)
// per second, from the limbs, for moduli near 10^12.
void PrimorialMod(benchmark::State& state) {
    ModKernel::buildPrimorial(274579, 0x41);
    std::vector<uint64_t> p = modulesFrom(startOf(0));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ModKernel::primorialMod(p[i++ % Count]));
    setRate(state, 1);
}
BENCHMARK(PrimorialMod);


}  // namespace

BENCHMARK_MAIN();
