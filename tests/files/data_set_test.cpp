/*
 * Checks how one SysEx data message is put together: header with a three-byte address, data,
 * checksum and F7h. The checksum is tested alone first, then as WriteDataSet() applies it to the
 * address and data bytes. The writer appends to the caller's buffer, and on a sum overflow it
 * leaves there what it had already written. It does not refuse high bytes; IsSevenBit() is the
 * separate test for those.
 */
#include "files/codecs/data_set.h"

#include <gtest/gtest.h>

#include <vector>

namespace bw {
namespace {

// The checksum is what is missing to the next multiple of 128: 200 leaves 72, and 128 - 72 = 56 =
// 38h. An exact multiple gives 0, not 128, which would not fit in seven bits.
TEST(DataSetChecksum, KnownSums) {
    const struct {
        int sum;
        std::uint8_t checksum;
    } cases[] = {{0, 0x00},   {1, 0x7F},   {2, 0x7E},     {127, 0x01},
                 {128, 0x00}, {200, 0x38}, {24386, 0x3E}, {32512, 0x00}};
    for (const auto& c : cases) EXPECT_EQ(DataSetChecksum(c.sum), c.checksum) << "sum " << c.sum;
}

TEST(DataSetChecksum, CompletesEverySumToAMultipleOf128) {
    for (int sum = 0; sum <= kMaxChecksumSum; ++sum) {
        const int checksum = DataSetChecksum(sum);
        ASSERT_LT(checksum, 0x80) << "sum " << sum;
        ASSERT_EQ((sum + checksum) % 128, 0) << "sum " << sum;
    }
}

std::vector<std::uint8_t> Header(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3) {
    return {0xF0, 0x41, 0x00, 0x14, 0x12, a1, a2, a3};
}

// The sum takes in the address and data but not the five bytes before them: 3 + 94 + 1 + 5 = 103
// gives 25 = 19h. A message without data is still written whole.
TEST(WriteDataSet, LaysOutHeaderDataChecksumAndEnd) {
    const struct {
        const char* what;
        std::uint8_t a1, a2, a3;
        std::vector<std::uint8_t> data;
        std::uint8_t checksum;
    } cases[] = {
        {"256 x 7Fh at 00-00-00", 0, 0, 0, std::vector<std::uint8_t>(256, 0x7F), 0x00},
        {"192 x 00h at 00-02-00", 0, 2, 0, std::vector<std::uint8_t>(192, 0x00), 0x7E},
        {"data summing to 128", 0, 0, 0, {0x40, 0x40}, 0x00},
        {"address counts in the sum", 0x03, 0x5E, 0x01, {0x05}, 0x19 /* sum 103 */},
        {"no data", 0x02, 0x00, 0x00, {}, 0x7E},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        ASSERT_EQ(WriteDataSet(c.a1, c.a2, c.a3, c.data, out), FileError::None) << c.what;
        std::vector<std::uint8_t> expected = Header(c.a1, c.a2, c.a3);
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        expected.push_back(c.checksum);
        expected.push_back(0xF7);
        EXPECT_EQ(out, expected) << c.what;
    }
}

TEST(WriteDataSet, AppendsAfterWhatTheBufferHolds) {
    std::vector<std::uint8_t> out{0xAA, 0xBB};
    ASSERT_EQ(WriteDataSet(0, 0, 0, std::vector<std::uint8_t>{1}, out), FileError::None);
    ASSERT_EQ(out.size(), 2u + 11u);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[2], 0xF0);
}

TEST(WriteDataSet, HighBytesAreWrittenUnchangedUntilTheSumOverflows) {
    // 128 x FFh sum to 32640: still fine.
    std::vector<std::uint8_t> out;
    ASSERT_EQ(WriteDataSet(0, 0, 0, std::vector<std::uint8_t>(128, 0xFF), out), FileError::None);
    ASSERT_EQ(out.size(), 8u + 128u + 2u);
    EXPECT_EQ(out[8], 0xFF);
    // 32640 is 255 times 128, so the checksum is 0; it follows 8 header and 128 data bytes.
    EXPECT_EQ(out[136], 0x00);

    // The 129th FFh overflows: header and all 129 data bytes stay, no checksum or F7h.
    out = {0x11};
    EXPECT_EQ(WriteDataSet(0, 0, 0, std::vector<std::uint8_t>(256, 0xFF), out),
              FileError::SumOverflow);
    std::vector<std::uint8_t> expected{0x11};
    const auto header = Header(0, 0, 0);
    expected.insert(expected.end(), header.begin(), header.end());
    expected.insert(expected.end(), 129, 0xFF);
    EXPECT_EQ(out, expected);
}

TEST(WriteDataSet, AddressBytesCanOverflowTheSum) {
    std::vector<std::uint8_t> data(128, 0xFF);
    data.push_back(127);  // 32767: the largest sum
    std::vector<std::uint8_t> out;
    EXPECT_EQ(WriteDataSet(0, 0, 0, data, out), FileError::None);
    out.clear();
    // Address byte 1 raises the total to 32768, one too many, and the overflow comes at the last
    // data byte, which is still written.
    EXPECT_EQ(WriteDataSet(0, 0, 1, data, out), FileError::SumOverflow);
    EXPECT_EQ(out.size(), 8u + data.size());  // all data, then nothing
}

TEST(IsSevenBit, RejectsAnyByteFrom80h) {
    EXPECT_TRUE(IsSevenBit(std::vector<std::uint8_t>{}));
    EXPECT_TRUE(IsSevenBit(std::vector<std::uint8_t>{0x00, 0x7F}));
    // A high byte counts wherever it stands: here last, below first.
    EXPECT_FALSE(IsSevenBit(std::vector<std::uint8_t>{0x00, 0x80}));
    EXPECT_FALSE(IsSevenBit(std::vector<std::uint8_t>{0xF7, 0x00}));
}

}  // namespace
}  // namespace bw
