// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-pack: turns edition sources into lesson containers and the generated resource table,
// and containers back into sources.
#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pack/edition_source.h"
#include "tools/pack/source_file.h"

namespace {

namespace fs = std::filesystem;

// Runs the command line of dayleaf-pack, in which the first word picks a command and the rest goes
// to that command's own option scan. Packing flows from source files through ParseEditionSource
// into one shared EditionSource, then PackEdition, then the container files and the generated
// table. Unpacking runs the other way, from containers through UnpackContainer into one
// EditionSource and out as text. Both commands read and check every input before they write
// anything, so a bad input leaves existing output alone. Errors go to standard error, and the exit
// code travels back through the return values to main.
constexpr const char* kUsage =
    "usage: dayleaf-pack pack [--cpp FILE [--table NAME]] [--containers DIR] SOURCE...\n"
    "       dayleaf-pack unpack [--out DIR] CONTAINER...\n"
    "       dayleaf-pack --help | --version | COMMAND --help\n"
    "  pack reads edition sources (files, or directories of *.txt) and writes the generated\n"
    "  C++ resource table (a function NAME, default EditionResources, returning it) and/or\n"
    "  one container file per resource (1001.bin ... 32767.bin).\n"
    "  unpack reads container files, named by their resource number, and writes the\n"
    "  sources into DIR (default: the current directory).\n"
    "  The source form is described in dayleaf-edition(5).\n";

constexpr int kUsageError = 2;
// Kept for a failure of standard output, which main checks last. A container, table or source file
// that cannot be written makes the commands return 1 instead.
constexpr int kWriteError = 4;

// A command's options as getopt_long reads them: anywhere among the operands, as "--name VALUE"
// or "--name=VALUE", up to "--". Every option here takes a value.
struct ParsedArgs {
    std::vector<std::pair<std::string, std::string>> options;  // name, value, in order
    std::vector<std::string> operands;
    int status = -1;  // -1: go on; else the exit code (help printed, or an error reported)
};

// Builds a getopt_long table from the given names, then sorts the words into options and operands.
// The caller must return at once when status is not -1, since the scan stopped early and the lists
// may be incomplete.
ParsedArgs ParseArgs(const std::string& command, const std::vector<std::string>& args,
                     std::initializer_list<const char*> names) {
    ParsedArgs parsed;
    std::vector<option> table;
    table.push_back({"help", no_argument, nullptr, 'h'});
    // Ids start above the range of a char, so they cannot clash with 'h', ':' or '?' in the value
    // getopt_long returns.
    int id = 0x100;
    for (const char* name : names) table.push_back({name, required_argument, nullptr, id++});
    table.push_back({nullptr, 0, nullptr, 0});
    // getopt_long wants writable char pointers, so argv points into these copies. Neither they nor
    // the program string may be resized while the scan runs, or the pointers would dangle.
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    std::string program = "dayleaf-pack " + command;
    argv.push_back(program.data());
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Silences getopt's own messages, because the loop below words them itself.
    opterr = 0;
    optind = 0;  // a fresh scan
    const int argc = static_cast<int>(argv.size()) - 1;
    for (;;) {
        // The leading ':' makes a missing value come back as ':' and not as '?', which lets the
        // two errors be told apart.
        const int opt = getopt_long(argc, argv.data(), ":h", table.data(), nullptr);
        if (opt == -1) break;
        if (opt == 'h') {
            std::cout << kUsage;
            parsed.status = 0;
            return parsed;
        }
        if (opt >= 0x100) {
            // The +1 skips the help entry at index 0. For pack, "table" is the third name, so its
            // id is 0x102 and its entry is table[3]. Taking the name from the table also turns an
            // accepted abbreviation such as "--cont" into the full "containers" that Pack compares
            // with.
            parsed.options.emplace_back(table[static_cast<size_t>(opt - 0x100 + 1)].name, optarg);
            continue;
        }
        std::string given = argv[static_cast<size_t>(optind - 1)];
        // For an unknown short option optopt holds its character, so "-xq" is reported as "-x".
        // For an unknown long option optopt is 0, and for one lacking its value it is an id from
        // 0x100 up, so both keep the whole word.
        if (!given.starts_with("--") && optopt > 0 && optopt < 0x80) {
            given = std::string("-") + static_cast<char>(optopt);
        }
        // Drops the value from the message: "--help=x" is reported as "--help", with optopt 'h'
        // selecting the "no value is taken" text.
        if (const size_t eq = given.find('='); eq != std::string::npos) given.resize(eq);
        std::cerr << program << ": "
                  << (opt == ':'      ? "a value is needed after the option '"
                      : optopt == 'h' ? "no value is taken by the option '"
                                      : "unknown option '")
                  << given << "' (try --help)\n";
        parsed.status = kUsageError;
        return parsed;
    }
    // By default getopt_long moves operands behind the options as it scans, so "a.txt --cpp t.cpp
    // b.txt" leaves a.txt and b.txt from optind on.
    for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[static_cast<size_t>(i)]);
    return parsed;
}

