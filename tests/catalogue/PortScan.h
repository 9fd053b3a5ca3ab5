#pragma once
// The port scan that ends by saving main.ini in the working folder, through the built library:
// the configured port fails, the next one (the emulated device) answers. Only in a child process
// (ChildRun): it sets the ports' environment variables and loads the library for itself.
#include "KrixEmulator.h"
#include "LogCapture.h"
#include "ProgramFolder.h"
#include "SelectionLibrary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace PortScan {

constexpr std::uint32_t System = 77;
constexpr const char* SetMux = "000B00304000";
constexpr std::size_t ProgramSize = 700;
constexpr int ConfiguredCom = 43;
constexpr std::size_t StatusTextRoom = 360;

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

inline bool HasLineWith(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// StatusInitKrix's last answer, or a negative code when the library could not even be driven;
// outside is a folder for the configured port's missing device.
// beforeScan, when given, runs once the device and the library are ready, before the scan
// (false: the scan is not run); afterScan, when given, once the link has ended, before the
// device and the data folder go.
inline std::int32_t WritingMainIni(const std::filesystem::path& outside, std::string& report,
                                   const std::function<bool(const std::string& port, std::string& why)>& beforeScan = {},
                                   const std::function<void()>& afterScan = {}) {
    KrixEmu::KrixEmulator device;
    device.Start();
    setenv(("KRIX_COM" + std::to_string(ConfiguredCom)).c_str(), (outside / "no-such-tty").c_str(), 1);
    setenv(("KRIX_COM" + std::to_string(ConfiguredCom + 1)).c_str(), device.SlaveName().c_str(), 1);
    ProgramFolder data;
    data.WriteProgram(static_cast<int>(System), ProgramSize);
    SelectionLibrary lib;
    if (!lib.Loaded() || !lib.AllBound()) {
        report = "cannot bind the library: " + lib.Error();
        return -2;
    }
    if (beforeScan && !beforeScan(device.SlaveName(), report)) {
        if (afterScan)
            afterScan();
        return -4;
    }
    std::array<std::uint16_t, StatusTextRoom> text{};
    std::int32_t status = -3;
    if (lib.CreateThreadKrix(ConfiguredCom, 1) && lib.SetEcuDirect(System, '-', SetMux, 0, data.DataDir().c_str()) &&
        lib.InitComKrix(0) == 0)
        status = lib.PollStatusInitKrix(text.data());
    else
        report = "the initialisation was not started";
    lib.DeleteThreadKrix();
    device.Stop();
    if (afterScan)
        afterScan();
    return status;
}

// The scan of WritingMainIni with its debug output caught. 0 when it answered and a debug line
// holds each of the parts (3: it did not answer, 4: a part is missing), the lines in the report
// otherwise.
inline int Saying(const std::filesystem::path& outside, std::string& report, const std::vector<std::string>& parts,
                  const std::function<bool(const std::string& port, std::string& why)>& beforeScan = {},
                  const std::function<void()>& afterScan = {}) {
    const LogCapture log;
    const std::int32_t status = WritingMainIni(outside, report, beforeScan, afterScan);
    const std::vector<std::string> lines = log.Lines();
    if (status != 0) {
        report += " StatusInitKrix " + std::to_string(status) + Joined(lines);
        return 3;
    }
    for (const std::string& part : parts)
        if (!HasLineWith(lines, part)) {
            report = "no debug line holds \"" + part + "\":" + Joined(lines);
            return 4;
        }
    return 0;
}

} // namespace PortScan
