// A gigabyte file, sparse so that it costs neither disk nor time to make: the readers take the
// dump at its start and never touch the rest.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/access/file_access.h"
#include "support/codecs/counting_source.h"
#include "support/codecs/dump_fixtures.h"
#include "support/files/scratch_folder.h"

namespace bw {
namespace {

constexpr std::uintmax_t kGigabyte = std::uintmax_t{1} << 30;

// The peak resident set of this process so far, in KiB.
long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Case {
    std::string name;
    bool set;
    std::vector<std::uint8_t> head;  // the dump at the start of the file
    std::size_t needed;              // bytes up to and including the last data byte
    std::size_t lookAhead;           // bytes a reader may read after those
};

std::vector<Case> Cases() {
    const SetStream set = fixtures::SampleSet(21);
    const PatchData patch = fixtures::SamplePatch(21);
    const std::vector<std::uint8_t> setDump = fixtures::SysExDump(set, fixtures::SetFileLayout());
    const std::vector<std::uint8_t> patchDump =
        fixtures::SysExDump(patch, fixtures::PatchFileLayout());
    return {
        {"raw set", true, fixtures::RawDump(set), kSetBytes, 0},
        {"System Exclusive set", true, setDump, fixtures::DataOffset(kSetBytes - 1) + 1, 1},
        {"raw patch", false, fixtures::RawDump(patch), kPatchBytes, 0},
        // The second message's data starts at offset 274.
        {"System Exclusive patch", false, patchDump, 274 + 192, 1},
    };
}

class LargeFile : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // A sparse file of a gigabyte that begins with `head`.
    std::filesystem::path make(const std::vector<std::uint8_t>& head) {
        const std::filesystem::path path = dir_ / "huge.syx";
        EXPECT_TRUE(testing::WriteFileBytes(path, head));
        std::filesystem::resize_file(path, kGigabyte);
        EXPECT_TRUE(testing::SetModifiedMinuteAgo(path));  // read at once
        return path;
    }

    testing::ScratchFolder dir_;
};

TEST_F(LargeFile, ReadersStopAfterTheLastDataByte) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        FileSource file(make(c.head));
        ASSERT_TRUE(file.isOpen());
        fixtures::CountingSource source(file);
        if (c.set) {
            const SetFileRead read = ReadSetFile(source);
            ASSERT_EQ(read.error, FileError::None) << DescribeFileError(read.error);
            EXPECT_EQ(fixtures::Mismatch(read.stream, fixtures::SampleSet(21)), "");
        } else {
            const PatchFileRead read = ReadPatchFile(source);
            ASSERT_EQ(read.error, FileError::None) << DescribeFileError(read.error);
            EXPECT_EQ(fixtures::Mismatch(read.data, fixtures::SamplePatch(21)), "");
        }
        EXPECT_GE(source.bytes(), c.needed);
        EXPECT_LE(source.bytes(), c.needed + c.lookAhead);
        EXPECT_LE(source.largestRequest(), c.needed + c.lookAhead);
    }
}

// Zeros all through, the most a reader could be tempted to go on with: as raw data a set of
// zeros; after a D-50 data header a walk that never meets an end mark; after a bare F0h one
// message stepped over that never ends, read up to the limit.
TEST_F(LargeFile, ZerosAfterTheStartAreReadOnlyAsFarAsNeeded) {
    struct Zeros {
        std::string name;
        std::vector<std::uint8_t> head;
        std::size_t most;
        FileForm form;
        FileError error;
    };
    const std::vector<Zeros> cases = {
        {"all zeros", {}, kSetBytes, FileForm::Raw, FileError::None},
        {"a data header, then zeros",
         {0xF0, 0x41, 0x00, 0x14, 0x12, 0x02, 0x00, 0x00},
         8 + kSetBytes + 1,
         FileForm::SystemExclusive,
         FileError::None},
        {"F0h, then zeros",
         {0xF0},
         kReadLimit + 1,
         FileForm::SystemExclusive,
         FileError::OverReadLimit},
    };
    for (const Zeros& z : cases) {
        SCOPED_TRACE(z.name);
        FileSource file(make(z.head));
        fixtures::CountingSource source(file);
        const SetFileRead read = ReadSetFile(source);
        ASSERT_EQ(read.error, z.error) << DescribeFileError(read.error);
        EXPECT_EQ(read.form, z.form);
        EXPECT_EQ(fixtures::Mismatch(read.stream, SetStream{}), "");
        EXPECT_LE(source.bytes(), z.most);
    }
}

// Messages without data never fill a cell: however long the file, the walk reads no more than its
// limit, and the load fails.
TEST_F(LargeFile, DatalessMessagesAreReadOnlyUpToTheLimit) {
    const std::filesystem::path path = make(fixtures::DatalessMessages(2 * kReadLimit / 10));
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set ? "set" : "patch");
        FileSource file(path);
        ASSERT_TRUE(file.isOpen());
        fixtures::CountingSource source(file);
        const FileError error = set ? ReadSetFile(source).error : ReadPatchFile(source).error;
        EXPECT_EQ(error, FileError::OverReadLimit) << DescribeFileError(error);
        EXPECT_GT(source.bytes(), kReadLimit - 10);
        EXPECT_LE(source.bytes(), kReadLimit + 1);
    }
}

// The commands' own entry points open the file themselves; whatever they do with the rest of it,
// memory must stay small. Reading the gigabyte in would raise the peak by a gigabyte.
TEST_F(LargeFile, LoadsKeepMemorySmall) {
    constexpr long kBoundKiB = 64 * 1024;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = make(c.head);
        const long before = PeakResidentKiB();
        if (c.set) {
            EXPECT_EQ(LoadSetFile(path).error, FileError::None);
        } else {
            EXPECT_EQ(LoadPatchFile(path).error, FileError::None);
        }
        EXPECT_LT(PeakResidentKiB() - before, kBoundKiB);
    }
}

}  // namespace
}  // namespace bw