// The file whole, or false with "PATH: cannot read: why" said.
bool ReadFile(const fs::path& path, std::string* out) {
    std::string error;
    if (ReadInputFile(path.string(), out, &error)) return true;
    std::cerr << path.string() << ": cannot read: " << error << "\n";
    return false;
}

// Writes to a temporary name beside the target and then renames it. The inner block ends before
// the rename so that the stream is closed and its buffer flushed while the file still has its
// temporary name.
bool WriteFile(const fs::path& path, std::string_view bytes) {
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

int Pack(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs("pack", args, {"cpp", "containers", "table"});
    if (parsed.status != -1) return parsed.status;
    std::string cpp, containers, table = "EditionResources";
    for (const auto& [name, value] : parsed.options) {
        (name == "cpp" ? cpp : name == "containers" ? containers : table) = value;
    }
    std::vector<fs::path> sources;
    for (const std::string& operand : parsed.operands) {
        std::error_code ec;
        const bool directory = fs::is_directory(operand, ec);
        // A missing path is let through here and joins the sources as a plain file, so that
        // ReadFile reports it with the system's reason.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            std::cerr << operand << ": cannot read: " << ec.message() << "\n";
            return 1;
        }
        if (directory) {
            std::vector<fs::path> inDir;
            for (fs::directory_iterator it(operand, ec), end; !ec && it != end; it.increment(ec)) {
                // A separate error code keeps one entry whose type cannot be read from ending the
                // listing; such an entry is skipped.
                std::error_code typeError;
                if (it->is_regular_file(typeError) && it->path().extension() == ".txt") {
                    inDir.push_back(it->path());
                }
            }
            if (ec) {
                std::cerr << operand << ": cannot read: " << ec.message() << "\n";
                return 1;
            }
            // Directory order is unspecified, so sorting makes the parse order, and with it the
            // first error reported, repeatable. Operands themselves keep their command line order.
            std::sort(inDir.begin(), inDir.end());
            sources.insert(sources.end(), inDir.begin(), inDir.end());
        } else {
            sources.push_back(operand);
        }
    }
    // Also reached when the given directories hold no .txt file. Without --cpp or --containers
    // there would be nothing to write.
    if (sources.empty() || (cpp.empty() && containers.empty())) {
        std::cerr << kUsage;
        return kUsageError;
    }
    // The name becomes a function name in the generated source, so an empty one, a leading digit
    // or a character such as '-' is refused. The casts matter because isdigit and isalnum are
    // undefined for negative char values.
    const bool identifier = !table.empty() && !std::isdigit(static_cast<unsigned char>(table[0])) &&
                            std::all_of(table.begin(), table.end(), [](char c) {
                                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                            });
    if (!identifier) {
        std::cerr << "dayleaf-pack: --table needs a C++ name, got \"" << table << "\"\n";
        return 2;
    }
    EditionSource edition;
    for (const fs::path& path : sources) {
        std::string text, error;
        if (!ReadFile(path, &text)) return 1;
        if (!ParseEditionSource(text, path.string(), &edition, &error)) {
            // Printed bare because ParseEditionSource already puts FILE:LINE in front of the
            // reason.
            std::cerr << error << "\n";
            return 1;
        }
    }
    std::vector<PackedResource> resources;
    std::string error;
    if (!PackEdition(edition, &resources, &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!containers.empty()) {
        std::error_code ec;
        fs::create_directories(containers, ec);
        for (const PackedResource& r : resources) {
            const fs::path path = fs::path(containers) / (std::to_string(r.number) + ".bin");
            if (!WriteFile(path, std::string_view(reinterpret_cast<const char*>(r.bytes.data()),
                                                  r.bytes.size()))) {
                std::cerr << path.string() << ": cannot write\n";
                return 1;
            }
        }
    }
    if (!cpp.empty() && !WriteFile(cpp, GenerateResourceSource(resources, table))) {
        std::cerr << cpp << ": cannot write\n";
        return 1;
    }
    return 0;
}

// The resource number is the last run of digits in the file's name.
bool ResourceNumberOf(const fs::path& path, uint16_t* number) {
    // Scans backwards from the end of the stem. For "v2_1024a.bin" the stem is "v2_1024a": end
    // stops at 7, after the '4', and start at 3, giving 1024 and passing over the earlier 2.
    const std::string stem = path.stem().string();
    size_t end = stem.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(stem[end - 1]))) --end;
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(stem[start - 1]))) --start;
    // At most five digits means stoul cannot overflow. Values such as 70000 still get this far and
    // are refused by the next check, while "001024" fails here for its length.
    if (start == end || end - start > 5) return false;
    const unsigned long v = std::stoul(stem.substr(start, end - start));
    if (v > 0xFFFF) return false;
    *number = static_cast<uint16_t>(v);
    return true;
}

