#pragma once

// The folders of a list, watched on a thread of their own: a file written,
// added or removed in one posts a message to the window, which reads the
// list again. A folder given is watched itself; a file given, its folder.

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

class FolderWatch {
public:
    // Posts `message` to `window` at each change, until the watch goes.
    // Windows waits on 63 changes at most: folders past them are not
    // watched (F5 reads them again).
    FolderWatch(const std::vector<std::wstring>& paths, HWND window, UINT message);
    // Ends the thread at once: it waits on nothing else.
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

private:
    HANDLE stop_;
    std::vector<HANDLE> changes_;
    std::thread thread_;
};
