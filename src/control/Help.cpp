// The short help texts: usage, the -o options, the type lists and the version
// banner.  The type lists come from the catalogue; in the normal-mode list the
// five types whose second member differs between generalised chains (k.b^(n+1))
// and doubling (2k.b^n) show both names, the doubling one without its label.
#include "control/Help.h"

#include <cstdio>

#include "catalogue/SieveCatalogue.h"
#include "core/Version.h"

namespace Help {

// Writes the help texts to standard output and neither reads nor changes a setting. Usage, banner
// and options are literals kept by hand, so an option that is added or renamed has to be changed
// here as well. The type lists are instead built at each call by walking the catalogue's name
// tables. printTypes puts the two lists together under their headings, and each list can also be
// printed alone.
void printUsage() {
    std::fputs(
        "Usage :\n"
        "\n"
        "0) ccribler\n"
        "   No command line options ; the program is in full interactive mode.\n"
        "\n"
        "1) To continue sieving an old file :\n"
        "   ccribler -[c[i=Inputfilename]] [-c[p=Outputfilename]] [-v] [-oOption1] [-oOption2] ...\n"
        "   -v : Set the Verify option.\n"
        "\n"
        "2) To create a new file :\n"
        "   ccribler -[w[p=Outputfilename]] [-v] [-z] [-u] [-t=number] [-l=number]\n"
        "      for n fixed types : [-base=number] [-n=number] [-kmin=number] [-kmax=number]\n"
        "      for k fixed types : [-base=number] [-k=number] [-nmin=number] [-nmax=number]\n"
        "      [-oOption1] [-oOption2] ...\n"
        "   -v : Set the Verify option.\n"
        "   -z : Generalized chains (Normal mode only).\n"
        "   -u : Use Primorial mode.\n"
        "   -t=number : Type of sieving ; Use ccribler -ht to see them.\n"
        "   -l=number : Chain length ; relevant only for general. CC and BiTwin types.\n"
        "   -ot=number : Number of threads (default 1) ; see ccribler -ho.\n"
        "\n"
        "3) ccribler -h  : Display this.\n"
        "4) ccribler -ha : Display the Version number of the program.\n"
        "5) ccribler -hc : Display a detailed description of the program.\n"
        "6) ccribler -hw : Display What is new in this release.\n"
        "7) ccribler -ht : Display a list of the available types of sieving.\n"
        "8) ccribler -ho : Display a detailed description of the other command line options.\n"
        "\n",
        stdout);
}

void printAbout() {
    // Only this line needs printf, for the version. A percent sign added here would have to be
    // doubled, whereas the fputs text below is written out as it stands.
    std::printf("Cribler %s.  A sieve for k.b^n+/-1, its chains, tuples and primorial forms.\n", VersionText);
    std::fputs(
        "Written and maintained by the Cribler developers.\n"
        "With thanks to everyone who sieved with test versions and reported what went wrong.\n"
        "\n",
        stdout);
}

// The defaults quoted are plain text, not taken from the settings. The 30 minutes between saves
// and the increment of 1, for instance, repeat what MainLoop::resetDefaults sets, so a change
// there must be made here too.
void printOptions() {
    // The adjacent literals form one single string, so every line has to carry its own \n, and a
    // comma between two of them would break the call.
    std::fputs(
        "\n"
        "Here is the list of all additional command line options.\n"
        "(These options may also be changed using the interactive menu).\n"
        "\n"
        "-own :        Worker Thread Priority Normal.\n"
        "-ow[^n] :     Worker Thread Priority Lowest(default)\n"
        "\n"
        "-oa :         Automatically continue sieving of last file.\n"
        "-os :         Sieve until manually stopped(default).\n"
        "-osp[=nnnn] : Sieve up to p=nnnn(default=1000).\n"
        "-osu[=nnnn] : Sieve until there are nnnn k or n remaining(default=1000).\n"
        "-osf[=nn] :   Sieve for nn hours(default=24).\n"
        "-osr[=dd.d] : Sieve until the rate is dd.d seconds per k or n(default=0.1).\n"
        "              Note : The five previous options are mutually exclusive !\n"
        "-osw[=nn] :   Automatically increment n or k [by nn, default = 1] when complete.\n"
        "              Note : Only taken into account if there is a stop criterion.\n"
        "-osg[=\"string\"]:Pass the file to KVEX (with <string> as parameters) when complete.\n"
        "              Note : Only taken into account if there is a stop criterion.\n"
        "-osn[=nnnn] : Stop when n gets to nnnn (default = 1)(autoincrement mode only).\n"
        "-osk[=nnnn] : Stop when k gets to nnnn (default = 1)(autoincrement mode only).\n"
        "\n"
        "-ob[=dd.d] :  Set max RAM to use for the bitmap(default=47.7Mb.).\n"
        "\n"
        "-om[=nn] :    Set Minutes between automatic saves(default=30).\n"
        "\n"
        "-ot[=nn] :    Sieve with nn threads (default=1; -ot alone or -ot=0 : every processor).\n"
        "              Note : more threads than processors are allowed, but bring nothing.\n"
        "\n"
        "-ol :         Append the removed k's or n's in a file.\n"
        "\n"
        "-sd=file :    Duplicate the file, for sieving on several machines.\n"
        "-sm=dir :     Merge the sieved copies in dir into dir/Merged.crb.\n"
        "-ss=file :    Split the file for testing on several machines.\n"
        "-sn=nn :      Number of copies (-sd) or of machines (-ss).\n"
        "-sr=nnnn :    Range of p per copy (-sd).\n"
        "              Note : A service runs instead of sieving, asks for what is\n"
        "              missing, then ends the program (status 1 if it failed).\n"
        "\n",
        stdout);
}

// Prints one line per type, numbered by its position in the tables. Types 3 to 7 get two names
// because their form depends on the answer about generalised chains; the others have the
// generalised name alone.
void printNormalTypes() {
    // Length of the label ("SG: ", ..., "Twin/CC: ") of types 3 to 7.
    static constexpr std::size_t labelLength[] = {4, 4, 8, 9, 9};
    for (int i = 0; i < SieveCatalogue::NormalTypeCount; ++i) {
        // The counter stays an int for %d, and the tables are indexed with the unsigned copy.
        const auto index = static_cast<std::size_t>(i);
        const char* generalised = SieveCatalogue::GeneralisedNames[index];
        // These bounds belong to labelLength, which has one entry for each type from 3 to 7. They
        // also keep index - 3 from wrapping around, as index is unsigned. A type inserted before
        // or among these five means changing both the bounds and the array.
        if (i >= 3 && i <= 7) {
            const char* doubling = SieveCatalogue::DoublingNames[index];
            // Skips the label by moving the pointer into the name, without a copy. For type 7 the
            // entry is labelLength[4], 9 characters, the length of "Twin/CC: ". If a label in
            // DoublingNames changes its length, its entry must follow, or the name is cut in the
            // wrong place; a name shorter than the entry would be read past its end.
            std::printf("%d : %s if genzed chains, %s if not.\n", i, generalised,
                        doubling + labelLength[index - 3]);
        } else {
            std::printf("%d : %s\n", i, generalised);
        }
    }
    std::printf("\n");
}

// Numbering starts again at 0, so the same number names a type in each list, and -u decides which
// list applies. One name per type is enough here, with no generalised and doubling pair to show.
void printPrimorialTypes() {
    for (int i = 0; i < SieveCatalogue::PrimorialTypeCount; ++i)
        std::printf("%d : %s\n", i, SieveCatalogue::PrimorialNames[static_cast<std::size_t>(i)]);
    std::printf("\n");
}

// Each list ends with its own blank line, which is why nothing is printed between the first list
// and the second heading.
void printTypes() {
    std::printf("The available types of sieve are :\n\n");
    std::printf("     - If not using primorial mode (no option -u) :\n");
    printNormalTypes();
    std::printf("     - If using primorial mode (option -u) :\n");
    printPrimorialTypes();
}

}  // namespace Help
