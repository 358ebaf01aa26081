// The play command builds the game and its data and nothing else: the targets its build line
// names, dry-run in this build tree, reach only the game, the libraries it links and the data
// generator, never a test program, a tool or a library only those use; and its configure line
// works on a machine without the test framework.
// g++ 12 warns of std::function members of std::regex's states as maybe uninitialized when the
// sanitizers are on; they are set before use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

std::vector<std::string> words_of(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The targets of the script's "cmake --build" line; "all" for a build without --target.
std::vector<std::string> build_targets(const std::string &script, std::string *line_found) {
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = words_of(line);
        if (w.size() < 2 || w[0] != "cmake" || w[1] != "--build") continue;
        *line_found = line;
        std::vector<std::string> targets;
        for (size_t i = 2; i < w.size(); i++) {
            if (w[i] != "--target" && w[i] != "-t") continue;
            for (i++; i < w.size() && w[i][0] != '-'; i++) targets.push_back(w[i]);
            i--;
        }
        return targets.empty() ? std::vector<std::string>{"all"} : targets;
    }
    return {};
}

// The words of the script's "cmake -S" line (the configure), none when it has none.
std::vector<std::string> configure_words(const std::string &script) {
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> w = words_of(line);
        if (w.size() >= 2 && w[0] == "cmake" && w[1] == "-S") return w;
    }
    return {};
}

// The first group of every match of a pattern in a text.
std::set<std::string> named(const std::string &text, const std::regex &pattern) {
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

// A target's object or rule folder ("CMakeFiles/NAME.dir/"), and a static library on a link
// line ("libNAME.a").
const std::regex target_folder(R"(CMakeFiles/([A-Za-z0-9_.+-]+)\.dir/)");
const std::regex static_library(R"(lib([A-Za-z0-9_]+)\.a\b)");

}  // namespace

TEST(tools_play_command, BuildsTheGameAndItsDataOnly) {
    const std::string bin = test_binary_dir();
    std::string line;
    std::vector<std::string> targets = build_targets(test_read_file(test_source_dir() + "/tools/play.sh"), &line);
    ASSERT_FALSE(targets.empty()) << "tools/play.sh has no \"cmake --build\" line";

    // What building those targets would do, from scratch or not: make visits every target's
    // rules (-n runs only the recursive makes), ninja lists every command.
    const bool ninja = test_file_exists(bin + "/build.ninja");
    std::vector<std::string> argv = ninja ? std::vector<std::string>{"ninja", "-C", bin, "-t", "commands"}
                                          : std::vector<std::string>{"make", "-n", "-C", bin};
    argv.insert(argv.end(), targets.begin(), targets.end());
    std::string plan;
    ASSERT_EQ(test_run(argv, {"MAKEFLAGS=", "MFLAGS="}, &plan, 120), 0) << plan;
    std::set<std::string> built = named(plan, target_folder);

    // The game's own link line: the libraries the game needs.
    std::string link;
    if (ninja) {
        std::istringstream in(plan);
        for (std::string l; std::getline(in, l);)
            if (l.find("-o game/zr ") != std::string::npos) link = l;
    } else {
        link = test_read_file(bin + "/CMakeFiles/zr.dir/link.txt");
    }
    ASSERT_FALSE(link.empty()) << "no link line of the game";
    std::set<std::string> allowed = named(link, static_library);
    allowed.insert({"zr", "zrdatagen"});

    EXPECT_TRUE(built.count("zr")) << "the play command does not build the game: " << line;
    EXPECT_TRUE(built.count("zrdatagen")) << "the play command does not generate the game's data: " << line;
    for (const std::string &t : built)
        EXPECT_TRUE(allowed.count(t)) << "the play command builds " << t << ", which the game does not need: "
                                      << line;
}

// The play command's configure, run as written in a fresh build folder with GoogleTest's package
// made unfindable (as on a machine that never installed it): it must not ask for the tests.
TEST(tools_play_command, ConfiguresWithoutTheTestFramework) {
    std::vector<std::string> w = configure_words(test_read_file(test_source_dir() + "/tools/play.sh"));
    ASSERT_FALSE(w.empty()) << "tools/play.sh has no \"cmake -S\" line";
    temp_dir t;
    for (size_t i = 0; i + 1 < w.size(); i++) {
        if (w[i] == "-S") w[i + 1] = test_source_dir() + "/" + w[i + 1];
        if (w[i] == "-B") w[i + 1] = t.path + "/build";
    }
    w.push_back("-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON");
    std::string out;
    EXPECT_EQ(test_run(w, {}, &out, 120), 0) << out;
}
