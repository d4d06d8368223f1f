// Stop requests (SIGINT, SIGTERM, SIGHUP) while an InterruptCatcher exists: flagged until taken, a second one
// ending the process when asked for, and the previous handling back afterwards.
#include "platform/interrupt_catcher.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace kvr {
namespace {

using Handler = void (*)(int);

Handler CurrentHandler(int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

// Ignores both signals for the length of a test, so a request that escapes cannot end the test run.
class InterruptCatcherTest : public ::testing::Test {
 protected:
  InterruptCatcherTest() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGTERM, &ignore, &savedTerm_);
  }
  ~InterruptCatcherTest() override {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGTERM, &savedTerm_, nullptr);
  }

  struct sigaction savedInt_ {};
  struct sigaction savedTerm_ {};
};

TEST_F(InterruptCatcherTest, RequestsStayPendingUntilTaken) {
  {
    InterruptCatcher catcher;
    EXPECT_FALSE(InterruptCatcher::Interrupted());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      raise(signal);
      EXPECT_TRUE(InterruptCatcher::Interrupted()) << signal;
      EXPECT_TRUE(InterruptCatcher::Interrupted()) << signal;  // looking does not take it
      EXPECT_TRUE(InterruptCatcher::TakeInterrupt()) << signal;
      EXPECT_FALSE(InterruptCatcher::TakeInterrupt()) << signal;
      EXPECT_FALSE(InterruptCatcher::Interrupted()) << signal;
      EXPECT_NE(CurrentHandler(signal), SIG_IGN) << "caught again: " << signal;
    }
  }
  EXPECT_EQ(CurrentHandler(SIGINT), SIG_IGN);
  EXPECT_EQ(CurrentHandler(SIGTERM), SIG_IGN);
}

TEST_F(InterruptCatcherTest, ASecondRequestCanEndTheProcess) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          InterruptCatcher catcher(RepeatedInterrupt::EndsProcess);
          raise(signal);
          if (!InterruptCatcher::Interrupted()) _exit(1);
          raise(signal == SIGINT ? SIGTERM : SIGINT);  // any second request ends it, by its own signal
          _exit(2);
        },
        testing::KilledBySignal(signal == SIGINT ? SIGTERM : SIGINT), "");
  }
}

TEST_F(InterruptCatcherTest, ANewCatcherStartsWithoutARequest) {
  {
    InterruptCatcher first;
    raise(SIGINT);
  }
  InterruptCatcher second;
  EXPECT_FALSE(InterruptCatcher::Interrupted());
}

}  // namespace
}  // namespace kvr
