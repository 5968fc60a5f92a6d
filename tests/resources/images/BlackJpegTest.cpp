/*
 * Encodes black JPEGs in memory at several sizes and has libjpeg decode them, so an independent
 * reader checks the encoder; a size the format has no room for must give an empty result.
 */
#include "ImageTestSupport.h"

#include "resources/images/BlackJpeg.h"

#include <gtest/gtest.h>

#include <algorithm>

using YDFileAccess::EncodeBlackJpeg;

TEST(BlackJpeg, DecodesAsBlackPixelsOfTheAskedSize)
{
    struct Case
    {
        int32_t width;
        int32_t height;
    };
    // One pixel, a partial block each way, and enough blocks for the entropy data to need stuffed
    // bytes.
    for (const Case c : {Case{1, 1}, Case{13, 9}, Case{1280, 720}})
    {
        const std::vector<uint8_t> bytes = EncodeBlackJpeg(c.width, c.height);
        const ImageTest::Bytes file(bytes.begin(), bytes.end());
        const ImageTest::Bytes pixels = ImageTest::DecodeJpeg(file);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(c.width) * c.height) << c.width << "x" << c.height;
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p <= 1; }));
    }
}

TEST(BlackJpeg, RefusesSizesAJpegCannotHold)
{
    EXPECT_TRUE(EncodeBlackJpeg(0, 10).empty());
    EXPECT_TRUE(EncodeBlackJpeg(10, -1).empty());
    // A JPEG frame stores each side in 16 bits, so 65535 is the limit and 70000 does not fit.
    EXPECT_TRUE(EncodeBlackJpeg(70000, 10).empty());
}
