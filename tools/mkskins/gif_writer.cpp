#include "gif_writer.h"

#include <map>

#include "platform/kernel/files.h"

namespace mkskins {
namespace {

// Packs variable-width codes least significant bit first, in sub-blocks of at most 255 bytes.
class CodeWriter {
public:
    void Put(int code, int bits)
    {
        accumulator_ |= static_cast<std::uint32_t>(code) << used_;
        used_ += bits;
        while (used_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            used_ -= 8;
        }
    }
    std::vector<std::uint8_t> Finish()
    {
        if (used_ > 0)
            bytes_.push_back(static_cast<std::uint8_t>(accumulator_ & 0xFF));
        std::vector<std::uint8_t> blocks;
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
            blocks.push_back(static_cast<std::uint8_t>(n));
            auto from = bytes_.begin() + static_cast<long>(at);
            blocks.insert(blocks.end(), from, from + static_cast<long>(n));
        }
        blocks.push_back(0);
        return blocks;
    }

private:
    std::uint32_t accumulator_ = 0;
    int used_ = 0;
    std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> Compress(const std::vector<std::uint8_t>& indices, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    CodeWriter out;
    std::map<std::pair<int, int>, int> table; // (prefix code, next index) -> code
    int next = end + 1;
    int bits = minCodeSize + 1;
    out.Put(clear, bits);
    int prefix = -1;
    for (std::uint8_t index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        auto it = table.find({prefix, index});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        out.Put(prefix, bits);
        if (next < 4096) {
            table[{prefix, index}] = next++;
            // The decoder widens its codes one code later than the encoder adds them.
            if (next > (1 << bits) && bits < 12)
                ++bits;
        } else {
            out.Put(clear, bits);
            table.clear();
            next = end + 1;
            bits = minCodeSize + 1;
        }
        prefix = index;
    }
    if (prefix >= 0)
        out.Put(prefix, bits);
    out.Put(end, bits);
    return out.Finish();
}

void Put16(std::vector<std::uint8_t>& v, int n)
{
    v.push_back(static_cast<std::uint8_t>(n & 0xFF));
    v.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
}

} // namespace

bool WriteGif(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels,
              std::int64_t transparentRgb)
{
    std::vector<std::uint32_t> palette;
    std::map<std::uint32_t, std::uint8_t> indexOf;
    std::vector<std::uint8_t> indices;
    indices.reserve(pixels.size());
    for (std::uint32_t p : pixels) {
        auto it = indexOf.find(p);
        if (it == indexOf.end()) {
            if (palette.size() == 256)
                return false;
            it = indexOf.emplace(p, static_cast<std::uint8_t>(palette.size())).first;
            palette.push_back(p);
        }
        indices.push_back(it->second);
    }
    int depth = 1; // the table holds 2^depth entries
    while ((1u << depth) < palette.size())
        ++depth;
    palette.resize(std::size_t{1} << depth, 0);

    std::vector<std::uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(f, width);
    Put16(f, height);
    f.push_back(static_cast<std::uint8_t>(0x80 | ((depth - 1) << 4) | (depth - 1)));
    f.push_back(0); // background index
    f.push_back(0); // no aspect ratio
    for (std::uint32_t c : palette) {
        f.push_back(static_cast<std::uint8_t>(c >> 16));
        f.push_back(static_cast<std::uint8_t>(c >> 8));
        f.push_back(static_cast<std::uint8_t>(c));
    }
    auto key = transparentRgb >= 0 ? indexOf.find(static_cast<std::uint32_t>(transparentRgb)) : indexOf.end();
    if (key != indexOf.end()) {
        f.insert(f.end(), {0x21, 0xF9, 4, 0x01, 0, 0, key->second, 0});
    }
    f.push_back(0x2C);
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, width);
    Put16(f, height);
    f.push_back(0);
    int minCodeSize = std::max(2, depth);
    f.push_back(static_cast<std::uint8_t>(minCodeSize));
    std::vector<std::uint8_t> data = Compress(indices, minCodeSize);
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0x3B);

    return kernel::ReplaceFileContent(path, f.data(), f.size()) == ERROR_SUCCESS;
}

} // namespace mkskins
