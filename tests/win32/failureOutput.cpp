// Linked into every Windows test executable.
//
// GoogleTest prints each failed assertion to stdout and then hands it to
// OutputDebugStringA, which raises an exception for a debugger and catches
// it again. A 32-bit process under wine64, on a machine whose kernel starts
// 32-bit code through qemu's user-mode emulator, does not survive that: the
// thread that comes back from the exception has been seen running with
// another thread's state, and the process then crashes or hangs. One failed assertion would then cost
// every later test of the executable and its report. In the 32-bit build the
// result printer is therefore wrapped: it prints failures to stdout exactly
// as before and leaves out the debugger output, which nothing reads here.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#if !defined(_WIN64)

namespace {

using testing::TestEventListener;

class StdoutFailures : public TestEventListener {
public:
    explicit StdoutFailures(TestEventListener* printer) : printer_(printer) {}

    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (result.type() == testing::TestPartResult::kSuccess) return;
        const char* kind = result.skipped() ? "Skipped\n" : "Failure\n";
        std::printf("%s %s%s\n",
                    testing::internal::FormatFileLocation(result.file_name(), result.line_number()).c_str(), kind,
                    result.message());
        std::fflush(stdout);
    }

    void OnTestProgramStart(const testing::UnitTest& u) override { printer_->OnTestProgramStart(u); }
    void OnTestIterationStart(const testing::UnitTest& u, int i) override { printer_->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const testing::TestSuite& s) override { printer_->OnTestSuiteStart(s); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    void OnTestCaseStart(const testing::TestCase& s) override { printer_->OnTestCaseStart(s); }
    void OnTestCaseEnd(const testing::TestCase& s) override { printer_->OnTestCaseEnd(s); }
#endif
    void OnTestStart(const testing::TestInfo& t) override { printer_->OnTestStart(t); }
    void OnTestDisabled(const testing::TestInfo& t) override { printer_->OnTestDisabled(t); }
    void OnTestEnd(const testing::TestInfo& t) override { printer_->OnTestEnd(t); }
    void OnTestSuiteEnd(const testing::TestSuite& s) override { printer_->OnTestSuiteEnd(s); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const testing::UnitTest& u, int i) override { printer_->OnTestIterationEnd(u, i); }
    void OnTestProgramEnd(const testing::UnitTest& u) override { printer_->OnTestProgramEnd(u); }

private:
    std::unique_ptr<TestEventListener> printer_;
};

// Before main(): GoogleTest's main only parses its flags and runs the tests.
const bool wrapped = [] {
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new StdoutFailures(listeners.Release(listeners.default_result_printer())));
    return true;
}();

} // namespace

#endif
