// The real prose the text benchmarks lay out beside their generated stories: a public-domain
// novel that the build writes one paragraph a line (from Debian's r-cran-janeaustenr) and names
// in QZ_PROSE_FILE. Empty where the build had no such file.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace bench {

// The first paragraphs of the prose, up to the count; empty when it was not built.
inline std::vector<std::string> proseParagraphs(size_t count) {
    std::vector<std::string> out;
#ifdef QZ_PROSE_FILE
    std::ifstream in(QZ_PROSE_FILE);
    std::string line;
    while (out.size() < count && std::getline(in, line)) {
        if (!line.empty()) out.push_back(line);
    }
#else
    (void)count;
#endif
    return out;
}

// What a benchmark says when it has no prose to lay out.
inline constexpr char kNoProse[] =
    "no prose file was built (install r-cran-janeaustenr and reconfigure)";

}  // namespace bench
