// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-pack: turns edition sources into lesson containers and the generated resource table,
// and containers back into sources.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pack/edition_source.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: dayleaf-pack pack [--cpp FILE [--table NAME]] [--containers DIR] SOURCE...\n"
    "       dayleaf-pack unpack [--out DIR] CONTAINER...\n"
    "  pack reads edition sources (files, or directories of *.txt) and writes the generated\n"
    "  C++ resource table (a function NAME, default EditionResources, returning it) and/or\n"
    "  one container file per resource (1001.bin ... 32767.bin).\n"
    "  unpack reads container files, named by their resource number, and writes the\n"
    "  sources into DIR (default: the current directory).\n"
    "  The source form is described in docs/edition-format.md.\n";

bool ReadFile(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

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
    std::string cpp, containers, table = "EditionResources";
    std::vector<fs::path> sources;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--cpp" || args[i] == "--containers" || args[i] == "--table") &&
            i + 1 < args.size()) {
            std::string& target = args[i] == "--cpp"          ? cpp
                                  : args[i] == "--containers" ? containers
                                                              : table;
            target = args[++i];
        } else if (fs::is_directory(args[i])) {
            std::vector<fs::path> inDir;
            for (const auto& entry : fs::directory_iterator(args[i])) {
                if (entry.is_regular_file() && entry.path().extension() == ".txt") {
                    inDir.push_back(entry.path());
                }
            }
            std::sort(inDir.begin(), inDir.end());
            sources.insert(sources.end(), inDir.begin(), inDir.end());
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::cerr << kUsage;
            return 2;
        } else {
            sources.push_back(args[i]);
        }
    }
    if (sources.empty() || (cpp.empty() && containers.empty())) {
        std::cerr << kUsage;
        return 2;
    }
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
        if (!ReadFile(path, &text)) {
            std::cerr << path.string() << ": cannot read\n";
            return 1;
        }
        if (!ParseEditionSource(text, path.string(), &edition, &error)) {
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
    const std::string stem = path.stem().string();
    size_t end = stem.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(stem[end - 1]))) --end;
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(stem[start - 1]))) --start;
    if (start == end || end - start > 5) return false;
    const unsigned long v = std::stoul(stem.substr(start, end - start));
    if (v > 0xFFFF) return false;
    *number = static_cast<uint16_t>(v);
    return true;
}

int Unpack(const std::vector<std::string>& args) {
    std::string outDir = ".";
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--out" && i + 1 < args.size()) {
            outDir = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::cerr << kUsage;
            return 2;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    EditionSource edition;
    for (const std::string& file : files) {
        uint16_t number = 0;
        if (!ResourceNumberOf(file, &number)) {
            std::cerr << file << ": the file name carries no resource number (e.g. 1024.bin)\n";
            return 1;
        }
        std::string bytes, error;
        if (!ReadFile(file, &bytes)) {
            std::cerr << file << ": cannot read\n";
            return 1;
        }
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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "pack") return Pack(args);
    if (command == "unpack") return Unpack(args);
    std::cerr << kUsage;
    return 2;
}
