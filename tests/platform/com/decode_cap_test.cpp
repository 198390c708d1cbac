// The decoder's caps at their boundaries: a picture of exactly the largest size decodes, one
// pixel more each way is refused as too large.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "platform/com/decode.h"
#include "support/test_support.h"

namespace {

TEST(DecodeCap, APictureOfExactlyTheCapDecodesAndOnePixelMoreIsRefused)
{
    testsupport::ScratchDir dir;
    struct Case {
        int width;
        int height;
        imaging::DecodeResult result;
    };
    // 4096 x 4096 pixels are exactly the 64 MiB the decoder allows.
    for (const Case c : {Case{imaging::kMaxSide, imaging::kMaxSide, imaging::DecodeResult::Ok},
                         Case{imaging::kMaxSide + 1, 1, imaging::DecodeResult::TooLarge},
                         Case{1, imaging::kMaxSide + 1, imaging::DecodeResult::TooLarge},
                         Case{imaging::kMaxSide, imaging::kMaxSide + 1, imaging::DecodeResult::TooLarge}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QImage image(c.width, c.height, QImage::Format_ARGB32);
        image.fill(0xFF336699u);
        image.setPixel(c.width - 1, c.height - 1, 0xFF010203u);
        const std::string name = "p" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        ASSERT_TRUE(image.save(QString::fromStdString((dir / name).string()), "PNG"));
        imaging::Picture picture;
        EXPECT_EQ(imaging::DecodeFile(dir.DevicePath(name).c_str(), picture), c.result);
        if (c.result == imaging::DecodeResult::Ok) {
            ASSERT_EQ(picture.width, c.width);
            ASSERT_EQ(picture.height, c.height);
            EXPECT_EQ(picture.pixels.back(), 0xFF010203u);
            EXPECT_EQ(picture.pixels.front(), 0xFF336699u);
        } else {
            EXPECT_TRUE(picture.pixels.empty());
        }
    }
}

} // namespace
