// The bare pass over a file, end to end as the command line reads it: in
// 64 KiB chunks, never held whole (bench/market_files.py times it).
// usage: bare_pass FILE CLOSE_FIELD VOLUME_FIELD

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bare_pass.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::size_t close = std::strtoul(argv[2], nullptr, 10), volume = std::strtoul(argv[3], nullptr, 10);
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 1;
    std::string text;  // the unfinished line of the last chunk, then the next chunk
    char chunk[1 << 16];
    bool header = true;
    double sum = 0;
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, n);
        std::size_t start = 0;
        if (header && text.find('\n') != std::string::npos) {
            start = text.find('\n') + 1;
            header = false;
        }
        const std::size_t end = text.rfind('\n');
        if (end == std::string::npos || end < start) continue;
        sum += SumOfCloseAndVolume(std::string_view(text).substr(start, end + 1 - start), close, volume);
        text.erase(0, end + 1);
    }
    std::fclose(file);
    std::printf("%g\n", sum);
}
