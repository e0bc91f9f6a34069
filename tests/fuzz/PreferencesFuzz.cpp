// The preferences file is read back at every start, whatever it holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/Preferences.h"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        Log::setLevel(LogLevel::Off);
        auto p = std::filesystem::temp_directory_path() / ("kestrova-fuzz-prefs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    std::ofstream(folder / "preferences.json", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                      static_cast<std::streamsize>(size));
    Preferences prefs(folder.string());
    // Whatever was read must write back and read again the same.
    prefs.setString("k", "v");
    if (!prefs.save()) __builtin_trap();
    Preferences again(folder.string());
    if (again.getString("k") != "v" || !again.quarantined().empty()) __builtin_trap();
    return 0;
}