int Unpack(const std::vector<std::string>& args) {
    const ParsedArgs parsed = ParseArgs("unpack", args, {"out"});
    if (parsed.status != -1) return parsed.status;
    std::string outDir = ".";
    // Only "out" is registered, so no name check is needed, and the last one given wins.
    for (const auto& option : parsed.options) outDir = option.second;
    const std::vector<std::string>& files = parsed.operands;
    if (files.empty()) {
        std::cerr << kUsage;
        return kUsageError;
    }
    // All containers feed this one edition, since FormatEditionSources groups lessons by month
    // across the whole set.
    EditionSource edition;
    for (const std::string& file : files) {
        uint16_t number = 0;
        if (!ResourceNumberOf(file, &number)) {
            std::cerr << file << ": the file name carries no resource number (e.g. 1024.bin)\n";
            return 1;
        }
        std::string bytes, error;
        if (!ReadFile(file, &bytes)) return 1;
        if (!UnpackContainer(
                number, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                &edition, &error)) {
            std::cerr << file << ": " << error << "\n";
            return 1;
        }
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    for (const SourceFile& f : FormatEditionSources(edition)) {
        if (!WriteFile(fs::path(outDir) / f.name, f.text)) {
            std::cerr << outDir << "/" << f.name << ": cannot write\n";
            return 1;
        }
    }
    return 0;
}

int RunPack(std::vector<std::string> args) {
    if (args.empty()) {
        std::cerr << kUsage;
        return kUsageError;
    }
    // A copy, because the erase below shifts the elements and a reference would then name the next
    // argument.
    const std::string command = args.front();
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "dayleaf-pack " DAYLEAF_VERSION "\n";
        return 0;
    }
    args.erase(args.begin());
    if (command == "pack") return Pack(args);
    if (command == "unpack") return Unpack(args);
    if (command.starts_with("-")) {
        std::cerr << "dayleaf-pack: unknown option '" << command.substr(0, command.find('='))
                  << "' (try --help)\n";
    } else {
        std::cerr << "dayleaf-pack: unknown command \"" << command << "\" (try --help)\n";
    }
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    // Stays 1 when an exception cuts RunPack short.
    int status = 1;
    // A file system fault no check above foresaw (a name too long, a folder that cannot be
    // listed) is reported, not an abort.
    try {
        status = RunPack(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "dayleaf-pack: " << e.what() << "\n";
    }
    // Help and version text may still sit in a buffer, so a full disk or closed output shows only
    // after flushing. Such a failure replaces whatever status the command returned.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "dayleaf-pack: cannot write the output: " << std::strerror(errno) << "\n";
        return kWriteError;
    }
    return status;
}
