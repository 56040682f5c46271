// The command line: each option's effect on the settings, the checks of
// numeric values, the ending of the parsing, invalid options and help options.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/CommandLine.h"
#include "core/RunState.h"

namespace {
// Feeds argument lists to CommandLine::parse and compares the settings it fills, the outcome it
// returns and the text it prints. The helper parse gathers these three into one Parsed. Most
// option checks are rows of a table: each names a Field, a function that turns part of the
// settings into text, and one loop runs them. The remaining tests cover the run state, the length
// limit, invalid options, help and the messages about values. The run state is global, so it is
// put back to Interrupted between calls.
struct Parsed {
    ProgramOptions settings;
    CommandLine::Outcome outcome;
    std::string output;
};

Parsed parse(std::vector<std::string> arguments) {
    std::vector<const char*> argv = {"ccribler"};
    // argv only points into the strings of arguments, which therefore have to stay unchanged until
    // the parsing is over.
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    Parsed parsed;
    // GoogleTest allows one capture of stdout at a time, so it must be ended below before another
    // call can begin one.
    testing::internal::CaptureStdout();
    parsed.outcome = CommandLine::parse(static_cast<int>(argv.size()), argv.data(), parsed.settings);
    parsed.output = testing::internal::GetCapturedStdout();
    // Options such as -c and -w set this global to Stop; without the reset one case would reach
    // into the next.
    runState = RunState::Interrupted;
    return parsed;
}

// One field of the settings as text, so that one table holds every case.
using Field = std::function<std::string(const ProgramOptions&)>;
const Field bitmap = [](auto& s) { return std::to_string(s.BitmapThreshold); };
// The kind is shown as the number of its enumerator, so -osp=5000 reads 1:5000 and -osf=3 reads
// 2:3.
const Field stop = [](auto& s) {
    return std::to_string(static_cast<int>(s.stopKind)) + ":" + std::to_string(s.stopValue);
};
const Field increment = [](auto& s) {
    return std::to_string(s.autoIncrement) + ":" + std::to_string(s.incrementStep);
};
const Field stopAt = [](auto& s) { return std::to_string(s.stopAt); };
// The flag comes first, so passing on without parameters (1:) differs from not passing on at all
// (0:).
const Field tester = [](auto& s) { return std::to_string(s.passToTester) + ":" + s.testerParameters; };
const Field base = [](auto& s) { return s.baseText; };
const Field fixed = [](auto& s) { return s.fixedText; };
const Field range = [](auto& s) { return s.minText + ":" + s.maxText; };
const Field type = [](auto& s) { return s.typeText; };
const Field chain = [](auto& s) { return s.chainLengthText; };
// Four answers in one word: -v alone gives ynny, and -V with -u and -ol gives yyyy.
const Field answers = [](auto& s) { return std::string(s.DefaultAnswers); };
const Field minutes = [](auto& s) { return std::to_string(s.MinutesBetweenWrites); };
const Field threads = [](auto& s) { return std::to_string(s.Threads); };
// The colons keep an empty part visible: 1::out.txt is a new file with no input name.
const Field files = [](auto& s) { return std::to_string(s.newFile) + ":" + s.inputFile + ":" + s.outputFile; };
// Five parts in a fixed order, so 2::::dir/ is service 2 with file, count and range empty and only
// the merge directory set.
const Field service = [](auto& s) {
    return std::to_string(static_cast<int>(s.requestedService)) + ":" + s.serviceFileText + ":" + s.countText + ":" +
           s.rangeText + ":" + s.mergeDirectoryText;
};
// One digit for each flag, in the order written here. Settings that no option touched read
// 00000001, because only the lowest thread priority is on from the start; -own turns that last
// digit to 0.
const Field switches = [](auto& s) {
    return std::to_string(s.verify) + std::to_string(s.primorialMode) + std::to_string(s.generalisedChains) +
           std::to_string(s.includeEvenK) + std::to_string(s.logRemoved) + std::to_string(s.autoContinue) +
           std::to_string(s.TwoSaveFiles) + std::to_string(s.WorkerThreadPriorityLowest);
};

// A case looks at the one Field it points to, so a side effect on other settings needs a row of
// its own, as the rows that repeat the same arguments with another field do.
struct Case {
    std::vector<std::string> arguments;
    const Field* field;
    const char* expected;
};

const Case cases[] = {
    {{"-ob=100"}, &bitmap, "838860800"},
    {{"-ob=485"}, &bitmap, "4068474880"},
    {{"-ob=485.1"}, &bitmap, "400000000"},
    {{"-ob=-5"}, &bitmap, "400000000"},
    {{"-ob=0"}, &bitmap, "400000000"},
    {{"-ob"}, &bitmap, "400000000"},
    {{"-OB=0.5"}, &bitmap, "4194304"},
    {{"-ob=0.0000001"}, &bitmap, "400000000"},  // less than one bit
    {{"-osr=0.25"}, &stop, "3:2"},
    {{"-osr=0.05"}, &stop, "3:1"},
    {{"-osr=2.5"}, &stop, "3:25"},
    {{"-osr=2.3"}, &stop, "3:23"},  // 2.3 is held just below itself
    {{"-osr=0.29"}, &stop, "3:2"},
    {{"-osr"}, &stop, "3:1"},
    {{"-osr=abc"}, &stop, "3:1"},
    {{"-osp=500"}, &stop, "1:1000"},
    {{"-osp=abc"}, &stop, "1:1000"},
    {{"-osp=1000000000"}, &stop, "1:1000000000"},
    {{"-osp"}, &stop, "1:1000"},
    {{"-OSP=5000"}, &stop, "1:5000"},
    {{"-osu=0"}, &stop, "4:1000"},
    {{"-osu=7"}, &stop, "4:7"},
    {{"-osu"}, &stop, "4:1000"},
    {{"-osf=0"}, &stop, "2:24"},
    {{"-osf=3"}, &stop, "2:3"},
    {{"-osf"}, &stop, "2:24"},
    {{"-osp=5000", "-osf=2"}, &stop, "2:2"},  // the last kind wins
    {{"-osf=2", "-osw"}, &stop, "2:2"},      // -osw leaves the kind
    {{"-osw=0"}, &increment, "1:1"},
    {{"-osw=4"}, &increment, "1:4"},
    {{"-osw"}, &increment, "1:1"},
    {{"-osk=0"}, &stopAt, "1"},
    {{"-osk=1200"}, &stopAt, "1200"},
    {{"-osn=7"}, &stopAt, "7"},
    {{"-osk"}, &stopAt, "1"},
    {{"-osg=-a5"}, &tester, "1:-a5"},
    {{"-osg"}, &tester, "1:"},
    {{"-osw", "-osg=-a5"}, &tester, "0:"},    // refused after -osw
    {{"-osg=-a5", "-osw"}, &tester, "1:-a5"}, // kept before -osw
    {{"-osf=2", "-osw=3", "-osg", "-osk=9", "-os"}, &stop, "0:2"},
    {{"-osf=2", "-osw=3", "-osg", "-osk=9", "-os"}, &increment, "0:3"},
    {{"-osf=2", "-osw=3", "-osg", "-osk=9", "-os"}, &stopAt, "0"},
    {{"-osg", "-osx"}, &tester, "0:"},
    {{"-base=12a"}, &base, "2"},
    {{"-base="}, &base, ""},
    {{"-base=10"}, &base, "10"},
    {{"-Base=10"}, &base, "10"},
    {{"-BASE=10"}, &base, "2"},  // "ase=" only in lower case
    {{"-b"}, &base, "2"},
    {{"-k=3*5*7"}, &fixed, "3*5*7"},
    {{"-k=3**5"}, &fixed, ""},
    {{"-k=3*5*"}, &fixed, ""},
    {{"-k=12"}, &fixed, "12"},
    {{"-K=12"}, &fixed, "12"},
    {{"-n=1000"}, &fixed, "1000"},
    {{"-n=1000x"}, &fixed, ""},
    {{"-kmin=5", "-kmax=90"}, &range, "5:90"},
    {{"-nmin=5", "-nmax=9x"}, &range, "5:"},
    {{"-kMIN=5"}, &range, ":"},
    {{"-t"}, &type, "0"},
    {{"-t=12"}, &type, "12"},
    {{"-t=x"}, &type, "0"},
    {{"-l=5"}, &chain, "5"},
    {{"-l=a"}, &chain, "3"},
    {{"-v"}, &answers, "ynny"},
    {{"-V", "-u", "-ol"}, &answers, "yyyy"},
    {{"-ot=2"}, &threads, "2"},
    {{"-ot"}, &threads, "0"},  // every processor
    {{"-ot=0"}, &threads, "0"},
    {{"-ot=500"}, &threads, "64"},
    {{"-ot=2x"}, &threads, "1"},  // refused: the setting stays
    {{"-ot=3", "-ot=2"}, &threads, "2"},
    {{"-om=5"}, &minutes, "5"},
    {{"-om=0"}, &minutes, "30"},
    {{"-om=x"}, &minutes, "30"},
    {{"-c"}, &files, "0::"},
    {{"-ci=in.txt", "-cp=out.txt"}, &files, "0:in.txt:out.txt"},
    {{"-CI=in.txt", "-co=out.txt"}, &files, "0:in.txt:out.txt"},
    {{"-c", "-wo=out.txt"}, &files, "1::out.txt"},
    {{"-wp=out.txt"}, &files, "1::out.txt"},
    {{"-wi=in.txt", "-cx=a", "-cp"}, &files, "0::"},
    {{"-v", "-u", "-z", "-e", "-ol", "-oa", "-ou", "-own"}, &switches, "11111110"},
    {{"-oWN", "-ow"}, &switches, "00000001"},
    {{"-OWN"}, &switches, "00000000"},
    {{"-v", "foo", "-u"}, &switches, "10000001"},  // foo ends the parsing
    {{"-ox", "-o"}, &switches, "00000001"},
    {{"-sd=t.txt", "-sn=2", "-sr=5000"}, &service, "1:t.txt:2:5000:"},
    {{"-SM=dir/"}, &service, "2::::dir/"},
    {{"-ss=t.txt", "-sn=x"}, &service, "3:t.txt:x::"},
    {{"-sd", "-sm"}, &service, "2::::"},  // the last service asked for wins
    {{"-sn", "-sr"}, &service, "0::::"},
};

TEST(CommandLineParse, EachOptionSetsItsField) {
    for (const Case& c : cases) {
        // Joined only to label a failure, since a case can hold several arguments.
        std::string arguments;
        for (const std::string& argument : c.arguments) arguments += argument + " ";
        const Parsed parsed = parse(c.arguments);
        EXPECT_EQ((*c.field)(parsed.settings), c.expected) << arguments;
        // Refused values and unknown options still end in Continue.
        EXPECT_EQ(parsed.outcome, CommandLine::Outcome::Continue) << arguments;
    }
}

TEST(CommandLineParse, ContinueAndNewSetTheRunStateToStop) {
    // Calls CommandLine::parse directly, because the helper parse puts the run state back and
    // would hide the effect tested here.
    for (const char* argument : {"-c", "-w", "-ci=x", "-W"}) {
        ProgramOptions settings;
        const char* argv[] = {"ccribler", argument};
        // Set anew in each round, so that a Stop found afterwards can only come from this
        // argument.
        runState = RunState::Interrupted;
        CommandLine::parse(2, argv, settings);
        EXPECT_EQ(runState.load(), RunState::Stop) << argument;
    }
    // The counterpart: an option that neither continues nor starts a file must leave the run state
    // alone.
    ProgramOptions settings;
    const char* argv[] = {"ccribler", "-v"};
    runState = RunState::Interrupted;
    CommandLine::parse(2, argv, settings);
    EXPECT_EQ(runState.load(), RunState::Interrupted);
}

TEST(CommandLineParse, LongTextsAreCutTo1024Characters) {
    const std::string name(2000, 'a');
    const Parsed parsed = parse({"-wp=" + name, "-osg=" + name, "-n=" + std::string(1500, '7')});
    EXPECT_EQ(parsed.settings.outputFile, name.substr(0, 1024));
    EXPECT_EQ(parsed.settings.testerParameters, name.substr(0, 1024));
    // The value is kept as text, so 1500 digits are cut like a name and do not overflow or count
    // as invalid.
    EXPECT_EQ(parsed.settings.fixedText.size(), 1024u);
}

TEST(CommandLineParse, InvalidOptionShowsUsageAndGoesOn) {
    // The message repeats an argument without its dash and first letter: -xyz is said as yz, -sx=1
    // as x=1, and both -x and the lone dash as nothing.
    const Parsed parsed = parse({"-x", "-xyz", "-", "-sx=1", "-v"});
    EXPECT_EQ(parsed.outcome, CommandLine::Outcome::Continue);
    // -v stands behind the four refused arguments, so it is set only if the parsing went on past
    // them.
    EXPECT_TRUE(parsed.settings.verify);
    EXPECT_EQ(parsed.output.rfind(" : Invalid option\nUsage :", 0), 0u) << parsed.output;
    EXPECT_NE(parsed.output.find("\nyz : Invalid option\nUsage :"), std::string::npos);
    // The message for -x opens the output with no newline before it, so this match comes from the
    // lone dash.
    EXPECT_NE(parsed.output.find("\n : Invalid option\nUsage :"), std::string::npos);
    EXPECT_NE(parsed.output.find("\nx=1 : Invalid option\nUsage :"), std::string::npos);
}

TEST(CommandLineParse, HelpOptionsPrintAndEnd) {
    struct HelpCase {
        const char* argument;
        const char* begins;
    };
    // The letter after -h picks the text, in either case; one that is not known, as in -hx, falls
    // back to the usage.
    const HelpCase helpCases[] = {
        {"-h", "\nUsage :\n"},   {"-H", "\nUsage :\n"}, {"-?", "\nUsage :\n"},
        {"-hx", "\nUsage :\n"},  {"-ha", "\nCribler 2.82."}, {"-HA", "\nCribler 2.82."},
        {"-ho", "\n\nHere is the list of all additional command line options.\n"},
        {"-ht", "\nThe available types of sieve are :\n"},
        {"-hc", "\nWhat Cribler does"}, {"-hw", "\nVersion 2.82\n"},
    };
    for (const HelpCase& c : helpCases) {
        // The help option stands between two ordinary ones, to show where the parsing ends.
        const Parsed parsed = parse({"-v", c.argument, "-u"});
        EXPECT_EQ(parsed.outcome, CommandLine::Outcome::HelpPrinted) << c.argument;
        EXPECT_EQ(parsed.output.rfind(c.begins, 0), 0u) << c.argument << "\n" << parsed.output;
        // -u comes after the help option and must not have been read.
        EXPECT_FALSE(parsed.settings.primorialMode) << c.argument;
    }
}
// A value that fails its check is dropped and said, so that a mistyped value
// is never mistaken for the default silently; a value that passes says nothing.
// -n and -k, -kmin and -nmin, -kmax and -nmax each set one value: the later
// one wins, and a value replaced under the other name is said, once.
TEST(CommandLineParse, AValueGivenUnderTwoNamesIsSaid) {
    // said is the whole output expected, so an empty text demands silence.
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
        const char* fixed;
        const char* low;
        const char* high;
    };
    // Only a change of name is reported. In the last row the value goes from 3*5 to 9 to 11, with
    // one message for each step, while -n=7 followed by -n=8 says nothing. A refused value
    // replaces nothing: after -k=x the 7 stays.
    const Case cases[] = {
        {{"-k=3", "-nmin=1", "-nmax=50", "-n=100"}, "-n=100 : replaces 3\n", "100", "1", "50"},
        {{"-kmin=1", "-nmin=5", "-kmax=9", "-nmax=20"}, "-nmin=5 : replaces 1\n-nmax=20 : replaces 9\n", "", "5",
         "20"},
        {{"-n=7", "-n=8", "-kmin=2", "-kmin=3"}, "", "8", "3", ""},  // one name given twice
        {{"-n=7", "-k=x"}, "-k=x : Invalid value - ignored\n", "7", "", ""},
        {{"-k=3*5", "-n=9", "-k=11"}, "-n=9 : replaces 3*5\n-k=11 : replaces 9\n", "11", "", ""},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.arguments);
        // Compared whole, so a message that is repeated or out of order fails too.
        EXPECT_EQ(parsed.output, c.said) << c.arguments[0];
        EXPECT_EQ(parsed.settings.fixedText, c.fixed) << c.arguments[0];
        EXPECT_EQ(parsed.settings.minText, c.low) << c.arguments[0];
        EXPECT_EQ(parsed.settings.maxText, c.high) << c.arguments[0];
    }
}

TEST(CommandLineParse, DroppedValuesAreSaid) {
    struct Case {
        const char* argument;
        bool refused;
    };
    // A missing value is not an invalid one: -base= and a bare -osp pass in silence. Signs,
    // fractions and trailing letters are refused, as in +2, 7.5 and 12a.
    const Case cases[] = {
        {"-base=12a", true},  {"-k=3**5", true},   {"-k=3*5*", true},  {"-n=1000x", true},
        {"-nmax=9x", true},   {"-kmin=-5", true},  {"-t=x", true},     {"-l=a", true},
        {"-osp=abc", true},   {"-osf=1h", true},   {"-osw=+2", true},  {"-osn=7.5", true},
        {"-om=ten", true},    {"-base=10", false}, {"-k=3*5*7", false}, {"-base=", false},
        {"-osp", false},      {"-om=45", false},   {"-n=1000", false},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse({c.argument});
        // Here the argument is repeated in full, dash included, unlike in the message for an
        // invalid option.
        const std::string said = std::string(c.argument) + " : Invalid value - ignored\n";
        if (c.refused)
            EXPECT_EQ(parsed.output, said) << c.argument;
        else
            EXPECT_EQ(parsed.output, "") << c.argument;
    }
}
}  // namespace
