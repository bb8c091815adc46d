#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/DesktopOpener.h"
#include "platform/FileDialogs.h"

// File and folder pickers and "show in folder", over the pickers and the opener the platform
// layer has installed. Each returns false when the user cancels.
using FileDialogFilter = platform::FileDialogFilter;

bool ShowOpenFilesDialog(void* owner, const std::vector<FileDialogFilter>& filters,
                         std::vector<std::wstring>& paths);
bool ShowOpenFileDialog(void* owner, const std::vector<FileDialogFilter>& filters,
                        std::wstring& path);
// path: the proposed name in, the chosen path out; filterIndex is 1-based both ways.
bool ShowSaveFileDialog(void* owner, const std::vector<FileDialogFilter>& filters,
                        std::wstring& path, int& filterIndex);
// The chosen folder ends with '/'.
bool ShowBrowseFolderDialog(void* owner, std::wstring& folder);

// Opens the file's folder in the file manager with the file selected; false for an empty or
// missing path, or when no program could be started. `outcome` tells later whether the desktop
// took it (platform/DesktopOpener.h).
bool OpenFolderAndSelectFile(const std::wstring& path, platform::OpenOutcome outcome = {});
// Opens the file or folder with the desktop's program for its type; the same answers.
bool OpenWithDesktop(const std::wstring& path, platform::OpenOutcome outcome = {});

// The desktop opener's answer, which comes from its own thread, handed over to the UI thread:
// `notOpened` runs there when nothing took the path or address. Nothing is done when it is
// empty.
platform::OpenOutcome OnUiThreadWhenNotOpened(std::function<void()> notOpened);

// Whether the text is an http or https address with a host, free of blanks and control
// characters: the only kind of address the client hands to the desktop's default handler.
bool IsWebAddress(const std::string& url);
// What the user reads when no browser opened a web page.
inline constexpr wchar_t kNoBrowserForPage[] = L"找不到可以打开网页的浏览器";

// Opens the address in the default browser; anything but a web address (a local file, a
// program, another scheme) is refused with false. When no browser opens it, because none could
// be started or because the opener failed, however late, the log names the address and
// `failed` is told on the UI thread.
bool OpenWebAddress(const std::string& url, std::function<void()> failed = {});
