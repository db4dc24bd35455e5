// The window's side of the print helper against a fake helper that answers, hangs, crashes or
// garbles as told: the result is the helper's answer or the failure, a helper that has not
// answered is killed at the deadline and reaped, a job it named and did not settle is cancelled
// by a second helper killed 1 s after the deadline, and no write to a helper ends this process.
#include "print/remote_print.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ui/child_processes.h"

namespace {

using namespace std::chrono_literals;
using Clock = bw::RemotePrint::Clock;

constexpr auto kTimeLimit = 1500ms;
// What a kill, a reap and the scheduler may add to a deadline.
constexpr auto kSlack = 500ms;

long long Ms(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

class RemotePrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char path[] = "/tmp/bw-fake-helper-XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        log_ = path;
        ::setenv("BANKWRIGHT_FAKE_HELPER_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("BANKWRIGHT_FAKE_HELPER");
        ::unsetenv("BANKWRIGHT_FAKE_HELPER_LOG");
        ::unlink(log_.c_str());
        EXPECT_EQ(bw::testing::ChildProcesses(), std::vector<pid_t>{}) << "a helper was left";
    }

    static bw::PrintTarget Target(const std::string& mode) {
        ::setenv("BANKWRIGHT_FAKE_HELPER", mode.c_str(), 1);
        return bw::PrintTarget{BANKWRIGHT_FAKE_HELPER, "libcups.so.2", "printer.test", 6310,
                               "Names"};
    }

    std::vector<std::string> logged() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    bool cancelled() const {
        for (const std::string& line : logged()) {
            if (line == "cancel PDF 7") return true;
        }
        return false;
    }

    std::string log_;
};

struct DestinationCase {
    const char* mode;
    bw::PrintResult status;
    bool waitsOutTheDeadline;
};

void PrintTo(const DestinationCase& c, std::ostream* out) {
    *out << c.mode;
}

class DestinationAnswerTest : public RemotePrintTest,
                              public ::testing::WithParamInterface<DestinationCase> {};

// Before the document: the helper's answer, or the failure when none comes.
TEST_P(DestinationAnswerTest, StatusIsTheHelpersAnswerOrTheFailure) {
    const DestinationCase& c = GetParam();
    const auto start = Clock::now();
    const auto deadline = start + kTimeLimit;
    {
        const bw::RemotePrint print(Target(c.mode), deadline);
        EXPECT_EQ(print.status(), c.status);
        EXPECT_FALSE(print.defaultMedia());
    }
    const auto took = Clock::now() - start;
    EXPECT_LT(took, kTimeLimit + kSlack) << Ms(took) << " ms";
    if (c.waitsOutTheDeadline) {
        EXPECT_GE(took, kTimeLimit) << Ms(took) << " ms";
    } else {
        EXPECT_LT(took, kTimeLimit) << Ms(took) << " ms";
    }
    EXPECT_FALSE(cancelled());
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, DestinationAnswerTest,
    ::testing::Values(DestinationCase{"no-printer", bw::PrintResult::NoPrinter, false},
                      DestinationCase{"silent", bw::PrintResult::JobFailed, true},
                      DestinationCase{"exit", bw::PrintResult::JobFailed, false},
                      DestinationCase{"garbage", bw::PrintResult::JobFailed, false}),
    [](const auto& info) {
        std::string name = info.param.mode;
        std::erase(name, '-');
        return name;
    });

struct JobCase {
    const char* mode;
    bw::PrintResult result;
    bool cancelledBySecondHelper;
    Clock::duration atLeast;  // the result comes no sooner
};

void PrintTo(const JobCase& c, std::ostream* out) {
    *out << c.mode;
}

class JobAnswerTest : public RemotePrintTest, public ::testing::WithParamInterface<JobCase> {};

// After the document: the helper's answer, and a job it named and did not settle cancelled by a
// helper of its own, which is ended 1 s after the deadline.
TEST_P(JobAnswerTest, ResultAndTheCancelOfAnUnsettledJob) {
    const JobCase& c = GetParam();
    const auto start = Clock::now();
    const auto deadline = start + kTimeLimit;
    bw::PrintResult result = bw::PrintResult::NoPrinter;
    {
        bw::RemotePrint print(Target(c.mode), deadline);
        ASSERT_EQ(print.status(), bw::PrintResult::Ok);
        EXPECT_EQ(print.defaultMedia(), (bw::PrintMedia{21000, 29700, 500, 600, 700, 800}));
        result = print.submitPdf(std::string(10000, 'p'));
        // One job per destination.
        EXPECT_EQ(print.submitPdf("again"), bw::PrintResult::JobFailed);
    }
    const auto took = Clock::now() - start;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(cancelled(), c.cancelledBySecondHelper);
    EXPECT_GE(took, c.atLeast) << Ms(took) << " ms";
    EXPECT_LT(took, c.atLeast + kSlack) << Ms(took) << " ms";
    const auto lines = logged();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "document 10000"), lines.end());
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, JobAnswerTest,
    ::testing::Values(JobCase{"ok", bw::PrintResult::Ok, false, 0ms},
                      JobCase{"cancelled", bw::PrintResult::JobFailed, false, 0ms},
                      JobCase{"failed", bw::PrintResult::JobFailed, true, 0ms},
                      // Killed at the deadline: the job id it had sent is still read and cancelled.
                      JobCase{"job-then-hang", bw::PrintResult::JobFailed, true, kTimeLimit},
                      JobCase{"job-then-hang-and-cancel-hangs", bw::PrintResult::JobFailed, true,
                              kTimeLimit + 1s}),
    [](const auto& info) {
        std::string name = info.param.mode;
        std::erase(name, '-');
        return name;
    });

// A document larger than the socket holds, to a helper that never reads it or has gone: the
// write ends at the deadline or at once, and never with SIGPIPE.
TEST_F(RemotePrintTest, WritingTheDocumentNeverBlocksPastTheDeadlineNorRaisesSigpipe) {
    const std::string large(16 << 20, 'p');
    for (const char* mode : {"never-reads", "leaves"}) {
        SCOPED_TRACE(mode);
        const auto start = Clock::now();
        bw::RemotePrint print(Target(mode), start + kTimeLimit);
        ASSERT_EQ(print.status(), bw::PrintResult::Ok);
        EXPECT_EQ(print.submitPdf(large), bw::PrintResult::JobFailed);
        EXPECT_LT(Clock::now() - start, kTimeLimit + kSlack);
    }
}

TEST_F(RemotePrintTest, HelperGetsTheCommandAndNoDescriptorButItsSocketAndStandardError) {
    // Left open across exec on purpose.
    const int open = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(open, 3);
    { const bw::RemotePrint print(Target("exit"), Clock::now() + kTimeLimit); }
    ::close(open);
    EXPECT_EQ(logged(), std::vector<std::string>{"print printer.test 6310 fds 0,1,2"});
}

TEST_F(RemotePrintTest, NoHelperIsNoPrinterAndNoTimeLeftStartsNone) {
    bw::PrintTarget missing = Target("ok");
    missing.helper = "/nonexistent/bankwright-print-helper";
    EXPECT_EQ(bw::RemotePrint(missing, Clock::now() + kTimeLimit).status(),
              bw::PrintResult::NoPrinter);
    EXPECT_EQ(bw::RemotePrint(Target("ok"), Clock::now()).status(), bw::PrintResult::JobFailed);
    EXPECT_EQ(logged(), std::vector<std::string>{});
}

}  // namespace
