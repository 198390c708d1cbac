// The socket's request reader, fed as another process of the same user feeds it: bytes in
// pieces of any size, lines of any length. Never a crash, and every request it accepts keeps
// the reader's promises (no control character, absolute paths, nothing beyond the limit).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/user/instance.h"

namespace {

void Check(const std::string& line)
{
    if (line.size() > user::kRequestLimit)
        fuzzsupport::Fail("a line beyond the limit was handed out");
    if (line.find('\n') != std::string::npos)
        fuzzsupport::Fail("a line holds its end");
    const user::InstanceRequest request = user::ParseInstanceRequest(line);
    if (!request.error.empty())
        return;
    const std::string joined =
        request.argument.empty() && line == request.verb ? request.verb : request.verb + " " + request.argument;
    if (joined != line)
        fuzzsupport::Fail("the verb and argument are not the line");
    for (const unsigned char c : line) {
        if ((c < 0x20 || c == 0x7f) && !(request.verb == "find" && c == '\t'))
            fuzzsupport::Fail("an accepted request holds a control character");
    }
    if ((request.verb == "open" || request.verb == "screenshot") &&
        (request.argument.empty() || request.argument[0] != '/'))
        fuzzsupport::Fail("an accepted path is not absolute");
    if (request.verb != "open" && request.verb != "screenshot" && request.verb != "find" && request.verb != "raise" &&
        request.verb != "geometry" && request.verb != "windows" && request.verb != "panel" &&
        request.verb != "problems")
        fuzzsupport::Fail("an unknown verb was accepted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte sets the size of the pieces the bytes arrive in.
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    user::RequestFramer framer;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        framer.Add(bytes.substr(at, std::min(piece, bytes.size() - at)));
        while (std::optional<std::string> line = framer.NextLine())
            Check(*line);
    }
    // A stream that was refused gives nothing more.
    if (framer.Bad() && framer.NextLine())
        fuzzsupport::Fail("a refused stream gave a line");
    // Each line of the input read on its own, as a whole request.
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        Check(std::string(bytes.substr(start, std::min<std::size_t>(end - start, user::kRequestLimit))));
        start = end + 1;
    }
    return 0;
}
