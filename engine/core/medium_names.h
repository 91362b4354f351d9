// The names of the files a medium consists of and the setup program keeps
// beside the installation: the tools write them, setup.exe looks for them.
#pragma once

namespace pellmark::medium {

// The setup program itself; the same exe is the uninstaller.
inline constexpr char kSetupProgram[] = "setup.exe";
// The setup's settings (an INI file).
inline constexpr char kInstallConfig[] = "install.cfg";
// The list of files to install, one line each.
inline constexpr char kFileList[] = "finstall.cfg";
// The licence text among the expanded payload.
inline constexpr char kLicence[] = "license.txt";
// The uninstall log written into the installation folder.
inline constexpr char kUninstallLog[] = "uninstaller.cfg";
// The segments' default base name: "disk.001", "disk.002", ...
inline constexpr char kSegmentBaseName[] = "disk";

// The files setup.exe copies into its work folder and the installation
// folder beside the segments.
inline constexpr const char* kOwnFiles[] = {kSetupProgram, kInstallConfig, kFileList};

}  // namespace pellmark::medium
