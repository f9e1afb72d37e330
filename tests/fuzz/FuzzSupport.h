#pragma once
// What the fuzz targets share: a scratch file for readers that take a path, and the example
// project the subject readers read for.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/FileError.h"
#include "entry/ProjectTables.h"
#include "model/AppState.h"
#include "project/ProjectFile.h"

namespace velk::fuzz {

// A folder of this process under the temporary folder, made once.
inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string f = std::string(tmp && *tmp ? tmp : "/tmp") + "/velk-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// Writes the input to a file of that name in the scratch folder; returns its path.
inline std::string WriteInput(const uint8_t* data, size_t size, const std::string& name) {
    const std::string path = ScratchFolder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// The example project, open and sized, as the subject files of the sample data need it.
inline void OpenExample(AppState& s) {
    ExampleProject(ScratchFolder(), s.params, s.vars);
    ReDimArrays(s);
}

// A message stays short and plain whatever the input held: fields are cut and escaped.
inline void PlainMessage(const std::string& text) {
    if (text.size() > 1000) __builtin_trap();
    for (unsigned char c : text)
        if (c < 0x20 && c != '\n') __builtin_trap();
}

// A reader may refuse an input only through FileError; anything else escapes and fails.
template <class F>
void Refusable(F&& f) {
    try {
        f();
    } catch (const FileError&) {
    }
}

// The same, and the refusal's message is short and plain.
template <class F>
void RefusedPlainly(F&& f) {
    try {
        f();
    } catch (const FileError& e) {
        PlainMessage(e.Description());
    }
}

}  // namespace velk::fuzz
