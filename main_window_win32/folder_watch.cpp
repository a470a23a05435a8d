/*
 * Watches the folders of a list of paths on one thread. The thread posts a message to a window at
 * each change notification until the destructor signals the stop event, then the handles are
 * closed.
 */
#include "main_window_win32/folder_watch.h"

#include <algorithm>

namespace {

// The folder a path stands for: itself, or a file's own.
std::wstring FolderOf(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return path;
    const std::size_t slash = path.find_last_of(L"\\/");
    // A path with no slash means the current folder. Otherwise the folder keeps its trailing
    // slash: C:\data\a.csv gives C:\data\.
    return slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
}

}  // namespace

FolderWatch::FolderWatch(const std::vector<std::wstring>& paths, HWND window, UINT message)
    : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    std::vector<std::wstring> folders;
    for (const std::wstring& path : paths) {
        const std::wstring folder = FolderOf(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    constexpr DWORD kWhat = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
    for (const std::wstring& folder : folders) {
        // One wait slot stays free for stop_. MAXIMUM_WAIT_OBJECTS is 64, so at most 63 folders
        // are watched.
        if (changes_.size() + 1 >= MAXIMUM_WAIT_OBJECTS) break;
        const HANDLE change = FindFirstChangeNotificationW(folder.c_str(), FALSE, kWhat);
        if (change != INVALID_HANDLE_VALUE) changes_.push_back(change);
    }
    if (stop_ == nullptr || changes_.empty()) return;
    std::vector<HANDLE> waited = changes_;
    waited.push_back(stop_);
    thread_ = std::thread([waited, window, message] {
        for (;;) {
            const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(waited.size()), waited.data(), FALSE, INFINITE);
            // stop_ is last in `waited`, so its index, a failed wait or any other result ends the
            // thread.
            if (which < WAIT_OBJECT_0 || which >= WAIT_OBJECT_0 + waited.size() - 1) return;  // the stop, or a fault
            PostMessageW(window, message, 0, 0);
            // Re-arms the notification that fired; if it can't, the thread ends.
            if (!FindNextChangeNotification(waited[which - WAIT_OBJECT_0])) return;
        }
    });
}

FolderWatch::~FolderWatch() {
    if (stop_ != nullptr) SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
    for (const HANDLE change : changes_) FindCloseChangeNotification(change);
    if (stop_ != nullptr) CloseHandle(stop_);
}
