// The console readers and the sieve-value prompts, driven through a replayed
// standard input: what each answer gives, what is refused with which message,
// and which failures end an unattended run.
#include <gtest/gtest.h>

#include "ConsoleSession.h"
#include "catalogue/SieveCatalogue.h"
#include "control/NewSieveFlow.h"
#include "files/NumberedName.h"

namespace {
using console_session::ConsoleSession;
using console_session::contains;

// Gives the tests their suite name on top of the replayed session. The session saves options,
// params and the run state before each test and restores them afterwards, so the tests may change
// these shared records freely. Within one test nothing is reset, so later steps still see what
// earlier steps set.
class ConsoleTest : public ConsoleSession {};

// The line is 1024 + 476 = 1500 characters long. The second read must give "next"; if the surplus
// stayed in the input, it would be taken as the answer to the following question.
TEST_F(ConsoleTest, LongLineKeepsTheFirst1024CharactersAndDropsTheRest) {
    answers(std::string(1024, 'a') + std::string(476, 'b') + "\nnext\n");
    EXPECT_EQ(Console::readLine(), std::string(1024, 'a'));
    EXPECT_EQ(Console::readLine(), "next");
}

TEST_F(ConsoleTest, LineEndsAtNulAndAtTheEndOfInput) {
    // The length 7 is passed because a plain literal would stop at the NUL and lose "two". That
    // last line has no newline, yet it counts as a line because characters were read before the
    // input ended.
    answers(std::string("one\0two", 7));
    EXPECT_EQ(Console::readLine(), "one");
    EXPECT_EQ(Console::readLine(), "two");
}

TEST_F(ConsoleTest, EndOfInputEndsTheProgramWithStatusOne) {
    // With no character left to read there is no answer to return, so the reader ends the process.
    // The session's exit hook turns this into an exception that output() catches, recording the
    // status; a read outside output() would let it escape and fail the test.
    answers("");
    std::string shown = output([] { Console::readLine(); });
    EXPECT_TRUE(ended);
    EXPECT_EQ(endStatus, 1);
    EXPECT_TRUE(contains(shown, "End of input")) << shown;
}

TEST_F(ConsoleTest, YesNoAnswers) {
    struct Case {
        const char* answer;
        char defaultAnswer;
        bool yes;
    };
    // An empty answer takes the default, "yes" and "Y" count as yes, and "ok" does not. "no"
    // overrides a default of yes.
    const Case cases[] = {{"\n", 'n', false}, {"yes\n", 'n', true}, {"Y\n", 'n', true},
                          {"ok\n", 'n', false}, {"\n", 'y', true},  {"no\n", 'y', false}};
    for (const Case& c : cases) {
        answers(c.answer);
        bool yes = false;
        std::string shown = output([&] { yes = Console::askYesNo(c.defaultAnswer); });
        EXPECT_EQ(yes, c.yes) << c.answer;
        EXPECT_EQ(shown, std::string(" (") + c.defaultAnswer + ") : ");
    }
}

TEST_F(ConsoleTest, ReadDoubleAnswers) {
    struct Case {
        const char* answers;
        double value;
        int refusals;
    };
    // Zero is accepted as "0" or "0.0" only: "0.00" is refused, and 2.5 is taken from the next
    // line. After the refusal of "abc", the empty line gives the default 0.1.
    const Case cases[] = {{"\n", 0.1, 0},         {"0\n", 0.0, 0},     {"0.0\n", 0.0, 0},
                          {"0.00\n2.5\n", 2.5, 1}, {"abc\n\n", 0.1, 1}, {"2.5\n", 2.5, 0}};
    for (const Case& c : cases) {
        answers(c.answers);
        // No row expects -1, so a call that ended early without giving a value cannot pass.
        double value = -1;
        std::string shown = output([&] { value = Console::readDouble("Rate : ", 0.1); });
        EXPECT_DOUBLE_EQ(value, c.value) << c.answers;
        std::size_t refusals = 0;
        // Counts the refusals by searching for the repeated prompt. Stepping one past each match
        // keeps the search from finding the same one forever.
        for (std::size_t at = 0; (at = shown.find("Invalid number ; Rate : ", at)) != std::string::npos; ++at)
            ++refusals;
        EXPECT_EQ(refusals, static_cast<std::size_t>(c.refusals)) << c.answers;
    }
}

TEST_F(ConsoleTest, ReadIntTakesDigitsOnly) {
    // "12a" is refused as a whole, not read as 12, and the same prompt is shown again before 7 is
    // taken.
    answers("12a\n7\n");
    int32_t value = 0;
    std::string shown = output([&] { value = Console::readInt("Minutes (30) : ", 30); });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(shown, "Minutes (30) : Invalid number ; Minutes (30) : ");
    answers("\n");
    output([&] { value = Console::readInt("Minutes (30) : ", 30); });
    EXPECT_EQ(value, 30);
    answers("x\n\n");
    int64_t wide = 0;
    output([&] { wide = Console::readInt64("p = ", 1000); });
    EXPECT_EQ(wide, 1000);
}

TEST_F(ConsoleTest, ChooseRefusesOutOfRangeAndSignedAnswers) {
    static const char* const items[] = {"a", "b", "c", "d", "e", "f"};
    struct Case {
        const char* answers;
        int choice;
        const char* message;
    };
    // Six items give the choices 0 to 5. 7 is a number but out of range, while -1 already fails as
    // a number because of its sign, so the two get different messages. An empty line takes the
    // default 0, also after a refusal.
    const Case cases[] = {
        {"7\n\n", 0, "Number out of range ; enter your choice again (0) : "},
        {"-1\n3\n", 3, "Invalid number ; enter your choice again (0) : "},
        {"\n", 0, "Please, enter your choice (0) : "},
        {"5\n", 5, "\t5 : f\n"},
    };
    for (const Case& c : cases) {
        answers(c.answers);
        int choice = -1;
        std::string shown = output([&] { choice = Console::choose(items, 6, 0); });
        EXPECT_EQ(choice, c.choice) << c.answers;
        EXPECT_TRUE(contains(shown, c.message)) << shown;
    }
}

// An empty text passes both checks, so a caller that needs a value has to test for that itself. A
// leading '*' passes the product check as well; "*3" is turned down only later, when
// promptFixedValue looks at the factors and finds an empty one.
TEST_F(ConsoleTest, TextChecks) {
    EXPECT_TRUE(Console::isDigits(""));
    EXPECT_TRUE(Console::isDigits("0123"));
    EXPECT_FALSE(Console::isDigits("12a"));
    EXPECT_FALSE(Console::isDigits("-1"));
    for (const char* good : {"3*5*7", "*3", "", "15"}) EXPECT_TRUE(Console::isProductExpression(good)) << good;
    for (const char* bad : {"3**5", "3*", "3*a", "*"}) EXPECT_FALSE(Console::isProductExpression(bad)) << bad;
}

// The number goes in front of the last part of the path, after the last '/' or '\\', so the
// directory stays as it was. 10000000000 does not fit in 32 bits and needs the 64-bit variant.
TEST_F(ConsoleTest, NumberedNames) {
    EXPECT_EQ(makeNumberedName(1000, "c:\\work\\t.txt"), "c:\\work\\1000_t.txt");
    EXPECT_EQ(makeNumberedName(7, "t.txt"), "7_t.txt");
    EXPECT_EQ(makeNumberedName(12, "a\\b\\c"), "a\\b\\12_c");
    EXPECT_EQ(makeNumberedName(12, "a/b/c"), "a/b/12_c");
    EXPECT_EQ(makeNumberedName(-3, "x"), "-3_x");
    EXPECT_EQ(makeNumberedName64(10000000000LL, "dir/out"), "dir/10000000000_out");
}

TEST_F(ConsoleTest, BasePromptShowsASuppliedTextAndAsksAgainForBadOnes) {
    // A supplied text is shown after the prompt as if typed, and no answer is read for it.
    options.baseText = "10";
    uint32_t base = 0;
    std::string shown = output([&] { base = Console::promptBase(); });
    EXPECT_EQ(base, 10u);
    EXPECT_EQ(shown, "Base = 10\n");
    // With the text cleared, the prompt reads the input. The base has no default, so the empty
    // line is refused like "1x", and 6 is taken on the third try.
    options.baseText.clear();
    answers("\n1x\n6\n");
    shown = output([&] { base = Console::promptBase(); });
    EXPECT_EQ(base, 6u);
    EXPECT_EQ(shown, "Base = Invalid number ; Base = Invalid number ; Base = ");
}

// A typed name loses the blanks around it (" 4 " would name the file " 4 "),
// whether the new-file prompt or a service reads it.
TEST_F(ConsoleTest, TypedNamesLoseTheBlanksAroundThem) {
    // The tab and the CR count as blanks too. Blanks inside a name are kept, and a line of blanks
    // gives an empty name.
    answers(" 4 \n\t a b \r\n   \n");
    EXPECT_EQ(Console::readName(), "4");
    EXPECT_EQ(Console::readName(), "a b");
    EXPECT_EQ(Console::readName(), "");
    options.outputFile.clear();
    answers("  out.txt \n");
    output([] { NewSieveFlow::promptFileName("Output file name = ", "Output file name = ", options.outputFile); });
    EXPECT_EQ(options.outputFile, "out.txt");
}

TEST_F(ConsoleTest, RangeHighBelowLowAsksForBothAgain) {
    params.mode = 0x1;
    // 100 and 50 are each valid alone, so the error shows only once both are known. Both are then
    // asked again, and 10 and 20 are taken.
    answers("100\n50\n10\n20\n");
    std::string shown = output([] { Console::promptRange(); });
    EXPECT_TRUE(contains(shown, "kmin = kmax = High limit must be >= Low limit !\nkmin = kmax = ")) << shown;
    EXPECT_EQ(params.rangeMin, 10);
    EXPECT_EQ(params.rangeMax, 20);

    params.mode = 0x101;
    // Nobody can correct the range in an unattended run, so the same error ends the process with
    // status 1 after both supplied values have been shown.
    options.Unattended = true;
    options.minText = "100";
    options.maxText = "50";
    shown = output([] { Console::promptRange(); });
    EXPECT_TRUE(ended);
    EXPECT_EQ(endStatus, 1);
    EXPECT_EQ(shown, "nmin = 100\nnmax = 50\nHigh limit must be >= Low limit !\n");
}

// An end of the range beyond what the sieve file carries is refused, naming
// the value and the limit; interactively it is asked again.
TEST_F(ConsoleTest, RangeBeyondTheFileIsRefused) {
    struct Case {
        SieveMode mode;
        const char* min;
        const char* max;
        const char* shown;
    };
    // Each end is checked as soon as it is read, so a bad minimum ends the run before the maximum
    // is shown. 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits. The limit depends on
    // the mode: 2^31 - 2 for n in the first two rows, 2^63 - 2 for k in mode 0x1 and 2^62 for k in
    // mode 0x200.
    const Case cases[] = {
        {0x101, "4294967297", "4294967400",
         "nmin = 4294967297\nn = 4294967297 is too large : the largest n this sieve takes is 2147483646.\n"},
        {0x8001, "1", "2147483647",
         "nmin = 1\nnmax = 2147483647\nn = 2147483647 is too large : the largest n this sieve takes is "
         "2147483646.\n"},
        {0x1, "1", "99999999999999999999",
         "kmin = 1\nkmax = 99999999999999999999\nk = 99999999999999999999 is too large : the largest k this "
         "sieve takes is 9223372036854775806.\n"},
        {0x200, "4611686018427387905", "4611686018427387905",
         "kmin = 4611686018427387905\nk = 4611686018427387905 is too large : the largest k this sieve takes "
         "is 4611686018427387904.\n"},
    };
    for (const Case& c : cases) {
        params.mode = c.mode;
        options.Unattended = true;
        options.minText = c.min;
        options.maxText = c.max;
        const std::string shown = output([] { Console::promptRange(); });
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(ended) << c.shown;
        EXPECT_EQ(endStatus, 1);
    }
    // The largest values pass; interactively a refused end is asked again.
    params.mode = 0x101;
    options.Unattended = false;
    options.minText = "2147483640";
    options.maxText = "3000000000";
    // One answer is enough: the accepted minimum is kept and only the maximum is asked again,
    // unlike a range whose ends are in the wrong order.
    answers("2147483646\n");
    const std::string shown = output([] { Console::promptRange(); });
    EXPECT_EQ(shown, "nmin = 2147483640\nnmax = 3000000000\nn = 3000000000 is too large : the largest n this "
                     "sieve takes is 2147483646.\nnmax = ");
    EXPECT_FALSE(ended);
    EXPECT_EQ(params.rangeMin, 2147483640);
    EXPECT_EQ(params.rangeMax, 2147483646);
}

// The fixed value under each rule: the text, the sieve, what is shown and
// whether an unattended run ends the process.
struct FixedCase {
    SieveMode mode;
    uint32_t base;
    const char* text;
    bool unattended;
    const char* answers;  // read after the text is refused
    const char* shown;
    // Compared only when the process goes on; in rows that end it, this number is not checked.
    int32_t fixedValue;
    bool endsProcess;
};

// The same text can pass or fail depending on mode and base: 5 is accepted in mode 0x101 with base
// 2 but refused in mode 0x8001 with base 3, which wants an even k. Likewise "3*5" is refused with
// base 3 as not being a k.2^n sieve. The chain limit is one lower than the others because n + 1 is
// written: 2147483645 + 1 is the largest value the column takes.
const FixedCase fixedCases[] = {
    {0x1, 2, "1000", true, "", "n = 1000\n", 1000, false},
    {0x101, 2, "5", true, "", "k = 5\n", 5, false},
    {0x8001, 3, "5", true, "", "k = 5\nk ought to be even for that fixed k sieve.\n", 5, true},
    {0x8001, 3, "5", false, "4\n", "k = 5\nk ought to be even for that fixed k sieve.\nk = ", 4, false},
    {0x8001, 3, "3*5", true, "", "k = 3*5\nThis ought to be a k.2^n fixed k sieve...\n", 0, true},
    {0x8001, 2, "3*5", false, "6\n", "k = 3*5\nThis ought to be a k.2^n fixed k sieve...\nk = ", 6, false},
    {0x1, 2, "12a", true, "", "n = 12a\nInvalid number.\n", 0, true},
    {0x1, 2, "12a", false, "\n12\n", "n = 12a\nInvalid number ; n = Invalid number ; n = ", 12, false},
    // Values beyond the file's 32-bit column are refused, never held at its largest value.
    {0x101, 2, "3000000001", true, "",
     "k = 3000000001\nk = 3000000001 is too large : the largest k this sieve takes is 2147483646.\n", 0, true},
    {0x8002, 2, "4611686018427387903", false, "7\n",
     "k = 4611686018427387903\nk = 4611686018427387903 is too large : the largest k this sieve takes is "
     "2147483646.\nk = ",
     7, false},
    {0x1, 2, "2147483647", true, "",
     "n = 2147483647\nn = 2147483647 is too large : the largest n this sieve takes is 2147483646.\n", 0, true},
    {0x1, 2, "2147483646", true, "", "n = 2147483646\n", 2147483646, false},
    // The chains write n + 1; LP and LM write the n typed.
    {0x2A, 2, "2147483646", true, "",
     "n = 2147483646\nn = 2147483646 is too large : the largest n this sieve takes is 2147483645.\n", 0, true},
    {0x1D, 2, "2147483646", true, "", "n = 2147483646\n", 2147483646, false},
    // k = 0 is no family, nor a product with a factor 0 or an empty factor.
    {0x101, 2, "0", true, "", "k = 0\nk must be at least 1.\n", 0, true},
    {0x8001, 2, "0", false, "5\n", "k = 0\nk must be at least 1.\nk = ", 5, false},
    {0x101, 2, "*3", true, "",
     "k = *3\nThe factor '' of k must lie between 1 and 9223372036854775807.\n", 0, true},
    {0x101, 2, "3*0*5", true, "",
     "k = 3*0*5\nThe factor '0' of k must lie between 1 and 9223372036854775807.\n", 0, true},
    {0x101, 2, "3*9223372036854775808", true, "",
     "k = 3*9223372036854775808\nThe factor '9223372036854775808' of k must lie between 1 and "
     "9223372036854775807.\n",
     0, true},
};

TEST_F(ConsoleTest, FixedValueRules) {
    for (const FixedCase& c : fixedCases) {
        params.mode = c.mode;
        params.base = c.base;
        // Cleared for each row, so a value left by the row before cannot satisfy the check.
        params.fixedValue = 0;
        options.fixedText = c.text;
        options.Unattended = c.unattended;
        // Unattended rows get an empty input. Should the prompt wrongly ask something, the
        // end-of-input message would appear in the output and the comparison below would fail.
        answers(c.answers);
        std::string shown = output([] { Console::promptFixedValue(); });
        EXPECT_EQ(shown, c.shown) << c.text;
        EXPECT_EQ(ended, c.endsProcess) << c.text;
        if (ended) {
            EXPECT_EQ(endStatus, 1);
        } else {
            EXPECT_EQ(params.fixedValue, c.fixedValue) << c.text;
        }
    }
}

// A product is kept as its list of factors and not multiplied out: "3*5*7" fills kFactors with 3,
// 5 and 7, and fixedValue is 1, not 105. Code that uses k must therefore look at kIsProduct before
// it relies on fixedValue.
TEST_F(ConsoleTest, ProductKOfAFixedKSieveOfBaseTwo) {
    params.mode = SieveCatalogue::modeFor(16, false, false, false);
    params.base = 2;
    options.fixedText = "3*5*7";
    options.Unattended = true;
    output([] { Console::promptFixedValue(); });
    EXPECT_TRUE(params.kIsProduct);
    EXPECT_EQ(params.kFactors, (std::vector<uint64_t>{3, 5, 7}));
    EXPECT_EQ(params.fixedValue, 1);
    EXPECT_EQ(params.mode, 0x141u);
}

// askGeneralised returns the opposite of the answer: "n" to generalized chains gives true and
// clears the option, while an unattended run with the option set gives false without asking. The
// default shown in the question, y, matches the option as it was set.
TEST_F(ConsoleTest, SieveQuestionsAskOrAnswerFromTheOptions) {
    params.typeIndex = 4;
    params.base = 3;
    options.generalisedChains = true;
    options.Unattended = true;
    EXPECT_FALSE(Console::askGeneralised());
    options.Unattended = false;
    answers("n\n");
    bool doubling = false;
    std::string shown = output([&] { doubling = Console::askGeneralised(); });
    EXPECT_EQ(shown, "Generalized chains ? (y) : ");
    EXPECT_TRUE(doubling);
    EXPECT_FALSE(options.generalisedChains);

    params.base = 2;
    // The earlier answer has been used up, so if the question were asked here, the read would hit
    // the end of the input and the test would fail.
    EXPECT_FALSE(Console::askGeneralised());  // not asked for base 2
    answers("y\n");
    bool evenK = false;
    shown = output([&] { evenK = Console::askEvenK(); });
    EXPECT_EQ(shown, "Include even k's ? (n) : ");
    EXPECT_TRUE(evenK);
    // Only the type changes; the "y" was already consumed, so the false below must come from the
    // type and not from an answer.
    params.typeIndex = 13;
    EXPECT_FALSE(Console::askEvenK());  // no even k for the progression
}
}  // namespace
